// The runtime's text, byte and number operations.
//
// Positions are 1-based byte positions; a search that finds nothing gives -1.
// The double-byte aware operations read a byte of 0x80 or above as the first
// byte of a two-byte GBK character, so a match never starts on its second
// byte. Optional arguments are std::optional: a given 0 is not a left-out one.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/text/text.h"

namespace platform::text {

// --- Cutting -----------------------------------------------------------------

// The length in bytes.
int TextLength(const Text& text);
// The first / last `count` bytes; below 1 gives the empty text, beyond the
// length the whole text. Counts bytes, so it can cut a double-byte character.
Text TextLeft(const Text& text, int count);
Text TextRight(const Text& text, int count);
// `count` bytes from `start`; empty when start is below 1 or after the last
// byte, or count is below 1.
Text TextMiddle(const Text& text, int start, int count);

// --- Searching and replacing (double-byte aware) ------------------------------

// The position of the first occurrence of `sought` at or after `start` (left
// out or below 1 counts as 1; after the last byte finds nothing). The walk
// goes character by character from `start`. `caseInsensitive` folds the
// ASCII letters only. An empty `sought` gives 1 when the searched range holds
// a byte, else -1.
int FindText(const Text& text, const Text& sought, std::optional<int> start = std::nullopt,
             bool caseInsensitive = false);
// The last occurrence lying wholly before position `end` (the whole text when
// left out); -1 when there is none and for an end of 1 or less.
int FindTextReverse(const Text& text, const Text& sought, std::optional<int> end = std::nullopt,
                    bool caseInsensitive = false);
// A copy with the occurrences of `find` replaced left to right without
// overlap, from `start` (default 1), at most `count` times (default all). A
// left-out replacement removes. An empty text or find text gives a copy.
Text ReplaceText(const Text& text, const Text& find, std::optional<Text> replacement = std::nullopt,
                 std::optional<int> start = std::nullopt, std::optional<int> count = std::nullopt,
                 bool caseSensitive = true);
// The pieces between separators (default ","): an empty text gives no items,
// empty pieces before and between separators stay, a separator at the very
// end adds no empty item, an empty separator gives the whole text.
TextArray SplitText(const Text& text, std::optional<Text> separator = std::nullopt);

// --- Spaces and letter case --------------------------------------------------

// Spaces are the ASCII space and the full-width space A1 A1 only.
Text TrimSpaces(const Text& text);
Text RemoveAllSpaces(const Text& text);
// The ASCII letters A to Z only; double-byte characters stay as they are.
Text ToLowerCase(const Text& text);

// --- Conversions -------------------------------------------------------------

// An integer in decimal: a minus sign when negative, no leading zeros.
Text ToText(std::int64_t value);
// The bytes up to the first NUL byte, without code-page conversion.
Text ToText(const ByteBuffer& bytes);
Text ToText(const Text& text);

// A double stored as an integer: truncated toward zero to 64 bits, of which
// the low 32 bits are kept. Infinite, undefined and values beyond 64 bits
// give 0.
std::int32_t ToInt32Wrapped(double value);
// Full-width forms read as ASCII, leading white space skipped, an optional
// sign, then decimal digits up to the first other character; 0 when there
// are none. The value is stored by the rule of ToInt32Wrapped.
std::int32_t ToInt(const Text& text);
// The same first step, then a decimal number with fraction and exponent
// (e, E, d or D) as a double; 0 when there is none, infinite when too large.
double ToNumber(const Text& text);

// --- Bytes -------------------------------------------------------------------

// The text's bytes without a terminating NUL.
ByteBuffer ToBytes(const Text& text);
int BytesLength(const ByteBuffer& bytes);
// The first `count` bytes (the whole buffer when it is shorter).
ByteBuffer BytesLeft(const ByteBuffer& bytes, int count);
// `count` zero bytes / ASCII spaces.
ByteBuffer BlankBytes(int count);
Text BlankText(int count);
// One byte (the low 8 bits of `code`); a code of 0 gives the empty text.
Text CharFromCode(int code);

}  // namespace platform::text
