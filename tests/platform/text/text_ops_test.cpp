#include "platform/text/text_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace platform::text {
namespace {

// GBK characters used below.
const Text kAh = "\xB0\xA1";          // 啊
const Text kWideSpace = "\xA1\xA1";   // the full-width space
const Text kWideOne = "\xA3\xB1";     // １
const Text kWideTwo = "\xA3\xB2";     // ２
const Text kWideMinus = "\xA3\xAD";   // －
const Text kWidePoint = "\xA3\xAE";   // ．
const Text kWideA = "\xA3\xC1";       // Ａ
const Text kTrailA = "\x81\x41";      // a character whose second byte is "A"

std::vector<Text> Items(const TextArray& array) { return {array.begin(), array.end()}; }

TEST(TextCutting, CountsBytesAndClampsRanges) {
    EXPECT_EQ(TextLength(kAh + "b"), 3);
    EXPECT_EQ(TextLeft("abc", 2), "ab");
    EXPECT_EQ(TextLeft("abc", 0), "");
    EXPECT_EQ(TextLeft("abc", -3), "");
    EXPECT_EQ(TextLeft("abc", 9), "abc");
    EXPECT_EQ(TextLeft(kAh, 1), "\xB0");  // cuts a double-byte character
    EXPECT_EQ(TextRight("abc", 2), "bc");
    EXPECT_EQ(TextRight("abc", 0), "");
    EXPECT_EQ(TextRight("abc", 9), "abc");
    EXPECT_EQ(TextMiddle("abcde", 2, 3), "bcd");
    EXPECT_EQ(TextMiddle("abcde", 4, 9), "de");
    EXPECT_EQ(TextMiddle("abcde", 0, 2), "");
    EXPECT_EQ(TextMiddle("abcde", 6, 1), "");
    EXPECT_EQ(TextMiddle("abcde", 2, 0), "");
}

// The searching operations as a plain walk, character by character, trying
// the sought text wherever a character begins: what the fast searches must
// reproduce exactly.
namespace walk {

std::size_t CharLength(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size() ? 2 : 1;
}

char Fold(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// Case folding applies to the single-byte characters of `sought` only.
bool MatchesAt(std::string_view text, std::size_t i, std::string_view sought, bool caseInsensitive) {
    if (sought.size() > text.size() - i) {
        return false;
    }
    for (std::size_t j = 0; j < sought.size();) {
        std::size_t length = CharLength(sought, j);
        for (std::size_t k = j; k < j + length; ++k) {
            bool fold = caseInsensitive && length == 1;
            if ((fold ? Fold(text[i + k]) : text[i + k]) != (fold ? Fold(sought[k]) : sought[k])) {
                return false;
            }
        }
        j += length;
    }
    return true;
}

std::size_t FindFrom(std::string_view text, std::string_view sought, std::size_t i, bool caseInsensitive) {
    for (; i < text.size(); i += CharLength(text, i)) {
        if (MatchesAt(text, i, sought, caseInsensitive)) {
            return i;
        }
    }
    return std::string_view::npos;
}

int Find(const Text& text, const Text& sought, std::optional<int> start, bool caseInsensitive) {
    int from = std::max(start.value_or(1), 1);
    if (from > static_cast<int>(text.size())) {
        return -1;
    }
    if (sought.empty()) {
        return 1;
    }
    std::size_t found = FindFrom(text, sought, static_cast<std::size_t>(from - 1), caseInsensitive);
    return found == std::string_view::npos ? -1 : static_cast<int>(found) + 1;
}

int FindReverse(const Text& text, const Text& sought, std::optional<int> end, bool caseInsensitive) {
    int limit = std::min(end.value_or(static_cast<int>(text.size()) + 1), static_cast<int>(text.size()) + 1);
    if (limit <= 1) {
        return -1;
    }
    if (sought.empty()) {
        return 1;
    }
    std::string_view range = std::string_view(text).substr(0, static_cast<std::size_t>(limit - 1));
    int last = -1;
    for (std::size_t i = 0; i < range.size(); i += CharLength(text, i)) {
        if (MatchesAt(range, i, sought, caseInsensitive)) {
            last = static_cast<int>(i) + 1;
        }
    }
    return last;
}

Text Replace(const Text& text, const Text& find, const std::optional<Text>& replacement, std::optional<int> start,
             std::optional<int> count, bool caseSensitive) {
    int from = std::max(start.value_or(1), 1);
    if (text.empty() || find.empty() || from > static_cast<int>(text.size())) {
        return text;
    }
    int remaining = count.value_or(std::numeric_limits<int>::max());
    std::size_t i = static_cast<std::size_t>(from - 1);
    Text result = text.substr(0, i);
    while (i < text.size()) {
        if (remaining > 0 && MatchesAt(text, i, find, !caseSensitive)) {
            result += replacement.value_or(Text());
            i += find.size();
            --remaining;
        } else {
            result.append(text, i, CharLength(text, i));
            i += CharLength(text, i);
        }
    }
    return result;
}

std::vector<Text> Split(const Text& text, const Text& separator) {
    std::vector<Text> items;
    if (text.empty()) {
        return items;
    }
    if (separator.empty()) {
        return {text};
    }
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (MatchesAt(text, i, separator, false)) {
            items.push_back(text.substr(pieceStart, i - pieceStart));
            i += separator.size();
            pieceStart = i;
        } else {
            i += CharLength(text, i);
        }
    }
    if (pieceStart < text.size()) {
        items.push_back(text.substr(pieceStart));
    }
    return items;
}

}  // namespace walk

// Random texts over a few bytes that make matches, misaligned matches and
// long runs of double-byte characters likely: letters in both cases, lead
// bytes, and bytes that are ASCII but occur as second bytes in GBK.
class RandomTexts {
public:
    explicit RandomTexts(unsigned seed) : engine_(seed) {}

