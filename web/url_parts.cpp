#include "web/url_parts.h"

#include "platform/text/text_ops.h"
#include "web/text_between.h"

namespace web {

using namespace platform::text;

namespace {

const Text kHttp = "http://";
const Text kHttps = "https://";
const Text kSlash = "/";
const Text kDot = ".";

// The scheme of a lower-cased address and the position behind it, where the
// host begins. "http://" counts as the scheme only where no "/", "?" or "#"
// comes before it: further on it belongs to the path, the query or the
// fragment, and the address has no scheme of its own (its host begins at 1).
struct Scheme {
    bool present = false;
    Text marker = kHttp;
    int hostStart = 1;
};

Scheme FindScheme(const Text& lowered) {
    if (TextLeft(lowered, TextLength(kHttps)) == kHttps) {
        return {true, kHttps, TextLength(kHttps) + 1};
    }
    const int http = FindText(lowered, kHttp);
    if (http == -1 || FindText(lowered, kSlash) != http + TextLength("http:")) {
        return {};
    }
    for (const char* opener : {"?", "#"}) {
        const int at = FindText(lowered, opener);
        if (at != -1 && at < http) {
            return {};
        }
    }
    return {true, kHttp, http + TextLength(kHttp)};
}

Text CutPort(const Text& host, bool keepPort) {
    int colon = FindText(host, ":");
    return keepPort || colon == -1 ? host : TextLeft(host, colon - 1);
}

Text HostByScheme(const Text& url, bool rootDomainOnly) {
    Text t = ToLowerCase(url);
    if (TextRight(t, 1) != kSlash) {
        t += kSlash;
    }
    const Scheme scheme = FindScheme(t);
    if (!scheme.present) {
        t = kHttp + t;
    }
    t = TextBetween(t, scheme.marker, kSlash);
    if (rootDomainOnly) {
        const TextArray labels = SplitText(t, kDot);
        if (labels.Count() > 1) {
            t = labels[labels.Count() - 1] + kDot + labels[labels.Count()];
        }
    }
    return t;
}

// The last labelCount + 1 labels (rootDomainOnly) or labelCount + 2 labels.
Text HostByLabelCount(const Text& url, bool rootDomainOnly, std::int32_t labelCount) {
    Text t = ReplaceText(ReplaceText(ToLowerCase(url), kHttp), kHttps);
    int slash = FindText(t, kSlash);
    if (slash != -1) {
        t = TextLeft(t, slash - 1);
    }
    const int length = TextLength(t);
    int b = length;
    for (std::int32_t step = 0; step < labelCount && b != -1; ++step) {
        b = FindTextReverse(t, kDot, b);
    }
    int q = FindTextReverse(t, kDot, b);
    if (rootDomainOnly) {
        return TextRight(t, length - q);
    }
    int r = q == -1 ? -1 : FindTextReverse(t, kDot, q);
    return r == -1 ? t : TextRight(t, length - r);
}

}  // namespace

Text UrlHost(const Text& url, bool rootDomainOnly, bool keepPort, std::optional<std::int32_t> labelCount) {
    Text host = labelCount ? HostByLabelCount(url, rootDomainOnly, *labelCount) : HostByScheme(url, rootDomainOnly);
    return CutPort(host, keepPort);
}

bool IsSecureAddress(const Text& url) { return ToLowerCase(TextLeft(url, 5)) == "https"; }

std::int32_t UrlPort(const Text& url) {
    const Text host = UrlHost(url, false, true);
    int colon = FindTextReverse(host, ":");
    if (colon == -1) {
        return IsSecureAddress(url) ? 443 : 80;
    }
    return ToInt(TextRight(host, TextLength(host) - colon));
}

Text UrlPath(const Text& url) {
    int slash = FindText(url, kSlash, FindScheme(ToLowerCase(url)).hostStart, true);
    return slash == -1 ? kSlash : TextRight(url, TextLength(url) - slash + 1);
}

}  // namespace web
