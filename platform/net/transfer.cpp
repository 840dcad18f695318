#include "platform/net/transfer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "platform/net/internet.h"
#include "platform/sys/threads.h"

namespace platform::net {
namespace {

constexpr long MaxRedirects = 20;
constexpr long ConnectTimeoutSeconds = 60;
constexpr long ReceiveBufferSize = 256 * 1024;
constexpr int PollMilliseconds = 1000;

std::atomic<std::uint64_t> cookiesTakenIn{0};

// The transfers in flight, so they can be ended from any thread.
struct Registry {
    std::mutex mutex;
    std::set<Transfer*> live;
    bool refusing = false;
};

Registry& TheRegistry() {
    // Never destroyed: handles and transfers may outlive the program's static objects.
    static auto* const registry = new Registry;
    return *registry;
}

bool Register(Transfer* transfer) {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    if (registry.refusing || platform::sys::ShutdownBegun()) {
        return false;
    }
    registry.live.insert(transfer);
    return true;
}

void Unregister(Transfer* transfer) {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    registry.live.erase(transfer);
}

void InitialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

// The value of a Content-Length line without the spaces around it, a number
// in its plain decimal form.
std::string LengthValue(std::string_view line) {
    std::string_view value = line.substr(line.find(':') + 1);
    value.remove_prefix(std::min(value.find_first_not_of(" \t"), value.size()));
    value = value.substr(0, value.find_last_not_of(" \t") + 1);
    std::uint64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    return error == std::errc() && end == value.data() + value.size() ? std::to_string(number) : std::string(value);
}

bool HasHeader(const std::vector<std::string_view>& lines, std::string_view nameWithColon) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](std::string_view line) { return StartsWithNoCase(line, nameWithColon); });
}

// The schemes a redirect may lead to: the request's own, and the other one
// only where its flag allows it. Nothing but http and https is reachable.
const char* RedirectSchemes(std::uint32_t flags) {
    const bool secure = (flags & INTERNET_FLAG_SECURE) != 0;
    const bool crossAllowed = (flags & (secure ? INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP
                                               : INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS)) != 0;
    if (crossAllowed) {
        return "http,https";
    }
    return secure ? "https" : "http";
}

// A header line as libcurl is to send it. libcurl reads "Name:" with nothing
// after the colon as "leave this header out"; such a line is written
// "Name;", which libcurl sends as "Name:" with an empty value.
std::string WireHeaderLine(std::string_view line) {
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || line.find_first_not_of(" \t", colon + 1) != std::string_view::npos) {
        return std::string(line);
    }
    return std::string(line.substr(0, colon)) + ";";
}

constexpr std::string_view SetCookieName = "Set-Cookie:";

// The name of the cookie that a Set-Cookie value sets, as libcurl reads it.
std::string SetCookieNameOf(std::string_view value) {
    value = value.substr(std::min(value.find_first_not_of(" \t"), value.size()));
    value = value.substr(0, value.find_first_of("=;"));
    return std::string(value.substr(0, value.find_last_not_of(" \t") + 1));
}

// The lines of a request header block that are sent. A line holding a CR or
// LF of its own is not, so that no part of it reaches the server as a line
// by itself; empty lines drop out.
std::vector<std::string_view> BlockLines(std::string_view block) {
    std::vector<std::string_view> lines = HeaderLines(block);
    std::erase_if(lines, [](std::string_view line) {
        return line.empty() || line.find_first_of("\r\n") != std::string_view::npos;
    });
    return lines;
}

}  // namespace

std::vector<std::string_view> SplitOnAny(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find_first_of(separators), text.size());
        if (end > 0) {
            pieces.push_back(text.substr(0, end));
        }
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return pieces;
}

Transfer::Transfer(TransferSettings settings)
    : settings_(std::move(settings)), opened_(std::chrono::steady_clock::now()) {
    InitialiseCurl();
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
}

Transfer::~Transfer() {
    if (registered_) {
        Unregister(this);
    }
    if (sent_) {
        SaveCookies();
        curl_multi_remove_handle(multi_, easy_);
    }
    curl_multi_cleanup(multi_);
    curl_easy_cleanup(easy_);
    curl_slist_free_all(headerList_);
}

bool Transfer::Send(const std::string& headerBlock, std::span<const std::uint8_t> body) {
    const std::lock_guard lock(mutex_);
    if (sent_) {
        return false;
    }
    sent_ = true;
    upload_.assign(body.begin(), body.end());
    Configure(headerBlock);
    StartDeadline();
    registered_ = Register(this);
    if (!registered_ || curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
        Finish(CURLE_ABORTED_BY_CALLBACK);
        return false;
    }
    while (!finalHeaders_ && !done_ && !Pending()) {
        Step();
    }
    return !done_ || result_ == CURLE_OK;
}