    int Number(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine_); }

    Text Make(int maxLength) {
        static constexpr std::string_view kAlphabet = "aAbB\x81\xA1\xB0\xFE\x5C\x7C\x40";
        static constexpr std::string_view kHigh = kAlphabet.substr(4, 4);
        Text text(static_cast<std::size_t>(Number(0, maxLength)), ' ');
        // Some texts are mostly double-byte, as a page of Chinese text is.
        int highBias = Number(0, 2);
        for (char& c : text) {
            c = Number(0, 3) < highBias ? Pick(kHigh) : Pick(kAlphabet);
        }
        return text;
    }

    // Often a piece of `text`, so that it occurs there, else a random text.
    Text Sought(const Text& text) {
        if (!text.empty() && Number(0, 2) > 0) {
            auto at = static_cast<std::size_t>(Number(0, static_cast<int>(text.size()) - 1));
            return text.substr(at, static_cast<std::size_t>(Number(1, 4)));
        }
        return Make(4);
    }

    // A position around the text's bounds, or left out.
    std::optional<int> Position(const Text& text) {
        if (Number(0, 5) == 0) {
            return std::nullopt;
        }
        return Number(-2, static_cast<int>(text.size()) + 2);
    }

private:
    char Pick(std::string_view bytes) {
        return bytes[static_cast<std::size_t>(Number(0, static_cast<int>(bytes.size()) - 1))];
    }

    std::mt19937 engine_;
};

TEST(TextSearchAgainstWalk, RandomTextsGiveTheWalksResults) {
    for (unsigned seed = 1; seed <= 4000; ++seed) {
        RandomTexts random(seed);
        const Text text = random.Make(seed % 10 == 0 ? 300 : 24);
        const Text sought = random.Sought(text);
        const std::optional<int> position = random.Position(text);
        const bool caseFlag = random.Number(0, 1) == 1;
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        ASSERT_EQ(FindText(text, sought, position, caseFlag), walk::Find(text, sought, position, caseFlag));
        ASSERT_EQ(FindTextReverse(text, sought, position, caseFlag),
                  walk::FindReverse(text, sought, position, caseFlag));
        const std::optional<Text> replacement = random.Number(0, 3) == 0 ? std::nullopt : std::optional(Text("<>"));
        const std::optional<int> count = random.Number(0, 2) == 0 ? std::optional(random.Number(-1, 3)) : std::nullopt;
        ASSERT_EQ(ReplaceText(text, sought, replacement, position, count, caseFlag),
                  walk::Replace(text, sought, replacement, position, count, caseFlag));
        ASSERT_EQ(Items(SplitText(text, sought)), walk::Split(text, sought));
    }
}

