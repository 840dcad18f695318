// A loopback server that serves one MP3 file, for the players' tests.
#pragma once

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <httplib.h>

namespace lyrafen_test {

// Serves the file `mp3File` at `servedPath` on 127.0.0.1, on a port of its
// own; any other path answers 404.
class Mp3Server {
public:
    explicit Mp3Server(const char* mp3File, const std::string& servedPath = "/tone.mp3")
    {
        std::ifstream input(mp3File, std::ios::binary);
        media_.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
        server_.Get(servedPath, [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(media_, "audio/mpeg");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~Mp3Server()
    {
        server_.stop();
        thread_.join();
    }
    Mp3Server(const Mp3Server&) = delete;
    Mp3Server& operator=(const Mp3Server&) = delete;

    std::string Address(const std::string& path = "/tone.mp3") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    bool HasMedia() const { return !media_.empty(); }

private:
    std::string media_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace lyrafen_test
