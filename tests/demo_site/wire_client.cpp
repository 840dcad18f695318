#include "tests/demo_site/wire_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "platform/text/text_ops.h"

namespace demo_site::testing {
namespace {

class Socket {
public:
    Socket() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool Connect(int port) const
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return fd_ >= 0 && connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    }

    bool SendAll(const std::string& bytes) const
    {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const auto n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // Bytes read into `buffer`; 0 at the end of the connection or on error.
    std::size_t Receive(std::array<char, 65536>& buffer) const
    {
        const auto n = recv(fd_, buffer.data(), buffer.size(), 0);
        return n > 0 ? static_cast<std::size_t>(n) : 0;
    }

private:
    int fd_;
};

}  // namespace

std::string WireResponse::Header(const std::string& name) const
{
    const std::string lowerHead = platform::text::ToLowerCase(head);
    const std::string key = "\r\n" + platform::text::ToLowerCase(name) + ":";
    const auto at = lowerHead.find(key);
    if (at == std::string::npos) {
        return {};
    }
    auto value = at + key.size();
    while (value < head.size() && head[value] == ' ') {
        ++value;
    }
    return head.substr(value, head.find("\r\n", value) - value);
}

WireResponse Exchange(int port, const std::string& request, bool discardBody, std::size_t* bodyLength)
{
    WireResponse response;
    const Socket socket;
    const auto started = std::chrono::steady_clock::now();
    if (!socket.Connect(port) || !socket.SendAll(request)) {
        return response;
    }
    response.connected = true;
    std::array<char, 65536> buffer;
    std::string received;
    std::size_t counted = 0;
    bool headDone = false;
    for (std::size_t n; (n = socket.Receive(buffer)) > 0;) {
        if (received.empty() && !headDone) {
            response.firstByteAfter =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
        }
        received.append(buffer.data(), n);
        if (const auto end = received.find("\r\n\r\n"); !headDone && end != std::string::npos) {
            headDone = true;
            response.head = received.substr(0, end);
            received.erase(0, end + 4);
        }
        if (headDone && discardBody) {
            counted += received.size();
            received.clear();
        }
    }
    response.body = std::move(received);
    if (bodyLength != nullptr) {
        *bodyLength = discardBody ? counted : response.body.size();
    }
    if (response.head.size() > 9) {
        response.status = std::atoi(response.head.c_str() + 9);
    }
    return response;
}

WireResponse Get(int port, const std::string& target, const std::string& headerLines)
{
    return Exchange(port, "GET " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n" + headerLines + "\r\n");
}

WireResponse Post(int port, const std::string& target, const std::string& body, const std::string& headerLines)
{
    return Exchange(port, "POST " + target + " HTTP/1.0\r\nHost: 127.0.0.1\r\n"
                          "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                              std::to_string(body.size()) + "\r\n" + headerLines + "\r\n" + body);
}

}  // namespace demo_site::testing
