#include "platform/net/internet.h"

#include <gtest/gtest.h>

#include <stdexcept>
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
        bytes[i] = static_cast<char>((i * 13) % 241);
    }
    return bytes;
}

// A GET of `path` on `server`, sent; the session closes with it.
struct SentRequest {
    InternetHandle session = 0;
    InternetHandle request = 0;

    SentRequest(const Server& server, const Text& path) {
        session = InternetOpen(std::nullopt, INTERNET_OPEN_TYPE_DIRECT, std::nullopt, std::nullopt);
        const InternetHandle connection = InternetConnect(session, "127.0.0.1", server.Port());
        request = HttpOpenRequest(connection, "GET", path, "HTTP/1.1", INTERNET_FLAG_RELOAD);
        EXPECT_TRUE(HttpSendRequest(request, "", {}));
    }
    ~SentRequest() { InternetCloseHandle(session); }
    SentRequest(const SentRequest&) = delete;
    SentRequest& operator=(const SentRequest&) = delete;
};

// Bytes the server sends faster than a reader with small buffers takes them:
// what does not fit one read waits for the next, none lost or reordered.
TEST(TransferTest, ReadsOfMixedSizesTakeALargeBodyWholeAndInOrder) {
    const std::string large = Patterned(5 * 1024 * 1024 + 3);
    Server server([&](const auto&) { return Reply{Response(200, large)}; });
    const SentRequest sent(server, "/large");

    const std::vector<std::size_t> sizes = {1, 4096, 70000, std::size_t{1} << 20, 7, 300000};
    std::vector<std::uint8_t> buffer(sizes[3]);
    std::string body;
    std::uint32_t count = 0;
    bool ok = false;
    for (std::size_t read = 0; (ok = InternetReadFile(sent.request, std::span(buffer).first(sizes[read % sizes.size()]), count)) && count > 0;
         ++read) {
        ASSERT_LE(count, sizes[read % sizes.size()]);
        body.append(buffer.begin(), buffer.begin() + count);
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(body == large) << body.size() << " of " << large.size() << " bytes";
}

// A streamed read after a small read: first the bytes that read left over,
// then those libcurl held back, then the rest as it arrives.
TEST(TransferTest, AStreamedReadTakesOnWhereAReadLeftOff) {
    const std::string large = Patterned(5 * 1024 * 1024 + 3);
    Server server([&](const auto&) { return Reply{Response(200, large)}; });
    const SentRequest sent(server, "/large");

    std::uint8_t first = 0;
    std::uint32_t count = 0;
    ASSERT_TRUE(InternetReadFile(sent.request, std::span(&first, 1), count));
    ASSERT_EQ(count, 1u);
    std::string body(1, static_cast<char>(first));
    const bool ended = InternetReadFileStreamed(sent.request, [&](std::span<const std::uint8_t> piece) {
        EXPECT_FALSE(piece.empty());
        body.append(piece.begin(), piece.end());
        return true;
    });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(body == large) << body.size() << " of " << large.size() << " bytes";
    EXPECT_TRUE(InternetReadFile(sent.request, std::span(&first, 1), count));
    EXPECT_EQ(count, 0u);
}

// Closing the request from within the receiver ends the streamed read as a
// failure: no piece follows, also when the body had already all arrived.
TEST(TransferTest, ClosingTheRequestFromTheReceiverEndsTheStreamedReadAsAFailure) {
    const std::string large = Patterned(3 * 1024 * 1024);
    Server server([&](const loopback::RecordedRequest& request) {
        return Reply{Response(200, request.requestLine.starts_with("GET /small") ? "0123456789" : large)};
    });
    for (const Text path : {"/large", "/small"}) {
        const SentRequest sent(server, path);
        int pieces = 0;
        const bool ended = InternetReadFileStreamed(sent.request, [&](std::span<const std::uint8_t>) {
            ++pieces;
            InternetCloseHandle(sent.request);
            return true;
        });
        EXPECT_FALSE(ended) << path;
        EXPECT_EQ(pieces, 1) << path;
    }
}

// A receiver that throws ends the transfer; the exception reaches the caller.
TEST(TransferTest, AnExceptionOfTheReceiverEndsTheTransferAndReachesTheCaller) {
    const std::string large = Patterned(3 * 1024 * 1024);
    Server server([&](const auto&) { return Reply{Response(200, large)}; });
    const SentRequest sent(server, "/large");
    std::size_t received = 0;
    EXPECT_THROW(InternetReadFileStreamed(sent.request,
                                          [&](std::span<const std::uint8_t> piece) {
                                              received += piece.size();
                                              if (received > (1 << 20)) {
                                                  throw std::runtime_error("no room");
                                              }
                                              return true;
                                          }),
                 std::runtime_error);
    std::uint8_t byte = 0;
    std::uint32_t count = 0;
    EXPECT_FALSE(InternetReadFile(sent.request, std::span(&byte, 1), count));
    EXPECT_EQ(count, 0u);
}

}  // namespace
}  // namespace platform::net