struct FindCase {
    Text text;
    Text sought;
    std::optional<int> from;
    bool caseInsensitive;
    int forward;
};

TEST(FindText, FirstOccurrenceFromStart) {
    const FindCase cases[] = {
        {"abcabc", "bc", std::nullopt, false, 2},
        {"abcabc", "bc", 3, false, 5},
        {"abcabc", "bc", 0, false, 2},
        {"abcabc", "bc", -4, false, 2},
        {"abcabc", "bc", 7, false, -1},
        {"abc", "x", std::nullopt, false, -1},
        {"abc", "abcd", std::nullopt, false, -1},
        {"aXb", "x", std::nullopt, false, -1},
        {"aXb", "x", std::nullopt, true, 2},
        {"axb", "X", std::nullopt, true, 2},
        {kWideA, "\xA3\xE1", std::nullopt, true, -1},  // full-width letters are never folded
        {kTrailA, "\x81\x61", std::nullopt, true, -1},  // nor the second byte of a character
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", std::nullopt, false, -1},  // never from a second byte
        {"\xB0\xA1" "A", "A", std::nullopt, false, 3},
        {kTrailA, "A", std::nullopt, false, -1},
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", 2, false, 2},  // the walk begins where it is told
        {"abc", "", std::nullopt, false, 1},
        {"abc", "", 3, false, 1},
        {"abc", "", 4, false, -1},
        {"", "", std::nullopt, false, -1},
        {"", "a", std::nullopt, false, -1},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(FindText(c.text, c.sought, c.from, c.caseInsensitive), c.forward)
            << c.text << " / " << c.sought << " from " << c.from.value_or(-99);
    }
}

TEST(FindTextReverse, LastOccurrenceWhollyBeforeEnd) {
    const FindCase cases[] = {
        {"a.b.c", ".", std::nullopt, false, 4},
        {"a.b.c", ".", 4, false, 2},
        {"a.b.c", ".", 5, false, 4},
        {"a.b.c", ".", 2, false, -1},
        {"a.b.c", ".", 1, false, -1},
        {"a.b.c", ".", -1, false, -1},
        {"a.b.c", ".", 99, false, 4},
        {"abab", "ab", 4, false, 1},  // the second "ab" does not end before 4
        {"abab", "AB", std::nullopt, true, 3},
        {"abab", "AB", std::nullopt, false, -1},
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", std::nullopt, false, -1},
        {"a:" + kTrailA, "A", std::nullopt, false, -1},
        {"abc", "", std::nullopt, false, 1},
        {"", "", std::nullopt, false, -1},
    };
    for (const FindCase& c : cases) {
        EXPECT_EQ(FindTextReverse(c.text, c.sought, c.from, c.caseInsensitive), c.forward)
            << c.text << " / " << c.sought << " end " << c.from.value_or(-99);
    }
}

