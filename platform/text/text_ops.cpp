#include "platform/text/text_ops.h"

#include <locale.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

bool IsAsciiLetter(char c) { return FoldAscii(c) >= 'a' && FoldAscii(c) <= 'z'; }

bool IsHighByte(const char* byte) { return static_cast<unsigned char>(*byte) >= 0x80; }

// Where a walk through a text, character by character from `origin`, lands.
// Such a walk steps over a byte of 0x80 or above together with the byte
// behind it, and over any other byte alone; so behind any byte below 0x80
// (at or after origin) it lands on the next byte, and inside a run of high
// bytes it lands on every second one. Whether it lands on a position is
// therefore read from the run of high bytes just before it, not from a walk
// from the origin. The run last read is kept, so that questions that move
// one way through the text read each byte at most once.
class CharacterStarts {
public:
    CharacterStarts(std::string_view text, std::size_t origin)
        : text_(text.data()), origin_(origin), runStart_(origin), runEnd_(origin) {}

    // Whether the walk lands on `index`, at or after the origin and before
    // the text's end.
    bool At(std::size_t index) {
        if (index < runStart_) {
            runStart_ = RunStartBefore(index, origin_);
            runEnd_ = index;
        } else if (index > runEnd_) {
            // Every byte in [runStart_, runEnd_) is high: read back to there.
            std::size_t start = RunStartBefore(index, runEnd_);
            if (start > runEnd_) {
                runStart_ = start;
            }
            runEnd_ = index;
        }
        return (index - runStart_) % 2 == 0;
    }

private:
    // The start of the run of high bytes that ends at `index`, reading back no
    // further than `floor`.
    std::size_t RunStartBefore(std::size_t index, std::size_t floor) const {
        while (index > floor && IsHighByte(text_ + index - 1)) {
            --index;
        }
        return index;
    }

    const char* text_;
    std::size_t origin_;
    // The walk lands on runStart_; the bytes in [runStart_, runEnd_) are high.
    std::size_t runStart_;
    std::size_t runEnd_;
};

// Sixteen bytes at a time, in one register where the processor has them.
typedef unsigned char Bytes16 __attribute__((vector_size(16)));

Bytes16 LoadBytes16(const char* bytes) {
    Bytes16 loaded;
    std::memcpy(&loaded, bytes, sizeof loaded);
    return loaded;
}