void Transfer::Configure(const std::string& headerBlock) {
    curl_easy_setopt(easy_, CURLOPT_URL, settings_.url.c_str());
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, RedirectSchemes(settings_.flags));
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION,
                     (settings_.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) ? 0L : 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy_, CURLOPT_HTTP_VERSION,
                     settings_.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(easy_, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.stallTimeout.count()));
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, ReceiveBufferSize);
    if (settings_.agent) {
        curl_easy_setopt(easy_, CURLOPT_USERAGENT, settings_.agent->c_str());
    }
    if (settings_.proxy) {
        curl_easy_setopt(easy_, CURLOPT_PROXY, settings_.proxy->c_str());
    }
    if (settings_.noProxy) {
        curl_easy_setopt(easy_, CURLOPT_NOPROXY, settings_.noProxy->c_str());
    }

    // The block's lines go out as they are; libcurl adds no Accept, Content-Type
    // or Expect line of its own.
    const auto lines = BlockLines(headerBlock);
    for (const auto line : lines) {
        headerList_ = curl_slist_append(headerList_, WireHeaderLine(line).c_str());
    }
    for (const std::string_view own : {"Accept:", "Content-Type:", "Expect:"}) {
        if (!HasHeader(lines, own)) {
            headerList_ = curl_slist_append(headerList_, std::string(own).c_str());
        }
    }
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);

    ConfigureBody();
    ConfigureCookies();
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::OnBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
}

// The deadline counts from the request's opening, so that it also covers
// the work before the send (taking in the stored cookies among it).
void Transfer::StartDeadline() {
    if (!settings_.deadline) {
        return;
    }
    const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - opened_);
    // 0 would mean no limit to libcurl. Waits in Step end at libcurl's
    // timers, so the deadline is kept also while nothing arrives.
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, std::max(1L, static_cast<long>((*settings_.deadline - spent).count())));
}

void Transfer::ConfigureBody() {
    const std::string& verb = settings_.verb;
    const bool head = verb == "HEAD";
    const bool hasBody = !upload_.empty() || verb == "POST";
    // libcurl sends no body with its own HEAD; a HEAD that carries one is sent
    // as a custom verb and ends with its final headers (see HeaderLine).
    curl_easy_setopt(easy_, CURLOPT_NOBODY, head && !hasBody ? 1L : 0L);
    if (hasBody) {
        static const char nothing = 0;
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload_.size()));
        curl_easy_setopt(easy_, CURLOPT_POSTFIELDS,
                         upload_.empty() ? &nothing : reinterpret_cast<const char*>(upload_.data()));
    } else if (!head) {
        curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
    }
    const bool standard = verb == "POST" || ((verb == "GET" || head) && !hasBody);
    if (!standard) {
        curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }
}

void Transfer::ConfigureCookies() {
    cookiesOn_ = (settings_.flags & INTERNET_FLAG_NO_COOKIES) == 0;
    if (!cookiesOn_) {
        return;
    }
    curl_easy_setopt(easy_, CURLOPT_COOKIEFILE, "");
    TakeInCookiesFor(settings_.host);
    // Each request after a redirect takes in those of its own host.
    curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &Transfer::OnRequest);
    curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
}

// Only the cookies of the request's host and the domains above it: libcurl
// takes in each one at a cost that grows with those it holds already. A
// domain's cookies are taken in once; libcurl keeps them, and what the
// transfer's responses change of them, for its later requests.
void Transfer::TakeInCookiesFor(std::string_view host) {
    const CookieLines lines = StoredCookiesFor(host, cookieDomainsTaken_);
    for (const auto& line : lines) {
        curl_easy_setopt(easy_, CURLOPT_COOKIELIST, line.c_str());
    }
    cookiesBefore_.insert(cookiesBefore_.end(), lines.begin(), lines.end());
    cookiesTakenIn += lines.size();
}

// Called by libcurl before each request of the exchange is sent, once its
// connection is there; the address is the request's own, a redirect's target
// after a redirect.
int Transfer::OnRequest(void* self, char*, char*, int, int) {
    auto& transfer = *static_cast<Transfer*>(self);
    char* url = nullptr;
    curl_easy_getinfo(transfer.easy_, CURLINFO_EFFECTIVE_URL, &url);
    CURLU* parts = curl_url();
    char* host = nullptr;
    if (parts != nullptr && url != nullptr && curl_url_set(parts, CURLUPART_URL, url, 0) == CURLUE_OK &&
        curl_url_get(parts, CURLUPART_HOST, &host, 0) == CURLUE_OK) {
        transfer.TakeInCookiesFor(host);
    }
    curl_free(host);
    curl_url_cleanup(parts);
    return CURL_PREREQFUNC_OK;
}

