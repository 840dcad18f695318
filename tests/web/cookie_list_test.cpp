#include "web/cookie_list.h"

#include <gtest/gtest.h>

namespace web {
namespace {

const Text kWideSpace = "\xA1\xA1";

TEST(MergeCookies, NewItemsFirstThenOldOnesOfOtherNames) {
    struct Case {
        Text oldCookies, newCookies;
        Text merged, newAfter;
    };
    const Case cases[] = {
        {"a=1; b=2", "b=3", "b=3; a=1", "b=3"},
        {"a=1; b=2", "b=deleted", "a=1", "b=deleted"},
        {"a=deleted", "", "", ""},
        {"a=deleted;a=1", "", "", ""},
        {"a=1;b=DELETED", "", "a=1; b=DELETED", ""},
        {"", "x=1;y=2;", "x=1; y=2", "x=1;y=2;"},
        {"", "", "", ""},
        {"", "a=1;a=2", "a=1; a=2", "a=1;a=2"},
        {"", "a=1;a=1", "a=1", "a=1;a=1"},
        {"a=1;a=2", "", "a=1", ""},
        {"A=1", "a=2", "a=2; A=1", "a=2"},
        {" a = x y ", "c = 3 ;" + kWideSpace + "d=4", "c=3; d=4; a=xy", "c=3;d=4"},
        {"a=1;;b=2", "", "a=1; ; b=2", ""},
        {"sid=\xB0\xA1", "uid=\xD6\xD0", "uid=\xD6\xD0; sid=\xB0\xA1", "uid=\xD6\xD0"},
        {"a=1\tb", "", "a=1\tb", ""},  // a tab is no space
    };
    for (const Case& c : cases) {
        Text oldCookies = c.oldCookies;
        Text newCookies = c.newCookies;
        EXPECT_EQ(MergeCookies(oldCookies, newCookies), c.merged) << c.oldCookies << " + " << c.newCookies;
        EXPECT_EQ(oldCookies, c.merged);
        EXPECT_EQ(newCookies, c.newAfter);
    }
}

TEST(CookieName, TextBeforeFirstEqualsTrimmed) {
    EXPECT_EQ(CookieName("sid=1=2"), "sid");
    EXPECT_EQ(CookieName(" sid" + kWideSpace + "=1"), "sid");
    EXPECT_EQ(CookieName("bare"), "bare");
    EXPECT_EQ(CookieName("=v"), "");
    EXPECT_EQ(CookieName(""), "");
}

TEST(CookieItems, NameAndItemLookUp) {
    const TextArray items({"a=1", " B =2", "c"});
    EXPECT_TRUE(HasCookieName(items, "B"));
    EXPECT_TRUE(HasCookieName(items, "c"));
    EXPECT_FALSE(HasCookieName(items, "b"));
    EXPECT_FALSE(HasCookieName(TextArray(), ""));
    EXPECT_EQ(IndexOfItem(items, "c"), 3);
    EXPECT_EQ(IndexOfItem(items, "C"), -1);
    EXPECT_EQ(IndexOfItem(TextArray({"x", "y", "x"}), "x"), 1);
    EXPECT_EQ(IndexOfItem(TextArray(), ""), -1);
}

TEST(RemoveDuplicateItems, KeepsFirstOfEachItem) {
    struct Case {
        Text text, separator, expected;
    };
    const Case cases[] = {
        {"x;y;x", ";", "x;y"},
        {"x;;x", ";", "x;"},
        {"x; y; x; Y", "; ", "x; y; Y"},
        {"x;y;x", "", "x;y;x"},
        {"", ";", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemoveDuplicateItems(c.text, c.separator), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace web
