#include "platform/text/text_ops.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <string_view>

namespace platform::text {
namespace {

constexpr unsigned char kFullWidthLead = 0xA3;  // GBK row of the full-width ASCII forms
constexpr unsigned char kSpaceByte = 0xA1;      // A1 A1: the full-width space

unsigned char ByteAt(std::string_view text, std::size_t index) {
    return static_cast<unsigned char>(text[index]);
}

// The byte count of the character that begins at `index`: 2 for a GBK lead
// byte followed by another byte, else 1.
std::size_t CharLength(std::string_view text, std::size_t index) {
    return ByteAt(text, index) >= 0x80 && index + 1 < text.size() ? 2 : 1;
}

bool IsSpaceAt(std::string_view text, std::size_t index) {
    if (CharLength(text, index) == 1) {
        return text[index] == ' ';
    }
    return ByteAt(text, index) == kSpaceByte && ByteAt(text, index + 1) == kSpaceByte;
}

char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Whether `sought` occurs in `text` at `index`. Case folding touches only
// single-byte characters of `sought`; both bytes of a double-byte character
// must be equal.
bool MatchesAt(std::string_view text, std::size_t index, std::string_view sought, bool caseInsensitive) {
    if (sought.size() > text.size() - index) {
        return false;
    }
    std::string_view candidate = text.substr(index, sought.size());
    if (!caseInsensitive) {
        return candidate == sought;
    }
    for (std::size_t j = 0; j < sought.size();) {
        std::size_t length = CharLength(sought, j);
        bool equal = length == 2 ? candidate.substr(j, 2) == sought.substr(j, 2)
                                 : FoldAscii(candidate[j]) == FoldAscii(sought[j]);
        if (!equal) {
            return false;
        }
        j += length;
    }
    return true;
}

// The 0-based index of the first occurrence of a non-empty `sought` at or
// after `from`, walking character by character; npos when there is none.
std::size_t FindFrom(std::string_view text, std::string_view sought, std::size_t from, bool caseInsensitive) {
    for (std::size_t i = from; i < text.size(); i += CharLength(text, i)) {
        if (MatchesAt(text, i, sought, caseInsensitive)) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::size_t ClampCount(int count, std::size_t size) {
    return count < 1 ? 0 : std::min(static_cast<std::size_t>(count), size);
}

// Step one of reading a number: full-width forms become their ASCII
// characters and the full-width space a space. Reading stops at the first
// double-byte character that is neither, since nothing behind it can count.
std::string NumberCharacters(std::string_view text) {
    std::string ascii;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        unsigned char first = ByteAt(text, i);
        if (first < 0x80) {
            ascii += static_cast<char>(first);
            continue;
        }
        if (CharLength(text, i) == 1) {
            break;
        }
        unsigned char second = ByteAt(text, i + 1);
        if (first == kFullWidthLead && second >= 0xA1 && second <= 0xFE) {
            ascii += static_cast<char>(second - 0x80);
        } else if (first == kSpaceByte && second == kSpaceByte) {
            ascii += ' ';
        } else {
            break;
        }
    }
    return ascii;
}

// The characters of `ascii` behind its leading white space.
std::string_view SkipWhiteSpace(std::string_view ascii) {
    std::size_t first = ascii.find_first_not_of(" \t\n\v\f\r");
    return first == std::string_view::npos ? std::string_view() : ascii.substr(first);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::size_t CountDigits(std::string_view text, std::size_t from) {
    std::size_t end = from;
    while (end < text.size() && IsDigit(text[end])) {
        ++end;
    }
    return end - from;
}

// The leading decimal number of `text` (sign, digits, fraction, exponent
// with e, E, d or D) in the form strtod reads; empty when there is none.
std::string DecimalPrefix(std::string_view text) {
    std::size_t i = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::size_t integerDigits = CountDigits(text, i);
    i += integerDigits;
    std::size_t fractionDigits = 0;
    if (i < text.size() && text[i] == '.') {
        fractionDigits = CountDigits(text, i + 1);
        i += 1 + fractionDigits;
    }
    if (integerDigits + fractionDigits == 0) {
        return {};
    }
    std::string number(text.substr(0, i));
    if (i < text.size() && std::string_view("eEdD").find(text[i]) != std::string_view::npos) {
        std::size_t signLength = i + 1 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') ? 1 : 0;
        std::size_t exponentDigits = CountDigits(text, i + 1 + signLength);
        if (exponentDigits > 0) {
            number += 'e';
            number += text.substr(i + 1, signLength + exponentDigits);
        }
    }
    return number;
}

double ParseCDouble(const std::string& number) {
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    return strtod_l(number.c_str(), nullptr, cLocale);
}

}  // namespace

int TextLength(const Text& text) { return static_cast<int>(text.size()); }

Text TextLeft(const Text& text, int count) { return text.substr(0, ClampCount(count, text.size())); }

Text TextRight(const Text& text, int count) {
    return text.substr(text.size() - ClampCount(count, text.size()));
}

Text TextMiddle(const Text& text, int start, int count) {
    if (start < 1 || start > TextLength(text) || count < 1) {
        return {};
    }
    return text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
}

int FindText(const Text& text, const Text& sought, std::optional<int> start, bool caseInsensitive) {
    int from = std::max(start.value_or(1), 1);
    if (from > TextLength(text)) {
        return -1;
    }
    if (sought.empty()) {
        return 1;
    }
    std::size_t found = FindFrom(text, sought, static_cast<std::size_t>(from - 1), caseInsensitive);
    return found == std::string_view::npos ? -1 : static_cast<int>(found) + 1;
}

int FindTextReverse(const Text& text, const Text& sought, std::optional<int> end, bool caseInsensitive) {
    int limit = std::min(end.value_or(TextLength(text) + 1), TextLength(text) + 1);
    if (limit <= 1) {
        return -1;
    }
    if (sought.empty()) {
        return 1;
    }
    // An occurrence must end before position `limit`: it lies in the first
    // limit - 1 bytes.
    std::string_view range = std::string_view(text).substr(0, static_cast<std::size_t>(limit - 1));
    int last = -1;
    for (std::size_t i = 0; i < range.size(); i += CharLength(text, i)) {
        if (MatchesAt(range, i, sought, caseInsensitive)) {
            last = static_cast<int>(i) + 1;
        }
    }
    return last;
}

Text ReplaceText(const Text& text, const Text& find, std::optional<Text> replacement,
                 std::optional<int> start, std::optional<int> count, bool caseSensitive) {
    int from = std::max(start.value_or(1), 1);
    if (text.empty() || find.empty() || from > TextLength(text)) {
        return text;
    }
    long long remaining = count ? *count : std::numeric_limits<long long>::max();
    std::size_t i = static_cast<std::size_t>(from - 1);
    Text result = text.substr(0, i);
    while (i < text.size()) {
        if (remaining > 0 && MatchesAt(text, i, find, !caseSensitive)) {
            result += replacement.value_or(Text());
            i += find.size();
            --remaining;
        } else {
            std::size_t length = CharLength(text, i);
            result.append(text, i, length);
            i += length;
        }
    }
    return result;
}

TextArray SplitText(const Text& text, std::optional<Text> separator) {
    const Text sep = separator.value_or(",");
    TextArray items;
    if (text.empty()) {
        return items;
    }
    if (sep.empty()) {
        items.Append(text);
        return items;
    }
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (MatchesAt(text, i, sep, false)) {
            items.Append(text.substr(pieceStart, i - pieceStart));
            i += sep.size();
            pieceStart = i;
        } else {
            i += CharLength(text, i);
        }
    }
    if (pieceStart < text.size()) {
        items.Append(text.substr(pieceStart));
    }
    return items;
}

Text TrimSpaces(const Text& text) {
    std::size_t first = text.size();
    std::size_t last = 0;  // one past the last character that is not a space
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        if (!IsSpaceAt(text, i)) {
            first = std::min(first, i);
            last = i + CharLength(text, i);
        }
    }
    return first < last ? text.substr(first, last - first) : Text();
}

Text RemoveAllSpaces(const Text& text) {
    Text result;
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) {
        if (!IsSpaceAt(text, i)) {
            result.append(text, i, CharLength(text, i));
        }
    }
    return result;
}

