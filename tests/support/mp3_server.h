// A loopback server that serves one MP3 file, for the players' tests.
#pragma once

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <httplib.h>

namespace lyrafen_test {

// A certificate and its key, as PEM files, for a server that speaks https.
struct TlsFiles {
    std::string certificate;
    std::string key;

    // The certificate `name` of those made for the tests in `directory`
    // (see tests/support/CMakeLists.txt).
    static TlsFiles Made(const std::string& directory, const std::string& name)
    {
        return {directory + "/" + name + ".crt", directory + "/" + name + ".key"};
    }
};

// Which https servers the players play: the certificate a server shows, the
// one the players are told to trust in place of the system's authorities
// (none: the system's), and whether its song plays.
struct TlsCase {
    const char* what;
    const char* shown;
    const char* trusted;
    bool plays;
};
inline constexpr TlsCase TlsCases[] = {
    {"self-signed for 127.0.0.1", "loopback", nullptr, false},
    {"self-signed for another host", "other_host", nullptr, false},
    {"for 127.0.0.1 from a trusted authority", "loopback", "loopback", true},
    {"for another host from a trusted authority", "other_host", "other_host", false},
};

// Makes the players trust the authority of certificate `name` of those in
// `directory` in place of the system's; no name: the system's again.
inline void TrustOnly(const std::string& directory, const char* name)
{
    if (name != nullptr) {
        ::setenv("LYRAFEN_CA_FILE", TlsFiles::Made(directory, name).certificate.c_str(), 1);
    } else {
        ::unsetenv("LYRAFEN_CA_FILE");
    }
}

// Serves the file `mp3File` at `servedPath` on 127.0.0.1, on a port of its
// own, over https when `tls` is given; any other path answers 404.
class Mp3Server {
public:
    explicit Mp3Server(const char* mp3File, const std::string& servedPath = "/tone.mp3",
                       std::optional<TlsFiles> tls = std::nullopt)
        : scheme_(tls ? "https" : "http"),
          server_(tls ? std::make_unique<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str())
                      : std::make_unique<httplib::Server>())
    {
        std::ifstream input(mp3File, std::ios::binary);
        media_.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
        server_->Get(servedPath, [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(media_, "audio/mpeg");
        });
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    ~Mp3Server()
    {
        server_->stop();
        thread_.join();
    }
    Mp3Server(const Mp3Server&) = delete;
    Mp3Server& operator=(const Mp3Server&) = delete;

    std::string Address(const std::string& path = "/tone.mp3") const
    {
        return scheme_ + "://127.0.0.1:" + std::to_string(port_) + path;
    }
    // The file was read, and the server (its certificate too) is up.
    bool HasMedia() const { return !media_.empty() && server_->is_valid() && port_ > 0; }

private:
    std::string scheme_;
    std::unique_ptr<httplib::Server> server_;
    std::string media_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace lyrafen_test
