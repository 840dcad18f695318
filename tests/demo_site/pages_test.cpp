// The site's pages meet the programs' markers and patterns byte for byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "demo_site/demo_site.h"
#include "tests/demo_site/page_format.h"
#include "tests/demo_site/wire_client.h"

namespace demo_site {
namespace {

using testing::Between;
using testing::Get;
using testing::MatchAll;

std::string SongListTarget(int category, int page)
{
    const std::string first = "/music/catsong/cat" + std::to_string(category);
    return page == 1 ? first : first + "/" + std::to_string(page);
}

class SitePages : public ::testing::Test {
protected:
    DemoSite site;
    const Catalogue& catalogue = DemoCatalogue();
};

TEST_F(SitePages, MarkerTranscriptionsHaveTheirByteCounts)
{
    EXPECT_EQ(testing::CategoryStart.size(), 99u);
    EXPECT_EQ(testing::CategoryEnd.size(), 115u);
    EXPECT_EQ(testing::SongListStart.size(), 128u);
    EXPECT_EQ(testing::SongListEnd.size(), 39u);
}

TEST_F(SitePages, CategoryPageListsEveryCategoryInGbk)
{
    const auto response = Get(site.Port(), "/music/cat");
    ASSERT_EQ(response.status, 200);
    EXPECT_EQ(response.Header("Content-Length"), std::to_string(response.body.size()));
    const auto matches = MatchAll(Between(response.body, testing::CategoryStart, testing::CategoryEnd),
                                  testing::CategoryPattern);

    ASSERT_EQ(matches.size(), catalogue.Categories().size());
    EXPECT_GE(matches.size(), 12u);
    for (std::size_t i = 0; i < matches.size(); ++i) {
        EXPECT_EQ(matches[i].first, catalogue.Categories()[i].numberText) << i;
        EXPECT_EQ(matches[i].second, catalogue.Categories()[i].name) << i;
    }
    EXPECT_EQ(matches[0], std::make_pair(std::string("1"), std::string("\xC1\xF7\xD0\xD0\xBD\xF0\xC7\xFA"))); // 流行金曲
    EXPECT_EQ(catalogue.FindCategory(EmptyCategory)->name, "\xCD\xF8\xC2\xE7\xB8\xE8\xC7\xFA");             // 网络歌曲
    EXPECT_EQ(catalogue.FindCategory(4)->name, "R&amp;B");
    EXPECT_EQ(catalogue.FindCategory(8)->numberText, "08");
}

TEST_F(SitePages, EverySongListPageMatchesTheCatalogue)
{
    EXPECT_GT(catalogue.PageCount(LargeCategory), 10);
    EXPECT_EQ(catalogue.PageCount(SinglePageCategory), 1);
    for (const auto& category : catalogue.Categories()) {
        // One page past the last: the block is there, without songs.
        for (int page = 1; page <= catalogue.PageCount(category.number) + 1; ++page) {
            const auto response = Get(site.Port(), SongListTarget(category.number, page));
            ASSERT_EQ(response.status, 200) << category.number << "/" << page;
            ASSERT_NE(response.body.find(testing::SongListStart), std::string::npos);
            ASSERT_NE(response.body.find(testing::SongListEnd), std::string::npos);
            const auto matches = MatchAll(Between(response.body, testing::SongListStart, testing::SongListEnd),
                                          testing::SongPattern);
            const auto& songs = catalogue.SongsOnPage(category.number, page);
            ASSERT_EQ(matches.size(), songs.size()) << category.number << "/" << page;
            for (std::size_t i = 0; i < songs.size(); ++i) {
                EXPECT_EQ(matches[i], std::make_pair(songs[i].idText, songs[i].name));
            }
            if (category.number == EmptyCategory || page > catalogue.PageCount(category.number)) {
                EXPECT_TRUE(matches.empty());
            } else {
                EXPECT_FALSE(matches.empty());
            }
        }
    }
    EXPECT_EQ(Get(site.Port(), "/music/catsong/cat1/1").body, Get(site.Port(), "/music/catsong/cat1").body);
}

TEST_F(SitePages, FirstPageCarriesTheOddSongs)
{
    const auto block = Between(Get(site.Port(), SongListTarget(LargeCategory, 1)).body, testing::SongListStart,
                               testing::SongListEnd);
    std::multimap<std::string, std::string> names;  // id text as matched -> name
    for (const auto& [id, name] : MatchAll(block, testing::SongPattern)) {
        names.emplace(id, name);
    }
    const struct {
        const char* idText;
        std::string name;
    } cases[] = {
        {"3473926", "\xC7\xE7\xCC\xEC"},                            // 晴天
        {"3470101", "\xC0\xEB\xBF\xAA\r\n\xD2\xD4\xBA\xF3"},        // 离开 CR LF 以后
        {"3470102", "\xC4\xE3&amp;\xCE\xD2"},                       // 你&amp;我
        {"0042", "\xC0\xCF\xB3\xAA\xC6\xAC"},                       // 老唱片
        {"3470103", "\xD4\xC2\xC1\xC1\xB4\xFA\xB1\xED\xCE\xD2\xB5\xC4\xD0\xC4"},  // 月亮代表我的心
        {"3470104", "\xD4\xC2\xC1\xC1\xB4\xFA\xB1\xED\xCE\xD2\xB5\xC4\xD0\xC4"},  // the same name
        {"3470105", "\xC4\xD0\xC8\xCB/\xC5\xAE\xC8\xCB"},           // 男人/女人
        {"3470106", "\xC4\xE3\xCA\xC7\xCB\xAD?"},                   // 你是谁?
        {"3470107", "\xC6\xBD\xB7\xB2\xD6\xAE\xC2\xB7"},            // 平凡之路, linked as /SONG/
    };
    for (const auto& c : cases) {
        ASSERT_EQ(names.count(c.idText), 1u) << c.idText;
        EXPECT_EQ(names.find(c.idText)->second, c.name) << c.idText;
    }
    EXPECT_NE(block.find("/SONG/3470107/\">"), std::string::npos);
    EXPECT_EQ(catalogue.FindSong(LeadingZerosSongId)->idText, "0042");
}

TEST_F(SitePages, SongPageCarriesItsTokenAndSetsASessionCookie)
{
    for (const auto& [target, id] : {std::pair{"/song/3473926", DefaultSongId}, std::pair{"/song/42", 42},
                                     std::pair{"/song/0042", 42}, std::pair{"/song/3470101", LineBreakSongId}}) {
        const auto response = Get(site.Port(), target);
        ASSERT_EQ(response.status, 200) << target;
        const auto token = Between(response.body, testing::TokenStart, "\"");
        EXPECT_EQ(token, TokenFor(id)) << target;
        EXPECT_EQ(token.size(), 16u);
        EXPECT_THAT(response.Header("Set-Cookie"), ::testing::MatchesRegex("PHPSESSID=[0-9a-f]+; path=/"));
    }
    EXPECT_NE(TokenFor(DefaultSongId), TokenFor(LineBreakSongId));
}

TEST_F(SitePages, APageSetByATestReplacesTheSitesOwnUntilRemoved)
{
    const std::string body = std::string("flashplay(\"a&b=c+d%e f\"") + '\0' + "after";
    site.SetPage("/song/42", body);
    site.SetPage("/song/77", body);
    EXPECT_EQ(Get(site.Port(), "/song/42").body, body);
    EXPECT_EQ(Get(site.Port(), "/song/77").status, 200);
    EXPECT_EQ(Get(site.Port(), "/song/0042").body.find("after"), std::string::npos);

    site.SetPage("/song/42", "");
    EXPECT_EQ(testing::Between(Get(site.Port(), "/song/42").body, testing::TokenStart, "\""), TokenFor(42));
}

TEST_F(SitePages, UnknownAddressesAnswerNotFound)
{
    for (const char* target : {"/song/999", "/song/", "/song/12x", "/music/catsong/cat99", "/music/catsong/cat1/0",
                               "/music/catsong/catx", "/mp3/999.mp3", "/mp3/42.wav", "/mp3/042", "/elsewhere"}) {
        const auto response = Get(site.Port(), target);
        EXPECT_EQ(response.status, 404) << target;
        EXPECT_EQ(response.body.find(testing::TokenStart), std::string::npos) << target;
        EXPECT_EQ(response.Header("Set-Cookie"), "") << target;
    }
}

}  // namespace
}  // namespace demo_site
