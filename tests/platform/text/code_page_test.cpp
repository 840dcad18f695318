#include "platform/text/code_page.h"

#include <gtest/gtest.h>

namespace platform::text {
namespace {

TEST(CodePage, GbkTextsBecomeUtf8AndBack) {
    struct Case {
        Text gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {"", ""},
        {"abc 123", "abc 123"},
        {"\xCF\xC2\xD4\xD8\xB3\xC9\xB9\xA6", "下载成功"},
        {"#\xD2\xFD\xBA\xC5", "#引号"},
        {"\xA1\xA1\xA3\xB1", "\u3000\uFF11"},  // full-width space and digit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
        EXPECT_EQ(GbkToUtf8IfValid(c.gbk), c.utf8);
        EXPECT_EQ(Utf8ToGbk(c.utf8), c.gbk);
    }
}

TEST(CodePage, NamesOutsideGbkSurviveTheRoundTrip) {
    // An emoji and a CJK character outside the GBK table: GB18030 holds both
    // with four-byte sequences.
    for (const std::string name : {"\xF0\x9F\x8E\xB5 song.mp3", "\xF0\xA0\x80\x80", "caf\xC3\xA9"}) {
        Text gbk = Utf8ToGbk(name);
        EXPECT_EQ(gbk.find('?'), std::string::npos) << name;
        EXPECT_EQ(GbkToUtf8(gbk), name);
    }
}

TEST(CodePage, UnreadableBytesAreReplacedNotDropped) {
    EXPECT_EQ(GbkToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
    EXPECT_EQ(GbkToUtf8("a\xB0"), "a\xEF\xBF\xBD");  // cut-off character
    EXPECT_EQ(GbkToUtf8("x\x81\ny"), "x\xEF\xBF\xBD\ny");
    EXPECT_EQ(GbkToUtf8IfValid("a\xFF" "b"), std::nullopt);
    EXPECT_EQ(GbkToUtf8IfValid("a\xB0"), std::nullopt);
    EXPECT_EQ(GbkToUtf8IfValid("x\x81\ny"), std::nullopt);
    EXPECT_EQ(Utf8ToGbk("a\xC3"), "a?");
    EXPECT_EQ(Utf8ToGbk("a\x80z"), "a?z");
}

}  // namespace
}  // namespace platform::text