std::size_t Transfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    // Bytes after the exchange has ended (those that follow the final
    // headers of a HEAD in the same packet) never reach a reader.
    if (transfer.aborted_ || transfer.done_) {
        return 0;
    }
    const std::size_t bytes = size * count;
    if (transfer.receiver_ != nullptr) {
        return transfer.HandToReceiver({reinterpret_cast<const std::uint8_t*>(data), bytes}) ? bytes : 0;
    }
    const std::size_t room = transfer.readTarget_.size() - transfer.readTargetFilled_;
    // What does not fit the buffer of the read in progress stays with libcurl
    // until the next read, which takes it straight into its own buffer. Only
    // a piece larger than a whole, empty buffer is held here.
    if (transfer.Pending() || (bytes > room && transfer.readTargetFilled_ > 0)) {
        transfer.paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    const auto* first = reinterpret_cast<const std::uint8_t*>(data);
    const std::size_t direct = std::min(bytes, room);
    if (direct > 0) {
        std::memcpy(transfer.readTarget_.data() + transfer.readTargetFilled_, first, direct);
        transfer.readTargetFilled_ += direct;
    }
    transfer.pending_.insert(transfer.pending_.end(), first + direct, first + bytes);
    return bytes;
}

std::size_t Transfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    const std::size_t bytes = size * count;
    std::string_view line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.remove_suffix(1);
    }
    // Returning less than the line ends the exchange as a broken transfer.
    return static_cast<Transfer*>(self)->HeaderLine(line) ? bytes : 0;
}

// False when the line makes the response one that cannot be trusted.
bool Transfer::HeaderLine(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        responseHeaders_.clear();
        locationSeen_ = false;
        announcedLength_.reset();
        finalHeaders_ = false;
    } else if (finalHeaders_) {
        return true;  // trailers after the body
    }
    // libcurl ends a line at LF only; a CR inside the line becomes a space, so
    // the text's lines are those libcurl read, whoever splits it.
    const std::size_t start = responseHeaders_.size();
    responseHeaders_.append(line);
    std::replace(responseHeaders_.begin() + static_cast<std::ptrdiff_t>(start), responseHeaders_.end(), '\r', ' ');
    responseHeaders_.append("\r\n");
    if (StartsWithNoCase(line, "Location:")) {
        locationSeen_ = true;
    }
    if (StartsWithNoCase(line, "Content-Length:")) {
        // A response that gives two different lengths has no length to read
        // its body by (RFC 9112, 6.3); the same length twice is one length.
        std::string length = LengthValue(line);
        if (announcedLength_ && *announcedLength_ != length) {
            return false;
        }
        announcedLength_ = std::move(length);
    }
    if (cookiesOn_ && StartsWithNoCase(line, SetCookieName)) {
        cookieNamesSet_.push_back(SetCookieNameOf(line.substr(SetCookieName.size())));
    }
    if (!line.empty()) {
        return true;
    }
    lastHeaderBlock_ = responseHeaders_;
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    const bool following = (settings_.flags & INTERNET_FLAG_NO_AUTO_REDIRECT) == 0;
    const bool redirected = following && locationSeen_ && status >= 300 && status < 400;
    finalHeaders_ = status >= 200 && !redirected;
    if (finalHeaders_ && settings_.verb == "HEAD") {
        Finish(CURLE_OK);  // the answer to HEAD has no body, whatever it announces
    }
    return true;
}

void Transfer::Step() {
    if (aborted_) {
        Finish(CURLE_ABORTED_BY_CALLBACK);
        return;
    }
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        Finish(CURLE_RECV_ERROR);
        return;
    }
    int left = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg == CURLMSG_DONE) {
            Finish(message->data.result);
        }
    }
    if (!done_ && !Pending() && readTargetFilled_ == 0) {
        curl_multi_poll(multi_, nullptr, 0, PollMilliseconds, nullptr);
    }
}

void Transfer::Resume() {
    if (!paused_ || done_) {
        return;
    }
    paused_ = false;
    // Hands what libcurl held back to OnBody at once.
    const CURLcode resumed = curl_easy_pause(easy_, CURLPAUSE_CONT);
    if (resumed != CURLE_OK) {
        Finish(resumed);
    }
}

