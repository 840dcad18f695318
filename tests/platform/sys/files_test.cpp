// Existence, writing and the program's directory, on real files.
#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/sys/files.h"

namespace platform::sys {
namespace {

namespace fs = std::filesystem;
using text::ByteBuffer;

class FilesTest : public ::testing::Test {
protected:
    FilesTest() : directory(fs::temp_directory_path() / ("lyrafen-files-" + std::to_string(::getpid())))
    {
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    ~FilesTest() override { fs::remove_all(directory); }

    text::Text In(const std::string& name) const { return (directory / name).string(); }

    static ByteBuffer Read(const fs::path& path)
    {
        std::ifstream input(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
    }

    fs::path directory;
};

TEST_F(FilesTest, ExistsForFilesAndFoldersOnly)
{
    std::ofstream(directory / "file").close();
    fs::create_directory(directory / "folder");
    EXPECT_TRUE(FileExists(In("file")));
    EXPECT_TRUE(FileExists(In("folder")));
    EXPECT_FALSE(FileExists(In("missing")));
    EXPECT_FALSE(FileExists(""));
}

TEST_F(FilesTest, WriteCreatesOrEmptiesAndWritesEveryByte)
{
    const ByteBuffer bytes = {0, 1, 2, 0xFF, 0};
    EXPECT_TRUE(WriteToFile(In("new.bin"), bytes));
    EXPECT_EQ(Read(directory / "new.bin"), bytes);

    EXPECT_TRUE(WriteToFile(In("new.bin"), {9}));  // a longer file is emptied first
    EXPECT_EQ(Read(directory / "new.bin"), ByteBuffer{9});

    EXPECT_TRUE(WriteToFile(In("empty.bin"), {}));
    EXPECT_TRUE(fs::exists(directory / "empty.bin"));
    EXPECT_EQ(fs::file_size(directory / "empty.bin"), 0u);
}

TEST_F(FilesTest, NamesAreGbkTextOnTheWayToTheFileSystem)
{
    const text::Text name = In("\xB8\xE8\xC7\xFA.mp3");  // 歌曲.mp3
    EXPECT_TRUE(WriteToFile(name, {1, 2}));
    EXPECT_TRUE(fs::exists(directory / u8"歌曲.mp3"));
    EXPECT_TRUE(FileExists(name));
}

TEST_F(FilesTest, WriteFailsWhereNoFileCanBeMade)
{
    std::ofstream(directory / "plain").close();
    fs::create_directory(directory / "folder");
    EXPECT_FALSE(WriteToFile(In("plain/below.bin"), {1}));
    EXPECT_FALSE(WriteToFile(In("folder"), {1}));
    EXPECT_FALSE(WriteToFile("", {1}));
    EXPECT_FALSE(fs::exists(directory / "plain" / "below.bin"));
}

TEST(RunDirectory, IsTheProgramsFolderWithoutTrailingSeparator)
{
    const fs::path program = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(RunDirectory(), program.parent_path().string());
    EXPECT_NE(RunDirectory().back(), '/');
}

}  // namespace
}  // namespace platform::sys
