#include "web/text_between.h"

#include <gtest/gtest.h>

namespace web {
namespace {

TEST(TextBetween, QuotePlaceholderIsTheGbkText) {
    EXPECT_EQ(QuotePlaceholder, "#\xD2\xFD\xBA\xC5");  // "#引号"
}

TEST(TextBetween, TextBehindStartMarkerBeforeNextEndMarker) {
    struct Case {
        Text text, start, end;
        std::int32_t from;
        bool caseInsensitive;
        Text expected;
    };
    const Case cases[] = {
        {"aXbYc", "X", "Y", 0, false, "b"},
        {"abYc", "X", "Y", 0, false, ""},
        {"YaXb", "X", "Y", 0, false, ""},  // an end marker before the start marker is never taken
        {"aXYb", "X", "Y", 0, false, ""},
        {"abX", "X", "Y", 0, false, ""},
        {"", "X", "Y", 0, false, ""},
        {"", "", "", 0, false, ""},
        {"aXbYc", "X", "", 0, false, ""},
        {"abYcY", "", "Y", 0, false, "ab"},
        {"abYcY", "", "Y", 4, false, "ab"},
        {"abYcY", "", "Z", 0, false, ""},
        {"XaYbY", "Xa", "aY", 0, false, ""},  // the end marker is searched behind the whole start marker
        {"say \"word\" now", QuotePlaceholder, QuotePlaceholder, 0, false, "word"},
        {"k=\"v\"", "=" + QuotePlaceholder, "\"", 0, false, "v"},
        {"X1YX2Y", "X", "Y", 0, false, "1"},
        {"X1YX2Y", "X", "Y", 1, false, "1"},
        {"X1YX2Y", "X", "Y", -5, false, "1"},
        {"X1YX2Y", "X", "Y", 2, false, "2"},
        {"X1YX2Y", "X", "Y", 4, false, "2"},
        {"X1YX2Y", "X", "Y", 5, false, ""},
        {"X1YX2Y", "X", "Y", 99, false, ""},
        {"AxB", "a", "b", 0, false, ""},
        {"AxB", "a", "b", 0, true, "x"},
        {"\xA3\xC1x\xA3\xC2", "\xA3\xE1", "\xA3\xE2", 0, true, ""},  // full-width letters are not folded
        {"\xB0\xA1\xB0\xA1", "\xA1\xB0", "", 0, false, ""},
        // A marker that spans two double-byte characters is never found
        // from the second byte of the first one.
        {"\xB0\xA1\xB0\xA1zY", "\xA1\xB0", "Y", 0, false, ""},
        {"\xB0\xA1" "X\xD6\xD0Y", "X", "Y", 0, false, "\xD6\xD0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextBetween(c.text, c.start, c.end, c.from, c.caseInsensitive), c.expected)
            << c.text << " [" << c.start << "] [" << c.end << "] from " << c.from;
    }
}

TEST(TextBetween, MarkersLeftUnchangedAndOptionalArgumentsDefault) {
    const Text start = QuotePlaceholder;
    const Text end = QuotePlaceholder;
    EXPECT_EQ(TextBetween("a\"b\"c", start, end), "b");
    EXPECT_EQ(start, QuotePlaceholder);
    EXPECT_EQ(TextBetween("aXbYc", "x", "y"), "");
}

}  // namespace
}  // namespace web
