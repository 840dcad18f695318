// The lyrafen-site program: prints its address first, serves the site, ends
// on SIGTERM; refuses bad arguments and a port in use.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "demo_site/demo_site.h"
#include "tests/demo_site/wire_client.h"

namespace demo_site {
namespace {

class SiteProgram {
public:
    explicit SiteProgram(std::vector<std::string> args)
    {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        args.insert(args.begin(), LYRAFEN_SITE_PROGRAM);
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(pipeFds[1]);
        output_ = fdopen(pipeFds[0], "r");
    }

    ~SiteProgram()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (output_ != nullptr) {
            fclose(output_);
        }
    }

    std::string FirstLine()
    {
        char line[256] = {};
        return output_ != nullptr && fgets(line, sizeof line, output_) != nullptr ? line : "";
    }

    void Signal(int signal) { kill(pid_, signal); }

    // The exit status; -1 when it did not exit normally or is still running
    // after half a minute, a bound that only stops a hung program (it is then
    // killed).
    int Wait()
    {
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    std::FILE* output_ = nullptr;
};

TEST(SiteProgram, PrintsItsAddressServesTheSiteAndEndsOnSigterm)
{
    SiteProgram program({});
    const std::string line = program.FirstLine();
    ASSERT_THAT(line, ::testing::MatchesRegex("http://127\\.0\\.0\\.1:[0-9]+\n"));
    const int port = std::stoi(line.substr(line.rfind(':') + 1));

    const auto response = testing::Get(port, "/music/catsong/cat1");
    EXPECT_EQ(response.status, 200);
    EXPECT_NE(response.body.find("/song/3473926/"), std::string::npos);

    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(), 0);
}

TEST(SiteProgram, RefusesBadArgumentsAndABusyPort)
{
    DemoSite busy;
    const struct {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--port"}, 2},
        {{"--port", "70000"}, 2},
        {{"--port", "12ab"}, 2},
        {{"--colour", "red"}, 2},
        {{"--mp3-dir", "/nonexistent"}, 1},
        {{"--port", std::to_string(busy.Port())}, 1},
    };
    for (const auto& c : cases) {
        SiteProgram program(c.args);
        EXPECT_EQ(program.FirstLine(), "") << c.args.back();
        EXPECT_EQ(program.Wait(), c.status) << c.args.back();
    }
}

}  // namespace
}  // namespace demo_site
