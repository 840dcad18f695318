#include "platform/sys/safe_file.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/sys/safe_file_test_files.h"

namespace {

namespace fs = std::filesystem;
using platform::sys::IsPlainFileName;
using platform::sys::WriteFileWhole;
using platform::text::ByteBuffer;
using platform::text::Text;
using test_files::ReadBytes;

class SafeFileTest : public ::testing::Test {
protected:
    Text PathOf(const std::string& name) const { return (folder_.Path() / name).string(); }
    std::vector<std::string> FolderEntries() const { return test_files::FolderEntries(folder_.Path()); }

    static ByteBuffer Pattern(std::size_t size)
    {
        ByteBuffer data(size);
        for (std::size_t i = 0; i < size; ++i) {
            data[i] = static_cast<std::uint8_t>(i * 7 + 1);
        }
        return data;
    }

    test_files::TestFolder folder_;
};

TEST_F(SafeFileTest, WritesNewAndReplacesExistingFilesWhole)
{
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{3 << 20}}) {
        const ByteBuffer data = Pattern(size);
        ASSERT_TRUE(WriteFileWhole(PathOf("song.mp3"), data)) << size;
        EXPECT_EQ(ReadBytes(folder_.Path() / "song.mp3"), data) << size;
        EXPECT_EQ(FolderEntries(), std::vector<std::string>{"song.mp3"}) << size;
    }
}

TEST_F(SafeFileTest, RelativeNameLandsInCurrentFolder)
{
    const fs::path before = fs::current_path();
    fs::current_path(folder_.Path());
    const bool written = WriteFileWhole("relative.mp3", Pattern(10));
    fs::current_path(before);
    ASSERT_TRUE(written);
    EXPECT_EQ(ReadBytes(folder_.Path() / "relative.mp3"), Pattern(10));
}

TEST_F(SafeFileTest, GbkNameIsStoredAsUtf8)
{
    // "歌曲.mp3" in GBK
    ASSERT_TRUE(WriteFileWhole(PathOf("\xB8\xE8\xC7\xFA.mp3"), Pattern(5)));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"歌曲.mp3"});
}

TEST_F(SafeFileTest, FailuresLeaveFolderAsItWas)
{
    fs::create_directory(folder_.Path() / "taken");
    std::ofstream(folder_.Path() / "keep.mp3") << "old";
    const std::vector<std::string> before = FolderEntries();

    EXPECT_FALSE(WriteFileWhole("", Pattern(4)));
    EXPECT_FALSE(WriteFileWhole(PathOf("missing/song.mp3"), Pattern(4)));
    EXPECT_FALSE(WriteFileWhole(PathOf("taken"), Pattern(4)));
    EXPECT_FALSE(WriteFileWhole(PathOf("keep.mp3/"), Pattern(4)));

    EXPECT_EQ(FolderEntries(), before);
    EXPECT_TRUE(fs::is_directory(folder_.Path() / "taken"));
    EXPECT_EQ(ReadBytes(folder_.Path() / "keep.mp3"), (ByteBuffer{'o', 'l', 'd'}));
}

TEST_F(SafeFileTest, WriteErrorOnTheWayKeepsOldFileAndLeavesNoTemporary)
{
    std::ofstream(folder_.Path() / "keep.mp3") << "old";
    bool written = true;
    test_files::WithFileSizeLimit(64 * 1024, [&] { written = WriteFileWhole(PathOf("keep.mp3"), Pattern(1 << 20)); });

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(folder_.Path() / "keep.mp3"), (ByteBuffer{'o', 'l', 'd'}));
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"keep.mp3"});
}

TEST(PlainFileNameTest, AcceptsOnlyNamesInsideTheFolderThatWindowsAllows)
{
    const struct {
        Text name;
        bool plain;
    } cases[] = {
        {"abc", true},
        {"", true},
        {"...", true},
        {"a b-c_(1)", true},
        {"\xB8\xE8\xC7\xFA", true},  // 歌曲
        {"\xB1\x5C", true},  // 盶: second byte is "\"
        {"\xB1\x7C", true},  // 眧: second byte is "|"
        {"\x81\x30\x84\x33", true},  // ¡, a four-byte sequence
        {".", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"../x", false},
        {"a:b", false},
        {"a*b", false},
        {"a?b", false},
        {"a\"b", false},
        {"a<b", false},
        {"a>b", false},
        {"a|b", false},
        {"a\nb", false},
        {"a\rb", false},
        {"a\tb", false},
        {"a\x7F", false},
        {"\xB8\xE8/", false},
        // Not clean GBK: a lead byte whose next byte cannot end its character,
        // a byte that starts no character, a character cut off at the end.
        {"x\x81\ny", false},
        {"q\x81/r", false},
        {"\x81:\x81*", false},
        {"a\x80", false},
        {"a\xFF" "b", false},
        {"\xB8\xE8\xC7", false},  // cut off after a lead byte
        {"\x81\x30\x81", false},  // cut-off four-byte sequence
        {"\x84\x31\xA4\x37", false},  // U+FFFD itself
        {"\x81\x30\x81\x30", false},  // U+0080, a C1 control
        {"\x81\x30\x84\x31", false},  // U+009F, a C1 control
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    }
}

}  // namespace
