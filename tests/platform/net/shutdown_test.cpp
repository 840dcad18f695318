// The program's shut-down ends the transfers in flight and refuses new ones.
// Shut-down cannot be undone, so this program holds this test only.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <thread>

#include "platform/net/http_read_file.h"
#include "platform/net/internet.h"
#include "platform/sys/threads.h"
#include "tests/support/loopback_server.h"

namespace platform::net {
namespace {

TEST(ShutdownTest, EndsTransfersInFlightAndRefusesNewOnes) {
    loopback::Server server([&](const loopback::RecordedRequest&) {
        return loopback::Reply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nfirst", true};
    });
    auto fetch = std::async(std::launch::async, [&] { return HttpFetch(server.Url("/stalls")); });
    // In flight: the server has the request and is holding the body back.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(server.Requests().size(), 1u);
    ASSERT_EQ(fetch.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);

    platform::sys::BeginShutdown();
    ASSERT_EQ(fetch.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    const FetchResult ended = fetch.get();
    EXPECT_FALSE(ended.complete);

    const std::size_t connections = server.ConnectionCount();
    EXPECT_TRUE(HttpReadFile(server.Url("/after")).empty());
    EXPECT_EQ(InternetOpen("a", INTERNET_OPEN_TYPE_DIRECT, std::nullopt, std::nullopt), 0);
    EXPECT_EQ(server.ConnectionCount(), connections);
}

}  // namespace
}  // namespace platform::net
