#include "platform/net/internet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/loopback_server.h"

namespace platform::net {
namespace {

using loopback::Reply;
using loopback::Response;
using loopback::Server;

// Bytes the server sends faster than a reader with small buffers takes them:
// what does not fit one read waits for the next, none lost or reordered.
TEST(TransferTest, ReadsOfMixedSizesTakeALargeBodyWholeAndInOrder) {
    std::string large(5 * 1024 * 1024 + 3, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) {
        large[i] = static_cast<char>((i * 13) % 241);
    }
    Server server([&](const auto&) { return Reply{Response(200, large)}; });
    const InternetHandle session = InternetOpen(std::nullopt, INTERNET_OPEN_TYPE_DIRECT, std::nullopt, std::nullopt);
    const InternetHandle connection = InternetConnect(session, "127.0.0.1", server.Port());
    const InternetHandle request = HttpOpenRequest(connection, "GET", "/large", "HTTP/1.1", INTERNET_FLAG_RELOAD);
    ASSERT_TRUE(HttpSendRequest(request, "", {}));

    const std::vector<std::size_t> sizes = {1, 4096, 70000, std::size_t{1} << 20, 7, 300000};
    std::vector<std::uint8_t> buffer(sizes[3]);
    std::string body;
    std::uint32_t count = 0;
    bool ok = false;
    for (std::size_t read = 0; (ok = InternetReadFile(request, std::span(buffer).first(sizes[read % sizes.size()]), count)) && count > 0;
         ++read) {
        ASSERT_LE(count, sizes[read % sizes.size()]);
        body.append(buffer.begin(), buffer.begin() + count);
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(body == large) << body.size() << " of " << large.size() << " bytes";
    InternetCloseHandle(session);
}

}  // namespace
}  // namespace platform::net