Text ToLowerCase(const Text& text) {
    Text result = text;
    for (std::size_t i = 0; i < result.size(); i += CharLength(result, i)) {
        result[i] = FoldAscii(result[i]);
    }
    return result;
}

Text ToText(std::int64_t value) { return std::to_string(value); }

Text ToText(const ByteBuffer& bytes) {
    Text text(bytes.begin(), bytes.end());
    return text.substr(0, text.find('\0'));
}

Text ToText(const Text& text) { return text; }

std::int32_t ToInt32Wrapped(double value) {
    constexpr double kTwoTo63 = 9223372036854775808.0;
    double whole = std::trunc(value);
    if (!std::isfinite(whole) || whole >= kTwoTo63 || whole < -kTwoTo63) {
        return 0;
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(whole)));
}

std::int32_t ToInt(const Text& text) {
    std::string ascii = NumberCharacters(text);
    std::string_view rest = SkipWhiteSpace(ascii);
    bool negative = !rest.empty() && rest[0] == '-';
    if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
        rest.remove_prefix(1);
    }
    // The magnitude, exact up to 2^63; anything larger gives 0, as a value
    // beyond 64 bits does.
    constexpr std::uint64_t kLimit = std::uint64_t{1} << 63;
    std::uint64_t magnitude = 0;
    for (std::size_t i = 0; i < rest.size() && IsDigit(rest[i]); ++i) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(rest[i] - '0');
        if (magnitude > kLimit) {
            return 0;
        }
    }
    if (magnitude == kLimit && !negative) {
        return 0;
    }
    std::uint64_t twosComplement = negative ? 0 - magnitude : magnitude;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(twosComplement));
}

double ToNumber(const Text& text) {
    std::string ascii = NumberCharacters(text);
    std::string number = DecimalPrefix(SkipWhiteSpace(ascii));
    return number.empty() ? 0.0 : ParseCDouble(number);
}

ByteBuffer ToBytes(const Text& text) { return ByteBuffer(text.begin(), text.end()); }

int BytesLength(const ByteBuffer& bytes) { return static_cast<int>(bytes.size()); }

ByteBuffer BytesLeft(const ByteBuffer& bytes, int count) {
    return ByteBuffer(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(ClampCount(count, bytes.size())));
}

ByteBuffer BlankBytes(int count) { return ByteBuffer(static_cast<std::size_t>(std::max(count, 0)), 0); }

Text BlankText(int count) { return Text(static_cast<std::size_t>(std::max(count, 0)), ' '); }

Text CharFromCode(int code) {
    char byte = static_cast<char>(code & 0xFF);
    return byte == '\0' ? Text() : Text(1, byte);
}

}  // namespace platform::text