TEST(ReplaceText, ReplacesLeftToRightWithinStartAndCount) {
    struct Case {
        Text text, find;
        std::optional<Text> replacement;
        std::optional<int> start, count;
        bool caseSensitive;
        Text expected;
    };
    const Case cases[] = {
        {"aaaa", "aa", Text("b"), std::nullopt, std::nullopt, true, "bb"},
        {"aaa", "aa", Text("b"), std::nullopt, std::nullopt, true, "ba"},
        {"a-b-c", "-", std::nullopt, std::nullopt, std::nullopt, true, "abc"},
        {"a-b-c", "-", Text("+"), 3, std::nullopt, true, "a-b+c"},
        {"a-b-c", "-", Text("+"), -2, std::nullopt, true, "a+b+c"},
        {"a-b-c", "-", Text("+"), 9, std::nullopt, true, "a-b-c"},
        {"a-b-c", "-", Text("+"), std::nullopt, 1, true, "a+b-c"},
        {"a-b-c", "-", Text("+"), std::nullopt, 0, true, "a-b-c"},  // a given 0 replaces nothing
        {"AbA", "a", Text("x"), std::nullopt, std::nullopt, true, "AbA"},
        {"AbA", "a", Text("x"), std::nullopt, std::nullopt, false, "xbx"},
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", Text("x"), std::nullopt, std::nullopt, true, "\xB0\xA1\xB0\xA1"},
        {"", "a", Text("x"), std::nullopt, std::nullopt, true, ""},
        {"abc", "", Text("x"), std::nullopt, std::nullopt, true, "abc"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceText(c.text, c.find, c.replacement, c.start, c.count, c.caseSensitive), c.expected)
            << c.text << " / " << c.find;
    }
}

TEST(SplitText, PiecesBetweenSeparators) {
    struct Case {
        Text text;
        std::optional<Text> separator;
        std::vector<Text> expected;
    };
    const Case cases[] = {
        {"a;b", Text(";"), {"a", "b"}},
        {"a;;b", Text(";"), {"a", "", "b"}},
        {";a", Text(";"), {"", "a"}},
        {"a;", Text(";"), {"a"}},
        {"a;;", Text(";"), {"a", ""}},
        {";", Text(";"), {""}},
        {"", Text(";"), {}},
        {"a;b", Text(""), {"a;b"}},
        {"a,b", std::nullopt, {"a", "b"}},
        {"a; b; c", Text("; "), {"a", "b", "c"}},
        // 0xBB 0x3B is one character: its second byte is no separator.
        {"x\xBB;y;z", Text(";"), {"x\xBB;y", "z"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Items(SplitText(c.text, c.separator)), c.expected) << c.text;
    }
}

TEST(Spaces, OnlyAsciiAndFullWidthSpacesCount) {
    struct Case {
        Text text, trimmed, removed;
    };
    const Case cases[] = {
        {"  a b  ", "a b", "ab"},
        {kWideSpace + "a" + kWideSpace + "b" + kWideSpace, "a" + kWideSpace + "b", "ab"},
        {"\ta\r\n", "\ta\r\n", "\ta\r\n"},
        {"   ", "", ""},
        {"", "", ""},
        {kAh + kWideSpace, kAh, kAh},
        // A1 A1 A1: a full-width space and a lone A1 byte, which is no space.
        {"\xA1\xA1\xA1", "\xA1", "\xA1"},
        // B0 A1 A1 A1: 啊 and a full-width space; the A1 pair straddling
        // the two characters is not a space.
        {"\xB0\xA1\xA1\xA1 ", kAh, kAh},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TrimSpaces(c.text), c.trimmed) << c.text;
        EXPECT_EQ(RemoveAllSpaces(c.text), c.removed) << c.text;
    }
}

TEST(ToLowerCase, FoldsAsciiLettersOnly) {
    EXPECT_EQ(ToLowerCase("HTTP://A.B/Xy-Z"), "http://a.b/xy-z");
    EXPECT_EQ(ToLowerCase(kTrailA + "A" + kWideA), kTrailA + "a" + kWideA);
}

