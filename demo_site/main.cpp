// lyrafen-site [--port N] [--mp3-dir DIR]: serves the demo site on 127.0.0.1
// and prints its address as the first line on stdout; runs until SIGINT or
// SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <string_view>

#include "demo_site/demo_site.h"

namespace {

int Usage()
{
    std::cerr << "usage: lyrafen-site [--port N] [--mp3-dir DIR]\n";
    return 2;
}

bool ParsePort(const char* text, int& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    demo_site::SiteOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (i + 1 >= argc) {
            return Usage();
        }
        if (arg == "--port") {
            if (!ParsePort(argv[++i], options.port)) {
                return Usage();
            }
        } else if (arg == "--mp3-dir") {
            options.mp3Dir = argv[++i];
        } else {
            return Usage();
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // the server's threads inherit the mask

    try {
        demo_site::DemoSite demoSite(options);
        std::cout << demoSite.Address() << std::endl;
        int received = 0;
        sigwait(&signals, &received);
    } catch (const std::exception& error) {
        std::cerr << "lyrafen-site: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
