// What the tests of the WholeFileWriter share: a fresh folder per test, the
// bytes they write, and the two ways of making the temporary file.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sys/safe_file.h"
#include "tests/platform/sys/safe_file_test_files.h"

namespace writer_test {

using Temporary = platform::sys::WholeFileWriter::Temporary;

inline platform::text::ByteBuffer Pattern(std::size_t size, std::uint8_t seed)
{
    platform::text::ByteBuffer data(size);
    for (std::size_t i = 0; i < size; ++i) {
        data[i] = static_cast<std::uint8_t>(i * 3 + seed);
    }
    return data;
}

inline const platform::text::ByteBuffer Old{'o', 'l', 'd'};

// True when the file system of `folder` makes unnamed files.
inline bool MakesUnnamedFiles(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

// Why the running program's tests cannot test what they should, or empty: a
// program whose tests need more than a folder says so before they run.
inline std::string unmetNeed;

class WholeFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!unmetNeed.empty()) {
            GTEST_SKIP() << unmetNeed;
        }
    }

    platform::text::Text PathOf(const std::string& name) const { return (folder_.Path() / name).string(); }
    std::vector<std::string> FolderEntries() const { return test_files::FolderEntries(folder_.Path()); }

    test_files::TestFolder folder_;
};

// Either way of making the temporary file: unnamed, and the hidden name used
// where the file system makes no unnamed files. A program instantiates it
// with both, named by TemporaryName.
class EitherTemporaryTest : public WholeFileWriterTest, public ::testing::WithParamInterface<Temporary> {
protected:
    void SetUp() override
    {
        WholeFileWriterTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        if (GetParam() == Temporary::UnnamedWherePossible && !MakesUnnamedFiles(folder_.Path())) {
            GTEST_SKIP() << "the test folder's file system makes no unnamed files";
        }
    }
};

inline std::string TemporaryName(const ::testing::TestParamInfo<Temporary>& info)
{
    return info.param == Temporary::NamedOnly ? "HiddenName" : "Unnamed";
}

}  // namespace writer_test
