// A small HTTP server on 127.0.0.1 for tests: it records every request byte
// for byte as it arrived and answers with the raw bytes a test crafts. Each
// connection carries one exchange; the server closes it after the answer.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace loopback {

struct RecordedRequest {
    std::string requestLine;               // without its line end
    std::vector<std::string> headerLines;  // in the order they arrived, without line ends
    std::string body;

    // The value of the first header line of this name (any letter case), or
    // "" when that line is empty or there is none: HasHeader tells which.
    std::string Header(const std::string& name) const {
        const auto line = FindLine(name);
        if (line == headerLines.end()) {
            return "";
        }
        const auto value = line->find_first_not_of(' ', name.size() + 1);
        return value == std::string::npos ? "" : line->substr(value);
    }

    // Whether a header line of this name (any letter case) arrived, empty or not.
    bool HasHeader(const std::string& name) const { return FindLine(name) != headerLines.end(); }

    std::vector<std::string>::const_iterator FindLine(const std::string& name) const {
        const std::string prefix = Lower(name) + ":";
        return std::find_if(headerLines.begin(), headerLines.end(),
                            [&](const std::string& line) { return Lower(line.substr(0, prefix.size())) == prefix; });
    }

    static std::string Lower(std::string text) {
        for (auto& c : text) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        return text;
    }
};

struct Reply {
    std::string bytes;      // written as they are
    bool holdOpen = false;  // keep the connection open until the server stops
    // After `bytes`: called again and again, each time `moreEvery` after the
    // last write, while it gives a non-empty piece, which is written in turn;
    // ends early when the client hangs up or the server stops.
    std::function<std::string()> more{};
    std::chrono::milliseconds moreEvery{0};
};

// An answer whose body goes on for as long as a client that stops at a
// limit reads: `bytes`, then `piece` again and again, one every `every`. It
// gives up after 64 MiB of pieces, so that a client without a limit fails
// instead of filling memory.
inline Reply Endless(std::string bytes, std::string piece,
                     std::chrono::milliseconds every = std::chrono::milliseconds(0)) {
    auto left = std::make_shared<std::size_t>((std::size_t{64} << 20) / std::max<std::size_t>(piece.size(), 1));
    return Reply{std::move(bytes), false,
                 [piece = std::move(piece), left] { return (*left)-- > 0 ? piece : std::string(); }, every};
}

// A complete answer with Content-Length and "Connection: close".
inline std::string Response(int status, const std::string& body,
                            const std::vector<std::string>& headerLines = {}) {
    std::string text = "HTTP/1.1 " + std::to_string(status) + " Status\r\n";
    for (const auto& line : headerLines) {
        text += line + "\r\n";
    }
    text += "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    return text + body;
}

class Server {
public:
    using Responder = std::function<Reply(const RecordedRequest&)>;

    explicit Server(Responder responder) : responder_(std::move(responder)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 64) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            throw std::runtime_error("loopback server: cannot listen");
        }
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { AcceptLoop(); });
    }

    ~Server() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        acceptor_.join();
        for (auto& thread : connections_) {
            thread.join();
        }
        ::close(listener_);
    }

    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int Port() const { return port_; }
    std::string Url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<RecordedRequest> Requests() const {
        const std::lock_guard lock(mutex_);
        return requests_;
    }
    std::size_t ConnectionCount() const { return connectionCount_; }

private:
    void AcceptLoop() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) {
                return;
            }
            ++connectionCount_;
            connections_.emplace_back([this, client] { Serve(client); });
        }
    }

    void Serve(int client) {
        RecordedRequest request;
        if (ReadRequest(client, request)) {
            {
                const std::lock_guard lock(mutex_);
                requests_.push_back(request);
            }
            const Reply reply = responder_(request);
            bool open = WriteAll(client, reply.bytes);
            while (open && reply.more && !StopsWithin(reply.moreEvery)) {
                const std::string piece = reply.more();
                open = !piece.empty() && WriteAll(client, piece);
            }
            if (reply.holdOpen) {
                std::unique_lock lock(mutex_);
                stopped_.wait(lock, [this] { return stopping_; });
            }
        }
        ::shutdown(client, SHUT_RDWR);
        ::close(client);
    }

    static bool ReadRequest(int client, RecordedRequest& request) {
        std::string data;
        char buffer[4096];
        std::size_t headEnd = std::string::npos;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0) {
                return false;
            }
            data.append(buffer, static_cast<std::size_t>(count));
            if (!std::isalpha(static_cast<unsigned char>(data[0]))) {
                return false;  // not HTTP (a TLS handshake, say): hang up
            }
        }
        std::size_t start = 0;
        for (std::size_t end; (end = data.find("\r\n", start)) <= headEnd; start = end + 2) {
            auto& target = request.requestLine.empty() ? request.requestLine
                                                       : request.headerLines.emplace_back();
            target = data.substr(start, end - start);
        }
        const std::string length = request.Header("Content-Length");
        const std::size_t bodySize = length.empty() ? 0 : std::stoul(length);
        request.body = data.substr(headEnd + 4);
        while (request.body.size() < bodySize) {
            const ssize_t count = ::recv(client, buffer, sizeof buffer, 0);
            if (count <= 0) {
                return false;
            }
            request.body.append(buffer, static_cast<std::size_t>(count));
        }
        return true;
    }

    // Whether the server stops within `wait`.
    bool StopsWithin(std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        return stopped_.wait_for(lock, wait, [this] { return stopping_; });
    }

    // False when the client has gone.
    static bool WriteAll(int client, const std::string& bytes) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t count = ::send(client, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (count <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(count);
        }
        return true;
    }

    Responder responder_;
    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> connections_;  // touched by the acceptor only, until it has ended
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::vector<RecordedRequest> requests_;
    std::atomic<std::size_t> connectionCount_{0};
};

// A port on 127.0.0.1 where nothing listens.
inline int UnusedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(probe);
    return ntohs(address.sin_port);
}

}  // namespace loopback
