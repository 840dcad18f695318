// One HTTP exchange on a libcurl handle, driven by the thread that reads it:
// the send runs the exchange until the final response's headers are in, each
// read runs it on until body bytes are there, taking them straight into the
// reader's buffer. Bytes that do not fit wait inside libcurl, which then
// receives nothing more until the next read. A streamed read instead runs the
// exchange to its end and hands each piece to a receiver straight from
// libcurl's own buffer.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

#include "platform/net/cookie_store.h"
#include "platform/net/held_body_limits.h"

namespace platform::net {

struct TransferSettings {
    std::string url;                     // absolute http or https address
    std::string host;                    // its host, whose stored cookies the first request carries
    std::string verb;
    bool http10 = false;                 // HTTP/1.0 instead of HTTP/1.1
    std::optional<std::string> agent;    // none: no User-Agent line of the session
    std::optional<std::string> proxy;    // none: the environment's; empty: no proxy
    std::optional<std::string> noProxy;  // none: the environment's
    std::uint32_t flags = 0;             // INTERNET_FLAG_...
    // none: the exchange fails only when it stalls; else it fails when not
    // complete this long after the transfer was made (the request opened).
    std::optional<std::chrono::milliseconds> deadline;
    // The exchange stalls, and fails, when it receives nothing for this long.
    std::chrono::seconds stallTimeout = StallTimeout;
};

// Takes one piece of a streamed body; false ends the exchange there.
using PieceReceiver = std::function<bool(std::span<const std::uint8_t> piece)>;

class Transfer {
public:
    explicit Transfer(TransferSettings settings);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // Whether the libcurl handles could be made.
    bool Valid() const { return easy_ != nullptr && multi_ != nullptr; }

    // Sends once; see HttpSendRequest.
    bool Send(const std::string& headerBlock, std::span<const std::uint8_t> body);
    // See InternetReadFile.
    bool Read(std::span<std::uint8_t> buffer, std::uint32_t& bytesRead);
    // See InternetReadFileStreamed.
    bool ReadStreamed(const PieceReceiver& receiver);
    // The answer to an HTTP_QUERY_... level, if there is one.
    std::optional<std::string> Query(std::uint32_t infoLevel);
    // Ends the exchange as a failure; callable from any thread.
    void Abort();

private:
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
    static int OnRequest(void* self, char*, char*, int, int);

    void Configure(const std::string& headerBlock);
    void ConfigureBody();
    void ConfigureCookies();
    void TakeInCookiesFor(std::string_view host);
    void StartDeadline();
    bool HeaderLine(std::string_view line);
    void Step();
    void Resume();
    bool HandToReceiver(std::span<const std::uint8_t> piece);
    void Finish(CURLcode result);
    void SaveCookies();
    bool Pending() const { return pendingOffset_ < pending_.size(); }

    TransferSettings settings_;
    std::chrono::steady_clock::time_point opened_;
    CURL* easy_ = nullptr;
    CURLM* multi_ = nullptr;
    curl_slist* headerList_ = nullptr;
    std::vector<std::uint8_t> upload_;

    std::mutex mutex_;  // one caller at a time on the exchange
    std::atomic<bool> aborted_{false};
    bool sent_ = false;
    bool registered_ = false;
    bool done_ = false;
    CURLcode result_ = CURLE_OK;

    std::vector<std::uint8_t> pending_;  // body bytes received, not yet read
    std::size_t pendingOffset_ = 0;
    std::span<std::uint8_t> readTarget_;  // the buffer of the read in progress
    std::size_t readTargetFilled_ = 0;
    bool paused_ = false;  // libcurl holds body bytes back for the next read
    const PieceReceiver* receiver_ = nullptr;  // of the streamed read in progress
    std::exception_ptr receiverFailure_;       // what the receiver threw, for its caller

    std::string responseHeaders_;  // the response being received
    std::string lastHeaderBlock_;  // the last complete one
    bool locationSeen_ = false;
    std::optional<std::string> announcedLength_;  // the response's Content-Length, as a number where it is one
    bool finalHeaders_ = false;

    bool cookiesOn_ = false;
    bool cookiesSaved_ = false;
    CookieLines cookiesBefore_;  // the stored cookies taken in, for each request's host
    DomainsTaken cookieDomainsTaken_;
    std::vector<std::string> cookieNamesSet_;  // by the responses' Set-Cookie lines
};

// The non-empty pieces of `text` between any of the `separators`.
std::vector<std::string_view> SplitOnAny(std::string_view text, std::string_view separators);

// How many stored cookies transfers have taken in so far, in all: the work
// of handing the store to them.
std::uint64_t CookiesTakenIn();

// Ends every transfer in flight.
void AbortTransfersInFlight();
// From now on every transfer fails at once, and those in flight are ended.
void RefuseTransfers();

}  // namespace platform::net
