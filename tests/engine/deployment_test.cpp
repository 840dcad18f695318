// Placing the caller library: written when missing, exactly the built library;
// left alone when anything of that name is there; silent when it cannot write.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/deployment.h"
#include "engine/player_object.h"
#include "platform/sys/decompress.h"
#include "platform/sys/files.h"
#include "platform/sys/library_loader.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

platform::text::ByteBuffer ReadAll(const fs::path& path)
{
    std::ifstream input(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

class DeploymentTest : public ::testing::Test {
protected:
    DeploymentTest()
        : directory(fs::temp_directory_path() /
                    ("lyrafen-deploy-" + std::to_string(::getpid()) + "-" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
        fs::remove_all(directory);
        fs::create_directories(directory);
    }
    ~DeploymentTest() override { fs::remove_all(directory); }

    fs::path Target() const { return directory / CallerLibraryName; }

    fs::path directory;
};

TEST_F(DeploymentTest, PackedLibraryUnpacksToTheBuiltCallerLibrary)
{
    const auto built = ReadAll(CALLER_LIBRARY_FILE);
    ASSERT_FALSE(built.empty());
    EXPECT_EQ(platform::sys::DecompressData(PackedCallerLibrary), built);
}

TEST_F(DeploymentTest, WritesTheUnpackedLibraryWhenMissing)
{
    EXPECT_EQ(DeployCallerLibraryInto(directory.string()), 0);
    EXPECT_EQ(ReadAll(Target()), ReadAll(CALLER_LIBRARY_FILE));
}

TEST_F(DeploymentTest, WritesIntoTheProgramsDirectory)
{
    const fs::path target = fs::path(platform::sys::RunDirectory()) / CallerLibraryName;
    fs::remove(target);
    EXPECT_EQ(DeployCallerLibrary(), 0);
    EXPECT_EQ(ReadAll(target), ReadAll(CALLER_LIBRARY_FILE));
    fs::remove(target);
}

TEST_F(DeploymentTest, LeavesAnythingOfThatNameAlone)
{
    std::ofstream(Target(), std::ios::binary).close();  // an empty file
    EXPECT_EQ(DeployCallerLibraryInto(directory.string()), 0);
    EXPECT_EQ(fs::file_size(Target()), 0u);

    fs::remove(Target());
    fs::create_directory(Target());
    EXPECT_EQ(DeployCallerLibraryInto(directory.string()), 0);
    EXPECT_TRUE(fs::is_directory(Target()));
    EXPECT_TRUE(fs::is_empty(Target()));
}

TEST_F(DeploymentTest, UnwritableDirectoryIsSilent)
{
    // A "directory" below a regular file cannot be written, even by root.
    const fs::path file = directory / "plain";
    std::ofstream(file).close();
    EXPECT_EQ(DeployCallerLibraryInto((file / "sub").string()), 0);
    EXPECT_FALSE(fs::exists(file / "sub"));
}

TEST_F(DeploymentTest, DeployedLibraryServesThePlayerObject)
{
    DeployCallerLibraryInto(directory.string());
    platform::sys::SetLibraryDirectory(directory.string());
    PlayerObject player;
    ASSERT_GT(player.Create(0), 0);
    EXPECT_THAT(player.GetVersion(), ::testing::StartsWith("Lyrafen engine"));
    player.SetVolume(30);
    EXPECT_EQ(player.GetVolume(), 30);
    EXPECT_EQ(player.Open("file:///etc/passwd"), 0);
    EXPECT_EQ(player.GetState(), 0);
    player.Destroy();
    EXPECT_EQ(player.GetVolume(), 0);
}

}  // namespace
}  // namespace engine
