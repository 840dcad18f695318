// The packing tool, run as the build runs it: a file becomes a C++ source
// whose bytes unpack to that file; an input that is no file to pack is
// named on stderr, ends the tool with a failure and writes nothing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gmock/gmock.h>

#include "platform/sys/decompress.h"
#include "tests/platform/sys/safe_file_test_files.h"

namespace {

namespace fs = std::filesystem;
using platform::text::ByteBuffer;

struct ToolRun {
    int exitCode = -1;
    std::string errors;
};

class PackLibraryTest : public ::testing::Test {
protected:
    // Runs the tool on `input` and `output` and waits for it.
    ToolRun Pack(const fs::path& input, const fs::path& output) const
    {
        const fs::path errorsFile = folder_.Path() / "stderr.txt";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const std::string tool = PACK_LIBRARY_FILE;
        char* const arguments[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(input.c_str()),
                                   const_cast<char*>(output.c_str()), nullptr};
        pid_t child = 0;
        ToolRun run;
        if (posix_spawn(&child, tool.c_str(), &actions, nullptr, arguments, environ) == 0) {
            int status = 0;
            ::waitpid(child, &status, 0);
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        std::ifstream errors(errorsFile);
        run.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
        fs::remove(errorsFile);
        return run;
    }

    test_files::TestFolder folder_;
};

// The bytes of the array in a generated source.
ByteBuffer PackedBytesOf(const fs::path& source)
{
    std::ifstream in(source);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t open = text.find("[] = {") + 5;
    std::istringstream numbers(text.substr(open + 1, text.find('}', open) - open - 1));
    ByteBuffer bytes;
    unsigned value = 0;
    char comma = 0;
    while (numbers >> value >> comma) {
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return bytes;
}

TEST_F(PackLibraryTest, PacksAFileIntoASourceThatUnpacksToIt)
{
    ByteBuffer library(5000);
    for (std::size_t i = 0; i < library.size(); ++i) {
        library[i] = static_cast<std::uint8_t>(i * 31 % 251);
    }
    const fs::path input = folder_.Path() / "library.dll";
    std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(library.data()),
                                                 static_cast<std::streamsize>(library.size()));
    const fs::path output = folder_.Path() / "packed.cpp";

    const ToolRun run = Pack(input, output);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(platform::sys::DecompressData(PackedBytesOf(output)), library);
}

TEST_F(PackLibraryTest, InputThatIsNoFileToPackIsNamedAndNothingIsWritten)
{
    const fs::path folder = folder_.Path() / "a folder";
    fs::create_directory(folder);
    const fs::path empty = folder_.Path() / "empty.dll";
    std::ofstream{empty};
    const fs::path missing = folder_.Path() / "missing.dll";
    const fs::path output = folder_.Path() / "packed.cpp";

    for (const fs::path& input : {folder, empty, missing}) {
        const ToolRun run = Pack(input, output);
        EXPECT_EQ(run.exitCode, 1) << input;
        EXPECT_THAT(run.errors, ::testing::HasSubstr(input.string())) << input;
        EXPECT_FALSE(fs::exists(output)) << input;
    }
}

}  // namespace
