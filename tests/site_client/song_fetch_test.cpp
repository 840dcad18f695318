// Saving a song to a file against a server on 127.0.0.1 whose answer is
// crafted per case; the folder is listed after each save.
#include "site_client/song_fetch.h"

#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/sys/safe_file_test_files.h"
#include "tests/support/loopback_server.h"

namespace {

using loopback::Reply;
using platform::text::ByteBuffer;
using test_files::FolderEntries;
using test_files::ReadBytes;

ByteBuffer AsBytes(const std::string& text) { return ByteBuffer(text.begin(), text.end()); }

// Bytes that differ from place to place, so that a cut or a shift shows.
std::string Patterned(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

TEST(FetchSongToFileTest, OnlyAWholeNonEmptySongWithOneLengthReplacesTheFile)
{
    const std::string song = Patterned(160704);
    const std::string half = song.substr(0, song.size() / 2);
    const std::string older = "the song saved before";
    const struct {
        const char* what;
        std::string answer;
        bool saved;
    } cases[] = {
        {"a whole song", loopback::Response(200, song), true},
        {"the same length twice",
         "HTTP/1.1 200 OK\r\nContent-Length: 160704\r\nContent-Length: 160704\r\n\r\n" + song, true},
        {"an empty body of length 0", loopback::Response(200, ""), false},
        {"an empty body up to the close", "HTTP/1.0 200 OK\r\n\r\n", false},
        // A server fault: read by the last length, half the song looks whole.
        {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 160704\r\nContent-Length: 80352\r\n\r\n" + half,
         false},
    };
    const test_files::TestFolder folder;
    const auto file = folder.Path() / "song.mp3";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(file, std::ios::binary) << older;
        loopback::Server server([&](const loopback::RecordedRequest&) { return Reply{c.answer}; });

        // The older file is one the user agreed to replace.
        EXPECT_EQ(site_client::FetchSongToFile(server.Url("/song.mp3"), file.string(),
                                               platform::sys::IdentityOf(file.string())),
                  c.saved);
        EXPECT_EQ(FolderEntries(folder.Path()), std::vector<std::string>{"song.mp3"});
        EXPECT_TRUE(ReadBytes(file) == AsBytes(c.saved ? song : older)) << ReadBytes(file).size() << " bytes";
    }
}

TEST(FetchSongToFileTest, ASaveThatReceivesNothingForItsStallTimeFailsAndLeavesNothing)
{
    // The first byte at once, the rest long after the stall time: a save
    // that did not give up in between would end whole.
    const std::string song = Patterned(4096);
    auto rest = std::make_shared<std::string>(song.substr(1));
    loopback::Server server([&](const loopback::RecordedRequest&) {
        return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + song.substr(0, 1), false,
                     [rest] { return std::exchange(*rest, std::string()); }, std::chrono::seconds(30)};
    });
    const test_files::TestFolder folder;

    EXPECT_FALSE(site_client::FetchSongToFile(server.Url("/song.mp3"), (folder.Path() / "song.mp3").string(),
                                              std::nullopt, std::chrono::seconds(1)));
    EXPECT_TRUE(FolderEntries(folder.Path()).empty());
}

}  // namespace
