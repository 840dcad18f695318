#include "web/http_request.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <span>

#include "platform/net/internet.h"
#include "platform/text/text_ops.h"
#include "web/cookie_list.h"
#include "web/text_between.h"
#include "web/url_parts.h"

namespace web {
namespace {

namespace net = platform::net;
using platform::text::BlankText;
using platform::text::FindText;
using platform::text::ReplaceText;
using platform::text::TextLeft;
using platform::text::TextLength;
using platform::text::ToBytes;
using platform::text::TrimSpaces;

const Text LineEnd = "\r\n";
const Text UserAgentName = "User-Agent:";
const Text SetCookieName = "Set-Cookie";
const Text SetCookieLineStart = "Set-Cookie:";
const Text ProxyPrefix = "http=";
const Text ProtocolVersion = "HTTP/1.1";

// A byte-wise search anywhere in the text, exact case.
bool Contains(const Text& text, const Text& sought) { return text.find(sought) != Text::npos; }

// Whether the text holds a CR or LF that is not part of a "\r\n" line end.
bool HasStrayLineEnd(const Text& text) {
    for (auto i = text.find_first_of("\r\n"); i != Text::npos; i = text.find_first_of("\r\n", i + 2)) {
        if (text.compare(i, 2, LineEnd) != 0) {
            return true;
        }
    }
    return false;
}

Text Verb(HttpMethod method) {
    switch (method) {
    case HttpMethod::Post:
        return "POST";
    case HttpMethod::Head:
        return "HEAD";
    default:
        return "GET";
    }
}

// Taken from the caller's header text as it came in.
Text ChooseUserAgent(const Text& headers) {
    if (FindText(headers, UserAgentName, std::nullopt, true) == -1) {
        return DefaultUserAgent;
    }
    const Text agent = TrimSpaces(TextBetween(headers, UserAgentName, LineEnd));
    return agent.empty() ? HeaderLineValue(headers) : agent;
}

net::InternetHandle OpenSession(const Text& agent, bool secure, const Text& proxy) {
    const std::optional<Text> sessionAgent = agent.empty() ? std::nullopt : std::optional(agent);
    if (proxy.empty()) {
        return net::InternetOpen(sessionAgent, net::INTERNET_OPEN_TYPE_DIRECT, std::nullopt, std::nullopt);
    }
    return net::InternetOpen(sessionAgent, net::INTERNET_OPEN_TYPE_PROXY, secure ? proxy : ProxyPrefix + proxy,
                             Text());
}

std::uint32_t RequestFlags(bool cookiesGiven, bool noRedirect, bool secure) {
    std::uint32_t flags = net::INTERNET_FLAG_RELOAD | net::INTERNET_FLAG_NEED_FILE;
    if (cookiesGiven) {
        flags |= net::INTERNET_FLAG_NO_COOKIES;
    }
    if (noRedirect) {
        flags |= net::INTERNET_FLAG_NO_AUTO_REDIRECT;
    }
    return flags | (secure ? net::INTERNET_FLAG_SECURE : net::INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS);
}

// Completes the caller's header lines in place with the default lines.
void CompleteHeaderBlock(Text& headers, const Text& url, const std::optional<Text>& cookies) {
    if (headers.empty()) {
        headers = "Accept: */*";
    } else if (!Contains(headers, "Accept:")) {
        headers += "\r\nAccept: */*";
    }
    if (!Contains(headers, "Referer:")) {
        headers += "\r\nReferer: " + url;
    }
    if (!Contains(headers, "Accept-Language:")) {
        headers += "\r\nAccept-Language: zh-cn";
    }
    if (!Contains(headers, "Content-Type:")) {
        headers += "\r\nContent-Type: application/x-www-form-urlencoded";
    }
    if (cookies && !cookies->empty()) {
        headers += "\r\nCookie: " + *cookies;
    }
}

void SendRequest(net::InternetHandle request, HttpRequestArgs& args, HttpMethod method) {
    if (method == HttpMethod::Get) {
        net::HttpSendRequest(request, args.headers, {});
        return;
    }
    if (args.postBytes.empty()) {
        args.postBytes = ToBytes(args.postText);
    }
    net::HttpSendRequest(request, args.headers, args.postBytes);
}

// Reads to the end of the body, a failed read, or `maxBytes` bytes; reads
// never reach past `maxBytes`, and the rest of a longer body stays unread.
ByteBuffer ReadBody(net::InternetHandle request, std::size_t maxBytes) {
    ByteBuffer body;
    std::array<std::uint8_t, ReadChunkSize> buffer{};
    std::uint32_t count = 0;
    while (body.size() < maxBytes) {
        net::InternetReadFile(request, std::span(buffer).first(std::min(buffer.size(), maxBytes - body.size())),
                              count);
        if (count == 0) {
            break;
        }
        body.insert(body.end(), buffer.begin(), buffer.begin() + count);
    }
    return body;
}

// The raw response headers, with every letter case of "Set-Cookie" unified;
// 5000 spaces when they cannot be had or do not fit.
Text ResponseHeaders(net::InternetHandle request) {
    Text headers = BlankText(ResponseHeaderBufferSize);
    std::uint32_t length = 0;
    if (net::HttpQueryInfo(request, net::HTTP_QUERY_RAW_HEADERS_CRLF, headers, length)) {
        headers.resize(length);
    }
    return ReplaceText(headers, SetCookieName, SetCookieName, std::nullopt, std::nullopt, false);
}

Text CookieOfLine(const Text& line) {
    if (Contains(line, ";")) {
        return TrimSpaces(TextBetween(line, SetCookieLineStart, ";"));
    }
    return TrimSpaces(ReplaceText(line, SetCookieLineStart, std::nullopt, std::nullopt, std::nullopt, false));
}

// Whether the text holds a byte that would end or cut short the Cookie line
// that the list goes back out in: a CR, an LF or a NUL.
bool BreaksHeaderLine(const Text& text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != Text::npos; }

// An item that would break a header line is left out: the list goes back out
// in a Cookie line. Tabs and other control bytes stay, as the server sent them.
Text CookiesOfResponse(const Text& responseHeaders) {
    Text cookies;
    for (const std::string_view view : net::HeaderLines(responseHeaders)) {
        const Text line(view);
        if (!Contains(line, SetCookieName)) {
            continue;
        }
        const Text item = CookieOfLine(line);
        if (!BreaksHeaderLine(item)) {
            cookies += item + "; ";
        }
    }
    return TextLeft(cookies, TextLength(cookies) - 2);
}

// Closes the handles in the order given, skipping those not opened.
void CloseHandles(std::initializer_list<net::InternetHandle> handles) {
    for (const auto handle : handles) {
        if (handle != 0) {
            net::InternetCloseHandle(handle);
        }
    }
}

HttpMethod NormalMethod(HttpMethod method) {
    const auto value = static_cast<std::int32_t>(method);
    return value == 1 || value == 2 ? method : HttpMethod::Get;
}

}  // namespace

ByteBuffer HttpRequest(HttpRequestArgs& args, const platform::net::HeldBodyLimits& limits) {
    const HttpMethod method = NormalMethod(args.method);
    const bool secure = IsSecureAddress(args.url);
    // An address with a line end or another control byte would leak into the
    // request line or the Referer line: such a request cannot be opened.
    if (net::HasControlByte(args.url)) {
        return {};
    }
    // Likewise a line end inside a cookie list or inside one of the caller's
    // "\r\n"-separated header lines would send part of it as a line of its own.
    if ((args.cookies && args.cookies->find_first_of("\r\n") != Text::npos) || HasStrayLineEnd(args.headers)) {
        return {};
    }
    const net::InternetHandle session = OpenSession(ChooseUserAgent(args.headers), secure, args.proxy);
    if (session == 0) {
        return {};
    }
    const net::InternetHandle connection = net::InternetConnect(session, UrlHost(args.url), UrlPort(args.url));
    const net::InternetHandle request =
        connection == 0 ? 0
                        : net::HttpOpenRequest(connection, Verb(method), UrlPath(args.url), ProtocolVersion,
                                               RequestFlags(args.cookies.has_value(), args.noRedirect, secure),
                                               limits.deadline);
    if (request == 0) {
        CloseHandles({connection, session});
        return {};
    }

    CompleteHeaderBlock(args.headers, args.url, args.cookies);
    SendRequest(request, args, method);
    ByteBuffer body = ReadBody(request, limits.maxBytes);
    args.returnedHeaders = ResponseHeaders(request);
    CloseHandles({request, connection, session});

    args.returnedCookies = CookiesOfResponse(args.returnedHeaders);
    if (args.cookies) {
        MergeCookies(*args.cookies, args.returnedCookies);
    }
    return body;
}

Text HeaderLineValue(const Text& text) {
    const auto colon = text.find(':');
    return colon == Text::npos ? Text() : TrimSpaces(text.substr(colon + 1));
}

}  // namespace web
