// Loading libraries by name, the library directory first, and binding
// functions; what is missing ends the program through the fatal error box.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "platform/sys/files.h"
#include "platform/sys/library_loader.h"

namespace platform::sys {
namespace {

namespace fs = std::filesystem;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// The file of the system's zlib, which this program already uses.
fs::path ZlibFile()
{
    Dl_info info{};
    ::dladdr(reinterpret_cast<void*>(&zlibVersion), &info);
    return info.dli_fname;
}

void AnnounceExitRoutine()
{
    std::fputs("exit routine ran\n", stderr);
}

class LibraryLoaderTest : public ::testing::Test {
protected:
    LibraryLoaderTest() : directory(fs::temp_directory_path() / ("lyrafen-loader-" + std::to_string(::getpid())))
    {
        fs::remove_all(directory);
        fs::create_directories(directory);
        SetLibraryDirectory(directory.string());
    }
    ~LibraryLoaderTest() override
    {
        SetLibraryDirectory("");
        fs::remove_all(directory);
    }

    fs::path directory;
};

TEST_F(LibraryLoaderTest, DirectoryDefaultsToTheProgramsAndCanBeSet)
{
    EXPECT_EQ(LibraryDirectory(), directory.string());
    SetLibraryDirectory("");
    EXPECT_EQ(LibraryDirectory(), RunDirectory());
}

TEST_F(LibraryLoaderTest, LoadsFromTheLibraryDirectoryFirstAndKeepsTheLibrary)
{
    fs::copy_file(ZlibFile(), directory / "LocalZlib.dll");
    void* library = LoadLibraryByName("LocalZlib.dll");
    ASSERT_NE(library, nullptr);
    fs::remove(directory / "LocalZlib.dll");
    EXPECT_EQ(LoadLibraryByName("LocalZlib.dll"), library);  // kept for the run

    using Version = const char* (*)();
    const auto version = reinterpret_cast<Version>(BindLibraryFunction("LocalZlib.dll", "zlibVersion"));
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version(), zlibVersion());
}

TEST_F(LibraryLoaderTest, FallsBackToTheSystemSearchPath)
{
    EXPECT_NE(BindLibraryFunction(ZlibFile().filename().string(), "zlibVersion"), nullptr);
}

TEST_F(LibraryLoaderTest, MissingLibraryEndsTheProgramNamingIt)
{
    EXPECT_EXIT(
        {
            std::atexit(AnnounceExitRoutine);
            LoadLibraryByName("NoSuchCaller.dll");
        },
        ::testing::ExitedWithCode(1), AllOf(HasSubstr("NoSuchCaller.dll"), Not(HasSubstr("exit routine ran"))));
}

TEST_F(LibraryLoaderTest, MissingFunctionEndsTheProgramNamingIt)
{
    fs::copy_file(ZlibFile(), directory / "LocalZlib.dll");
    EXPECT_EXIT(
        {
            std::atexit(AnnounceExitRoutine);
            BindLibraryFunction("LocalZlib.dll", "APlayer_Missing");
        },
        ::testing::ExitedWithCode(1),
        AllOf(HasSubstr("APlayer_Missing"), HasSubstr("LocalZlib.dll"), Not(HasSubstr("exit routine ran"))));
}

}  // namespace
}  // namespace platform::sys
