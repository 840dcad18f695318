// The text between two markers.
#pragma once

#include <cstdint>

#include "platform/text/text.h"

namespace web {

using platform::text::Text;

// Stands for a double quote inside a marker: "#引号".
inline const Text QuotePlaceholder = "#\xD2\xFD\xBA\xC5";

// The text behind the first occurrence of `startMarker` (searched from
// `startPosition`; 0 and below mean the first byte) and before the next
// occurrence of `endMarker` behind it; empty when either marker is missing.
// QuotePlaceholder in a marker matches a double quote.
Text TextBetween(const Text& text, const Text& startMarker, const Text& endMarker,
                 std::int32_t startPosition = 0, bool caseInsensitive = false);

}  // namespace web
