#include "platform/sys/safe_file.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/platform/sys/safe_file_test_files.h"

namespace {

using platform::sys::WholeFileWriter;
using platform::text::ByteBuffer;
using platform::text::Text;
using test_files::ReadBytes;

class WholeFileWriterTest : public ::testing::Test {
protected:
    Text PathOf(const std::string& name) const { return (folder_.Path() / name).string(); }
    std::vector<std::string> FolderEntries() const { return test_files::FolderEntries(folder_.Path()); }

    test_files::TestFolder folder_;
};

ByteBuffer Pattern(std::size_t size, std::uint8_t seed)
{
    ByteBuffer data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 3 + seed);
    }
    return data;
}

TEST_F(WholeFileWriterTest, PiecesBecomeTheFileOnlyAtTheCommit)
{
    std::ofstream(folder_.Path() / "song.mp3") << "old";
    // Uneven pieces, together past several write-back steps.
    const std::vector<ByteBuffer> pieces = {Pattern(1, 1), Pattern((5 << 20) + 3, 2), Pattern(0, 3),
                                            Pattern(9 << 20, 4), Pattern(4097, 5)};
    ByteBuffer whole;
    WholeFileWriter file;
    ASSERT_TRUE(file.Open(PathOf("song.mp3")));
    for (const ByteBuffer& piece : pieces) {
        ASSERT_TRUE(file.Write(piece));
        whole.insert(whole.end(), piece.begin(), piece.end());
        EXPECT_EQ(ReadBytes(folder_.Path() / "song.mp3"), (ByteBuffer{'o', 'l', 'd'}));
    }
    ASSERT_TRUE(file.Commit());
    EXPECT_TRUE(ReadBytes(folder_.Path() / "song.mp3") == whole);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"song.mp3"});
    EXPECT_FALSE(file.Write(pieces[0]));
    EXPECT_FALSE(file.Commit());
}

TEST_F(WholeFileWriterTest, AnUncommittedOrFailedWriterLeavesTheFolderAsItWas)
{
    std::ofstream(folder_.Path() / "keep.mp3") << "old";
    const std::vector<std::string> before = FolderEntries();
    {
        WholeFileWriter dropped;
        ASSERT_TRUE(dropped.Open(PathOf("keep.mp3")));
        ASSERT_TRUE(dropped.Write(Pattern(1000, 7)));
        EXPECT_EQ(FolderEntries().size(), before.size() + 1);  // the temporary file
    }
    WholeFileWriter unopenable;
    EXPECT_FALSE(unopenable.Open(PathOf("missing/song.mp3")));
    EXPECT_FALSE(unopenable.Write(Pattern(10, 1)));
    EXPECT_FALSE(unopenable.Commit());
    WholeFileWriter unopened;
    EXPECT_FALSE(unopened.Write(Pattern(10, 1)));
    EXPECT_FALSE(unopened.Commit());

    EXPECT_EQ(FolderEntries(), before);
    EXPECT_EQ(ReadBytes(folder_.Path() / "keep.mp3"), (ByteBuffer{'o', 'l', 'd'}));
}

}  // namespace