// A piece for the receiver of a streamed read. One that says no, or throws,
// ends the exchange there.
bool Transfer::HandToReceiver(std::span<const std::uint8_t> piece) {
    if (piece.empty()) {
        return true;
    }
    bool taken = false;
    try {
        taken = (*receiver_)(piece);
    } catch (...) {
        receiverFailure_ = std::current_exception();
    }
    if (!taken) {
        Finish(CURLE_WRITE_ERROR);
    }
    return taken;
}

void Transfer::Finish(CURLcode result) {
    if (done_) {
        return;
    }
    done_ = true;
    result_ = result;
    SaveCookies();
}

void Transfer::SaveCookies() {
    if (!cookiesOn_ || cookiesSaved_) {
        return;
    }
    cookiesSaved_ = true;
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(easy_, CURLINFO_COOKIELIST, &list) != CURLE_OK) {
        return;
    }
    CookieLines after;
    for (const curl_slist* item = list; item != nullptr; item = item->next) {
        after.emplace_back(item->data);
    }
    curl_slist_free_all(list);
    StoreCookieChanges(cookiesBefore_, after, cookieNamesSet_);
}

bool Transfer::Read(std::span<std::uint8_t> buffer, std::uint32_t& bytesRead) {
    const std::lock_guard lock(mutex_);
    bytesRead = 0;
    if (!sent_) {
        return false;
    }
    if (!Pending()) {
        readTarget_ = buffer;
        Resume();
        // Waits for the first bytes, then takes on whatever more is already
        // there, until the buffer is full.
        while (!Pending() && !done_ && readTargetFilled_ < readTarget_.size()) {
            const std::size_t before = readTargetFilled_;
            Step();
            if (before > 0 && readTargetFilled_ == before) {
                break;
            }
        }
        bytesRead = static_cast<std::uint32_t>(readTargetFilled_);
        readTarget_ = {};
        readTargetFilled_ = 0;
    }
    if (aborted_) {
        Finish(CURLE_ABORTED_BY_CALLBACK);
        bytesRead = 0;
        return false;
    }
    if (bytesRead > 0) {
        return true;
    }
    if (!Pending()) {
        return result_ == CURLE_OK;
    }
    const std::size_t count = std::min(buffer.size(), pending_.size() - pendingOffset_);
    std::memcpy(buffer.data(), pending_.data() + pendingOffset_, count);
    pendingOffset_ += count;
    if (!Pending()) {
        pending_.clear();
        pendingOffset_ = 0;
    }
    bytesRead = static_cast<std::uint32_t>(count);
    return true;
}

bool Transfer::ReadStreamed(const PieceReceiver& receiver) {
    const std::lock_guard lock(mutex_);
    if (!sent_) {
        return false;
    }
    receiver_ = &receiver;
    // Bytes that an earlier call took from libcurl go first; then libcurl
    // hands every piece to the receiver as it arrives.
    if (Pending()) {
        HandToReceiver(std::span(pending_).subspan(pendingOffset_));
        pending_.clear();
        pendingOffset_ = 0;
    }
    Resume();
    while (!done_) {
        Step();
    }
    receiver_ = nullptr;
    if (receiverFailure_) {
        std::rethrow_exception(std::exchange(receiverFailure_, nullptr));
    }
    return !aborted_ && result_ == CURLE_OK;
}

std::optional<std::string> Transfer::Query(std::uint32_t infoLevel) {
    const std::lock_guard lock(mutex_);
    if (lastHeaderBlock_.empty()) {
        return std::nullopt;
    }
    switch (infoLevel) {
    case HTTP_QUERY_RAW_HEADERS_CRLF:
        return lastHeaderBlock_;
    case HTTP_QUERY_STATUS_CODE: {
        long status = 0;
        curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
        return std::to_string(status);
    }
    case HTTP_QUERY_CONTENT_LENGTH: {
        curl_off_t length = -1;
        curl_easy_getinfo(easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        return length < 0 ? std::nullopt : std::optional(std::to_string(length));
    }
    default:
        return std::nullopt;
    }
}

void Transfer::Abort() {
    aborted_ = true;
    curl_multi_wakeup(multi_);
}

std::uint64_t CookiesTakenIn() {
    return cookiesTakenIn;
}

void AbortTransfersInFlight() {
    auto& registry = TheRegistry();
    const std::lock_guard lock(registry.mutex);
    for (Transfer* transfer : registry.live) {
        transfer->Abort();
    }
}

void RefuseTransfers() {
    {
        auto& registry = TheRegistry();
        const std::lock_guard lock(registry.mutex);
        registry.refusing = true;
    }
    AbortTransfersInFlight();
}

}  // namespace platform::net
