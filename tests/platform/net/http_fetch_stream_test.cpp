#include "platform/net/http_read_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace platform::net {
namespace {

using loopback::Reply;
using loopback::Response;
using loopback::Server;

std::string Patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// What a receiver was handed, and when.
struct Received {
    std::vector<std::string> events;  // "headers <status> <length>" and "piece"
    std::string body;
    std::size_t piecesWanted = SIZE_MAX;
    bool readBody = true;

    BodyReceiver Receiver() {
        return {[this](long status, std::int64_t length) {
                    events.push_back("headers " + std::to_string(status) + " " + std::to_string(length));
                    return readBody;
                },
                [this](std::span<const std::uint8_t> piece) {
                    EXPECT_FALSE(piece.empty());
                    events.push_back("piece");
                    body.append(piece.begin(), piece.end());
                    return events.size() - 1 < piecesWanted;
                }};
    }
};

TEST(HttpFetchStreamTest, HandsTheBodyOverInOrderAfterTheHeaders) {
    const std::string large = Patterned(3 * 1024 * 1024 + 17);
    Server server([&](const loopback::RecordedRequest& request) {
        if (request.requestLine.starts_with("GET /missing")) {
            return Reply{Response(404, "not here")};
        }
        if (request.requestLine.starts_with("GET /unsized")) {
            return Reply{"HTTP/1.0 200 OK\r\n\r\n" + large};
        }
        return Reply{Response(200, large)};
    });
    struct Case {
        std::string path;
        std::string body;
        std::string headers;
        long status;
    };
    for (const auto& c : {Case{"/sized", large, "headers 200 " + std::to_string(large.size()), 200},
                          Case{"/unsized", large, "headers 200 -1", 200},
                          Case{"/missing", "not here", "headers 404 8", 404}}) {
        Received received;
        const StreamResult result = HttpFetchStream(server.Url(c.path), received.Receiver());
        ASSERT_FALSE(received.events.empty()) << c.path;
        EXPECT_EQ(received.events.front(), c.headers) << c.path;
        EXPECT_EQ(std::count(received.events.begin(), received.events.end(), received.events.front()), 1) << c.path;
        EXPECT_TRUE(received.body == c.body) << c.path << " gave " << received.body.size() << " bytes";
        EXPECT_TRUE(result.complete) << c.path;
        EXPECT_EQ(result.status, c.status) << c.path;
        EXPECT_EQ(result.length, c.body.size()) << c.path;
    }
}

TEST(HttpFetchStreamTest, AReceiverThatSaysNoEndsTheFetchIncomplete) {
    const std::string large = Patterned(2 * 1024 * 1024);
    Server server([&](const auto&) { return Reply{Response(200, large)}; });

    Received headersOnly;
    headersOnly.readBody = false;
    const StreamResult skipped = HttpFetchStream(server.Url("/song"), headersOnly.Receiver());
    EXPECT_EQ(headersOnly.events.size(), 1u);
    EXPECT_FALSE(skipped.complete);
    EXPECT_EQ(skipped.status, 200);
    EXPECT_EQ(skipped.length, 0u);

    Received onePiece;
    onePiece.piecesWanted = 1;
    const StreamResult stopped = HttpFetchStream(server.Url("/song"), onePiece.Receiver());
    EXPECT_EQ(onePiece.events.size(), 2u);
    EXPECT_FALSE(stopped.complete);
    EXPECT_EQ(stopped.length, onePiece.body.size());
    EXPECT_EQ(onePiece.body, large.substr(0, onePiece.body.size()));
}

TEST(HttpFetchStreamTest, AFailedTransferIsIncompleteAndKeepsWhatArrived) {
    Server server([](const auto&) { return Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\npartial"}; });
    Received received;
    const StreamResult result = HttpFetchStream(server.Url("/"), received.Receiver());
    EXPECT_EQ(received.body, "partial");
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.length, 7u);

    Received none;
    const StreamResult refused =
        HttpFetchStream("http://127.0.0.1:" + std::to_string(loopback::UnusedPort()) + "/", none.Receiver());
    EXPECT_FALSE(refused.complete);
    EXPECT_EQ(refused.status, 0);
    EXPECT_TRUE(none.body.empty());
}

}  // namespace
}  // namespace platform::net