bool AnySet(Bytes16 lanes) {
    std::uint64_t halves[2];
    std::memcpy(halves, &lanes, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

// Finds the byte sequences that match a sought text, forward or backward,
// without regard to where characters begin. With case folding the ASCII
// letters of the sought text's single-byte characters match in either case;
// the bytes of its double-byte characters must be equal.
//
// Forward it looks with memchr for the sought text's first byte that is no
// folded letter, as long as that byte is rare in the text. Where it is
// common (as "<" is in a page), and where every byte is a folded letter, it
// tries sixteen positions at a time: those where both the first and the last
// byte of the sought text fit.
class Searcher {
public:
    Searcher(std::string_view sought, bool caseInsensitive)
        : sought_(sought), folded_(sought), caseBits_(sought.size(), 0) {
        for (std::size_t j = 0; caseInsensitive && j < sought.size(); j += CharLength(sought, j)) {
            if (IsAsciiLetter(sought[j])) {
                folded_[j] = FoldAscii(sought[j]);
                caseBits_[j] = 0x20;  // 'A' | 0x20 == 'a'; no other byte ORs to a lower-case letter
                folds_ = true;
            }
        }
        anchor_ = caseBits_.find('\0');
    }

    // The first index at or after `from` where the sought text occurs and
    // `take` agrees; npos when there is none.
    template <typename Take>
    std::size_t Next(std::string_view text, std::size_t from, const Take& take) const {
        const std::size_t size = sought_.size();
        if (size > text.size() || from > text.size() - size) {
            return std::string_view::npos;
        }
        const char* data = text.data();
        const std::size_t last = text.size() - size;  // the last index an occurrence can begin at
        std::size_t misses = 0;
        for (std::size_t at = from; at <= last; ++at) {
            if (anchor_ == std::string_view::npos || (misses >= kRareMisses && at - from < misses * kRareDistance)) {
                return NextByPairs(data, at, last, take);
            }
            const void* anchor = std::memchr(data + at + anchor_, sought_[anchor_], last - at + 1);
            if (anchor == nullptr) {
                return std::string_view::npos;
            }
            at = static_cast<std::size_t>(static_cast<const char*>(anchor) - data) - anchor_;
            if (MatchesAt(data + at) && take(at)) {
                return at;
            }
            ++misses;
        }
        return std::string_view::npos;
    }

    // The last index where the sought text occurs wholly within `text` and
    // `take` agrees; npos when there is none.
    template <typename Take>
    std::size_t Previous(std::string_view text, const Take& take) const {
        if (sought_.size() > text.size()) {
            return std::string_view::npos;
        }
        const char* data = text.data();
        std::size_t end = text.size() - sought_.size() + 1;  // candidates lie before end
        for (; end >= 16; end -= 16) {
            const Bytes16 fits = PairsFit(data + end - 16);
            if (AnySet(fits)) {
                for (std::size_t k = 16; k-- > 0;) {
                    if (fits[k] != 0 && MatchesAt(data + end - 16 + k) && take(end - 16 + k)) {
                        return end - 16 + k;
                    }
                }
            }
        }
        while (end-- > 0) {
            if (MatchesAt(data + end) && take(end)) {
                return end;
            }
        }
        return std::string_view::npos;
    }

private:
    // The anchor byte counts as rare until kRareMisses candidates that gave
    // no result lie less than kRareDistance bytes apart on average.
    static constexpr std::size_t kRareMisses = 16;
    static constexpr std::size_t kRareDistance = 256;

    // Per lane k: whether the first and the last byte of the sought text fit
    // the text at candidate + k.
    Bytes16 PairsFit(const char* candidate) const {
        const std::size_t final = sought_.size() - 1;
        const Bytes16 first = (LoadBytes16(candidate) | static_cast<unsigned char>(caseBits_[0])) ==
                              static_cast<unsigned char>(folded_[0]);
        const Bytes16 second = (LoadBytes16(candidate + final) | static_cast<unsigned char>(caseBits_[final])) ==
                               static_cast<unsigned char>(folded_[final]);
        return first & second;
    }

    template <typename Take>
    std::size_t NextByPairs(const char* data, std::size_t at, std::size_t last, const Take& take) const {
        for (; at <= last && last - at >= 15; at += 16) {
            const Bytes16 fits = PairsFit(data + at);
            if (AnySet(fits)) {
                for (std::size_t k = 0; k < 16; ++k) {
                    if (fits[k] != 0 && MatchesAt(data + at + k) && take(at + k)) {
                        return at + k;
                    }
                }
            }
        }
        for (; at <= last; ++at) {
            if (MatchesAt(data + at) && take(at)) {
                return at;
            }
        }
        return std::string_view::npos;
    }

    bool MatchesAt(const char* candidate) const {
        if (!folds_) {
            return std::memcmp(candidate, sought_.data(), sought_.size()) == 0;
        }
        for (std::size_t j = 0; j < sought_.size(); ++j) {
            if ((candidate[j] | caseBits_[j]) != folded_[j]) {
                return false;
            }
        }
        return true;
    }

    std::string_view sought_;
    // The sought text with its foldable letters in lower case, and per byte
    // the bits that a byte of the text is ORed with before comparing.
    std::string folded_;
    std::string caseBits_;
    bool folds_ = false;
    // The first position of the sought text that is no folded letter; npos
    // when there is none.
    std::size_t anchor_ = 0;
};

// The 0-based index of the first occurrence at or after `from`, walking
// character by character from `from`; npos when there is none.
std::size_t FindFrom(std::string_view text, const Searcher& searcher, std::size_t from) {
    CharacterStarts starts(text, from);
    return searcher.Next(text, from, [&](std::size_t at) { return starts.At(at); });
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
    Searcher searcher(sought, caseInsensitive);
    std::size_t found = FindFrom(text, searcher, static_cast<std::size_t>(from - 1));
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
    // limit - 1 bytes. The last one is the last that the walk from the first
    // byte lands on.
    std::string_view range = std::string_view(text).substr(0, static_cast<std::size_t>(limit - 1));
    Searcher searcher(sought, caseInsensitive);
    CharacterStarts starts(range, 0);
    std::size_t found = searcher.Previous(range, [&](std::size_t at) { return starts.At(at); });
    return found == std::string_view::npos ? -1 : static_cast<int>(found) + 1;
}

Text ReplaceText(const Text& text, const Text& find, std::optional<Text> replacement,
                 std::optional<int> start, std::optional<int> count, bool caseSensitive) {
    int from = std::max(start.value_or(1), 1);
    if (text.empty() || find.empty() || from > TextLength(text)) {
        return text;
    }
    // The walk goes on behind each replaced occurrence.
    long long remaining = count ? *count : std::numeric_limits<long long>::max();
    std::size_t i = static_cast<std::size_t>(from - 1);
    Text result = text.substr(0, i);
    Searcher searcher(find, !caseSensitive);
    for (; remaining > 0; --remaining) {
        std::size_t found = FindFrom(text, searcher, i);
        if (found == std::string_view::npos) {
            break;
        }
        result.append(text, i, found - i);
        result += replacement.value_or(Text());
        i = found + find.size();
    }
    result.append(text, i);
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
    // The walk goes on behind each separator.
    Searcher searcher(sep, false);
    std::size_t pieceStart = 0;
    for (std::size_t found; (found = FindFrom(text, searcher, pieceStart)) != std::string_view::npos;) {
        items.Append(text.substr(pieceStart, found - pieceStart));
        pieceStart = found + sep.size();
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
    if (bytes.empty()) {
        return {};
    }
    const auto* data = reinterpret_cast<const char*>(bytes.data());
    const auto* nul = static_cast<const char*>(std::memchr(data, 0, bytes.size()));
    return Text(data, nul == nullptr ? bytes.size() : static_cast<std::size_t>(nul - data));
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
        std::uint64_t digit = static_cast<std::uint64_t>(rest[i] - '0');
        // Checked before the step, so that the sum cannot wrap past 2^64.
        if (magnitude > (kLimit - digit) / 10) {
            return 0;
        }
        magnitude = magnitude * 10 + digit;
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
