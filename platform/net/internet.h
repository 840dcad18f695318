// The internet session layer: sessions, connections and HTTP requests with
// the meaning the programs rely on, over libcurl.
//
// Handles form a tree: a session holds connections, a connection holds
// requests. Closing a handle closes everything under it; a closed handle is
// no longer valid. Every call is synchronous and may be made from any
// thread; a request handle closed from another thread ends a read in
// progress on it as a failed read.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/net/held_body_limits.h"
#include "platform/text/text.h"

namespace platform::net {

using platform::text::ByteBuffer;
using platform::text::Text;

// A small handle number; 0 is no handle.
using InternetHandle = std::intptr_t;

// Access types of a session.
inline constexpr std::uint32_t INTERNET_OPEN_TYPE_PRECONFIG = 0;  // the system's proxy settings
inline constexpr std::uint32_t INTERNET_OPEN_TYPE_DIRECT = 1;     // no proxy at all
inline constexpr std::uint32_t INTERNET_OPEN_TYPE_PROXY = 3;      // the session's proxy list

inline constexpr std::uint32_t INTERNET_SERVICE_HTTP = 3;

// Request flags.
inline constexpr std::uint32_t INTERNET_FLAG_RELOAD = 0x80000000;       // never from a cache
inline constexpr std::uint32_t INTERNET_FLAG_NEED_FILE = 0x00000010;    // no cache here: no effect
inline constexpr std::uint32_t INTERNET_FLAG_NO_COOKIES = 0x00080000;   // no automatic cookies
inline constexpr std::uint32_t INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr std::uint32_t INTERNET_FLAG_SECURE = 0x00800000;       // TLS
inline constexpr std::uint32_t INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP = 0x00008000;
inline constexpr std::uint32_t INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS = 0x00004000;

// Information levels of HttpQueryInfo, each answered as text.
inline constexpr std::uint32_t HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr std::uint32_t HTTP_QUERY_STATUS_CODE = 19;
inline constexpr std::uint32_t HTTP_QUERY_RAW_HEADERS_CRLF = 22;

// Opens a session. `agent` is the User-Agent of its requests (none, or one
// holding a control byte: no such line unless a request's headers carry one). With INTERNET_OPEN_TYPE_PROXY,
// `proxy` is a list of entries separated by spaces or ";", each
// "scheme=host:port" (for that scheme only) or "host:port" (for every
// scheme), and `proxyBypass` the hosts reached directly. Returns 0 on
// failure, and always once the program's shut-down has begun.
InternetHandle InternetOpen(const std::optional<Text>& agent, std::uint32_t accessType,
                            const std::optional<Text>& proxy,
                            const std::optional<Text>& proxyBypass);

// A connection to `host` at `port` under `session`. Nothing is sent yet.
// Returns 0 for an invalid session, service, host or port.
InternetHandle InternetConnect(InternetHandle session, const Text& host, int port,
                               std::uint32_t service = INTERNET_SERVICE_HTTP);

// A request on `connection`. `version` is "HTTP/1.0" or "HTTP/1.1" (empty
// counts as "HTTP/1.1"). A verb or path holding a control byte, or a verb
// holding a space, cannot be opened: the result is 0. Without a `deadline`
// the exchange fails only when it receives less than a byte a second for
// `stallTimeout`; with one, it also fails when it is not complete that long
// after its opening (the work of the send, taking in the stored cookies among
// it, counts too): a read then fails as on a broken transfer.
InternetHandle HttpOpenRequest(InternetHandle connection, const Text& verb, const Text& path,
                               const Text& version, std::uint32_t flags,
                               std::optional<std::chrono::milliseconds> deadline = std::nullopt,
                               std::chrono::seconds stallTimeout = StallTimeout);

// Sends the request with the header lines of `headers` (separated by line
// ends; empty lines are skipped) and `body`, and waits for the final
// response's headers. false when the exchange failed; reads then give 0.
bool HttpSendRequest(InternetHandle request, const Text& headers,
                     std::span<const std::uint8_t> body);

// The next bytes of the response body, at most buffer.size() of them, into
// `buffer`; `bytesRead` receives their count. At the end of the body:
// true with 0 bytes. On failure (an invalid handle, a request not sent, a
// broken or aborted transfer): false with 0 bytes.
bool InternetReadFile(InternetHandle request, std::span<std::uint8_t> buffer,
                      std::uint32_t& bytesRead);

// The rest of the response body, handed to `receiver` piece by piece as it
// arrives, on the calling thread, straight from the transfer's own buffer
// (never an empty piece). Returns when the body has ended: true at its end;
// false on failure, as InternetReadFile, and when `receiver` returned false,
// which ends the transfer there. An exception thrown by `receiver` ends the
// transfer and leaves this call. `receiver` may close the request, which
// ends the read as a failure, but not read or query it.
bool InternetReadFileStreamed(InternetHandle request,
                              const std::function<bool(std::span<const std::uint8_t>)>& receiver);

// Writes the answer to `infoLevel` as text with a terminating NUL into
// `buffer`. On success `length` receives the text's length. When there is no
// answer, or it does not fit (text and NUL), the buffer is left untouched
// and false returned; `length` then receives the room needed, or 0.
// HTTP_QUERY_RAW_HEADERS_CRLF gives the final response's status line and
// header lines, each ended by "\r\n", and an empty line after them.
bool HttpQueryInfo(InternetHandle request, std::uint32_t infoLevel, std::span<char> buffer,
                   std::uint32_t& length);

// Closes a handle and everything under it; false for an invalid handle.
bool InternetCloseHandle(InternetHandle handle);

// Whether `text` holds a control byte (below 0x20, or 0x7F), which never
// reaches a request line or a header line.
bool HasControlByte(std::string_view text);

// The lines of a block of header lines, each ended by "\r\n" (the last may
// lack it). Header lines are bytes: a "\r\n" ends a line whatever byte comes
// before it, and a lone CR or LF ends none.
std::vector<std::string_view> HeaderLines(std::string_view block);

// Ends every transfer in flight, on any thread, as a failed read.
void AbortAllTransfers();
// Makes the program's shut-down abort every transfer in flight and fail every
// later one at once. Called by the first InternetOpen; calling it again does
// nothing.
void InstallShutdownAbort();

}  // namespace platform::net
