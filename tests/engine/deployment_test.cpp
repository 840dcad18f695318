// Placing the caller library: written when missing, exactly the built library;
// left alone when anything of that name is there; silent when it cannot write.
#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

// What a child process that ran the deployment left behind: how it ended
// and what it wrote to its standard output and error.
struct ChildRun {
    int status = 0;
    std::string output;
};

// How the child ends.
enum ChildExit { Deployed = 0, ResultNotZero = 10, FolderWritable = 11, CannotDropPrivileges = 12 };

constexpr uid_t NobodyId = 65534;

// Runs the deployment into `folder` in a child process that may not write
// there. Root writes anywhere, so a child of root first becomes the
// unprivileged user nobody; the folder's permission bits then hold for it.
ChildRun DeployAsUnprivilegedChild(const fs::path& folder)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0) {
        ADD_FAILURE() << "pipe";
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(pipeEnds[1], STDOUT_FILENO);
        ::dup2(pipeEnds[1], STDERR_FILENO);
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(NobodyId) != 0 || ::setuid(NobodyId) != 0)) {
            ::_exit(CannotDropPrivileges);
        }
        const int probe = ::open((folder / "probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (probe >= 0) {
            ::close(probe);
            ::_exit(FolderWritable);
        }
        ::_exit(DeployCallerLibraryInto(folder.string()) == 0 ? Deployed : ResultNotZero);
    }
    ::close(pipeEnds[1]);
    ChildRun run;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
        if (got > 0) {
            run.output.append(buffer, static_cast<std::size_t>(got));
        } else if (errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    while (::waitpid(child, &run.status, 0) < 0 && errno == EINTR) {
    }
    return run;
}

TEST_F(DeploymentTest, UnwritableDirectoryIsSilent)
{
    fs::permissions(directory, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const ChildRun run = DeployAsUnprivilegedChild(directory);
    fs::permissions(directory, fs::perms::owner_write, fs::perm_options::add);

    ASSERT_TRUE(WIFEXITED(run.status)) << "status " << run.status;
    if (WEXITSTATUS(run.status) == CannotDropPrivileges) {
        GTEST_SKIP() << "cannot run the deployment as nobody";
    }
    if (WEXITSTATUS(run.status) == FolderWritable) {
        GTEST_SKIP() << "the folder's permissions do not bind this user";
    }
    EXPECT_EQ(WEXITSTATUS(run.status), Deployed);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(fs::is_empty(directory));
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
