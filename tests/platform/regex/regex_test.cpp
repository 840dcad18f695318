#include "platform/regex/regex.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

namespace {

using platform::regex::MatchList;
using platform::regex::regex;
using platform::text::Text;
using ::testing::ElementsAreArray;

// Group `group` of every match of `pattern` over `text`, in the order found.
std::vector<Text> Groups(const Text& pattern, bool caseSensitive, const Text& text, int group)
{
    regex re;
    EXPECT_TRUE(re.Create(pattern, caseSensitive));
    std::vector<Text> groups;
    for (const auto& result : re.SearchAll(text)) {
        groups.push_back(result.GetSubmatchText(text, group));
    }
    return groups;
}

// The shape of the category pattern: number and name between quoted commas.
const Text CategoryLike = R"re(","(\d+)", "(.+?)",")re";

struct SearchCase {
    const char* what;
    Text pattern;
    bool caseSensitive;
    Text text;
    int group;
    std::vector<Text> expected;
};

TEST(RegexTest, SearchAllFindsSuccessiveMatches)
{
    const std::vector<SearchCase> cases = {
        {"pairs in order", CategoryLike, false,
         R"(x","12", "Pop",""","7", "Rock","y)", 2, {"Pop", "Rock"}},
        {"numbers keep leading zeros", CategoryLike, false,
         R"(","0042", "a",")", 1, {"0042"}},
        {"dot spans LF and CR", "<(.+?)>", true, "<a\r\nb><c\rd>", 1, {"a\r\nb", "c\rd"}},
        {"case switch off folds letters", "/song/(\\d+)", false, "/SONG/1 /song/2 /Song/3", 1, {"1", "2", "3"}},
        {"case switch on keeps letters", "/song/(\\d+)", true, "/SONG/1 /song/2 /Song/3", 1, {"2"}},
        {"matches never overlap", "aba", true, "ababababa", 0, {"aba", "aba"}},
        {"non-greedy stops at the first end", "<(.+?)<", true, "<<b>x<y", 1, {"<b>x"}},
        {"GBK bytes pass through",
         "\">([\\s\\S]+?)<", true, "\">\xb8\xe8\xc7\xfa&amp;1<", 1, {"\xb8\xe8\xc7\xfa&amp;1"}},
        {"empty text", "a", true, "", 0, {}},
        {"no match", "z", true, "abc", 0, {}},
        {"search ends at a NUL", "a", true, std::string("a\0a", 3), 0, {"a"}},
        {"empty matches end the list", "x*", true, "ab", 0, {"", "", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(Groups(c.pattern, c.caseSensitive, c.text, c.group), ElementsAreArray(c.expected)) << c.what;
    }
}

TEST(RegexTest, SubmatchTextOfAbsentGroupsIsEmpty)
{
    regex re;
    ASSERT_TRUE(re.Create("(a)|(b)"));
    const Text text = "b";
    const MatchList matches = re.SearchAll(text);
    ASSERT_EQ(matches.Count(), 1);
    const auto& match = matches[1];
    EXPECT_EQ(match.GetSubmatchText(text, 0), "b");
    EXPECT_EQ(match.GetSubmatchText(text, 1), "");  // took no part
    EXPECT_EQ(match.GetSubmatchText(text, 2), "b");
    EXPECT_EQ(match.GetSubmatchText(text, 3), "");  // no such group
    EXPECT_EQ(match.GetSubmatchText(text, -1), "");
    EXPECT_EQ(match.GetSubmatchText("", 2), "");    // a shorter text cuts nothing
}

TEST(RegexTest, CreateReplacesThePatternAndFailsCleanly)
{
    regex re;
    EXPECT_TRUE(re.SearchAll("abc").Empty());  // nothing compiled yet
    ASSERT_TRUE(re.Create("b"));
    EXPECT_EQ(re.SearchAll("abc").Count(), 1);
    ASSERT_TRUE(re.Create("c|a"));
    EXPECT_EQ(re.SearchAll("abc").Count(), 2);
    EXPECT_FALSE(re.Create("(unclosed"));
    EXPECT_TRUE(re.SearchAll("abc").Empty());
}

}  // namespace