TEST(ToInt, ReadsLeadingDecimalInteger) {
    struct Case {
        Text text;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"  -17x", -17},
        {"+8", 8},
        {"\t\n\v\f\r9", 9},
        {"12abc", 12},
        {"3.9", 3},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {kWideOne + kWideTwo, 12},
        {kWideMinus + kWideOne + "2", -12},
        {kWideSpace + kWideSpace + "7", 7},
        {kAh + "7", 0},
        {"7" + kAh + "7", 7},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::numeric_limits<std::int32_t>::min()},
        {"4294967297", 1},
        {"9223372036854775807", -1},
        {"-9223372036854775808", 0},
        {"9223372036854775808", 0},
        {"99999999999999999999999", 0},
        // Magnitudes of 20 digits reach past 2^64: none may wrap back into range.
        {"18446744073709551616", 0},
        {"18446744073709551617", 0},
        {"20000000000000000000", 0},
        {"20000000000000000700", 0},
        {"-20000000000000000700", 0},
        {"92233720368547758080", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToInt(c.text), c.expected) << c.text;
    }
}

TEST(ToNumber, ReadsLeadingDecimalNumber) {
    struct Case {
        Text text;
        double expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"-7.9", -7.9},
        {"1e3", 1000},
        {"2d2", 200},
        {"2D-1", 0.2},
        {"1E+2x", 100},
        {".5", 0.5},
        {"5.", 5},
        {"3e", 3},
        {"3e+", 3},
        {" \t+4.25abc", 4.25},
        {".", 0},
        {"abc", 0},
        {"", 0},
        {"inf", 0},
        {"0x10", 0},
        {kWideMinus + kWideOne + kWidePoint + "5", -1.5},
        {kWideSpace + kWideTwo + "\xA3\xC5" + kWideTwo, 200},  // ２Ｅ２
        {kAh + "1", 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(ToNumber(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(ToNumber("1e400"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(ToNumber("-1e400"), -std::numeric_limits<double>::infinity());
}

TEST(ToInt32Wrapped, TruncatesAndKeepsLow32Bits) {
    struct Case {
        double value;
        std::int32_t expected;
    };
    const Case cases[] = {
        {-7.9, -7},
        {7.9, 7},
        {4294967297.0, 1},
        {2147483648.0, std::numeric_limits<std::int32_t>::min()},
        {-2147483649.0, 2147483647},
        {9.3e18, 0},
        {-9223372036854775808.0, 0},
        {std::numeric_limits<double>::infinity(), 0},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToInt32Wrapped(c.value), c.expected) << c.value;
    }
    EXPECT_EQ(ToInt32Wrapped(ToNumber("1e400")), 0);
}

TEST(ToText, IntegersBytesAndTexts) {
    EXPECT_EQ(ToText(0), "0");
    EXPECT_EQ(ToText(-5), "-5");
    EXPECT_EQ(ToText(std::int32_t{2147483647}), "2147483647");
    EXPECT_EQ(ToText(ByteBuffer{'a', 0xB0, 0xA1, 0, 'b'}), "a" + kAh);
    EXPECT_EQ(ToText(ByteBuffer{'a', 'b'}), "ab");
    EXPECT_EQ(ToText(ByteBuffer{}), "");
    EXPECT_EQ(ToText(Text("x")), "x");
}

TEST(Bytes, BuildAndCut) {
    EXPECT_EQ(ToBytes("a" + kAh), (ByteBuffer{'a', 0xB0, 0xA1}));
    EXPECT_EQ(BytesLength(ByteBuffer(5)), 5);
    EXPECT_EQ(BytesLeft(ByteBuffer{1, 2, 3}, 2), (ByteBuffer{1, 2}));
    EXPECT_EQ(BytesLeft(ByteBuffer{1, 2, 3}, 9), (ByteBuffer{1, 2, 3}));
    EXPECT_EQ(BytesLeft(ByteBuffer{1, 2, 3}, -1), ByteBuffer{});
    EXPECT_EQ(BlankBytes(3), (ByteBuffer{0, 0, 0}));
    EXPECT_EQ(BlankBytes(-1), ByteBuffer{});
    EXPECT_EQ(BlankText(2), "  ");
    EXPECT_EQ(BlankText(0), "");
    EXPECT_EQ(CharFromCode('A'), "A");
    EXPECT_EQ(CharFromCode(0xB0), "\xB0");
    EXPECT_EQ(CharFromCode(0), "");
}

}  // namespace
}  // namespace platform::text
