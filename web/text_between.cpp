#include "web/text_between.h"

#include "platform/text/text_ops.h"

namespace web {

using namespace platform::text;

namespace {

Text WithQuotes(const Text& marker) {
    return ReplaceText(marker, QuotePlaceholder, Text("\""));
}

}  // namespace

Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker, std::int32_t startPosition,
                 bool caseInsensitive) {
    const Text start = WithQuotes(startMarker);
    const Text end = WithQuotes(endMarker);
    int behindStart = FindText(text, start, startPosition, caseInsensitive);
    if (behindStart == -1) {
        return {};
    }
    behindStart += TextLength(start);
    int endPosition = FindText(text, end, behindStart, caseInsensitive);
    if (endPosition == -1) {
        return {};
    }
    return TextMiddle(text, behindStart, endPosition - behindStart);
}

}  // namespace web
