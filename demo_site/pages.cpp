#include "demo_site/pages.h"

#include <string>

#include "platform/text/code_page.h"

namespace demo_site {

using platform::text::Utf8ToGbk;

const Text CategoryBlockStart =
    "<col width=\"25\">  \n      <col width=\"170\"> \n      <col width=\"255\">\n      </colgroup> \n\n<script>\n\t\n";
const Text CategoryBlockEnd =
    "</script>\t\n</table>\n<br />\n\n</DIV>\t\n</DIV>\n"
    "<div style=\"width:690px; margin-left:20px; display:inline; float:left\">\n";
const Text SongListBlockStart =
    "<col width=\"30\"> \r\n\t\t      <col width=\"40\"> \r\n\t\t      <col width=\"300\"> \r\n\t\t      "
    "<col width=\"200\">\r\n\t      \t      </colgroup> \r";
const Text SongListBlockEnd = "</table>\r\n\t\t<br />\r\n\t\t<DIV class=pages>";
const Text TokenStartMarker = "flashplay(\"";

namespace {

// The page head, in GBK, for a title given in GBK.
Text PageHead(const Text& title, const char* lineEnd)
{
    const Text nl = lineEnd;
    return "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">" + nl + "<html>" + nl + "<head>" + nl +
           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\">" + nl + "<title>" + title +
           Utf8ToGbk(" - 乐拉风音乐网") + "</title>" + nl + "<link rel=\"stylesheet\" href=\"/css/style.css\">" + nl +
           "</head>" + nl + "<body>" + nl + Utf8ToGbk("<div class=\"top\"><a href=\"/\">首页</a> | "
                                                  "<a href=\"/music/cat\">音乐分类</a></div>") + nl;
}

Text CategoryEntry(std::size_t index, const Category& category)
{
    return "\tcatList[" + std::to_string(index) + "] = new Array(\"cat\",\"" + category.numberText + "\", \"" +
           category.name + "\",\"/music/catsong/cat" + std::to_string(category.number) + "\");\n";
}

Text SongRow(std::size_t index, const Song& song)
{
    return "\n\t\t<tr>\r\n\t\t\t<td class=num>" + std::to_string(index) +
           "</td>\r\n\t\t\t<td><input type=\"checkbox\" name=\"sid\" value=\"" + song.idText +
           "\"></td>\r\n\t\t\t<td class=name><a target=\"_blank\" href=\"" + song.link + "\">" + song.name +
           "</a></td>\r\n\t\t\t<td class=hits>" + std::to_string(100 + song.id % 900) + "</td>\r\n\t\t</tr>\r";
}

Text PageLinks(int category, int pageCount)
{
    Text links;
    for (int page = 1; page <= pageCount; ++page) {
        links += "<a href=\"/music/catsong/cat" + std::to_string(category) + "/" + std::to_string(page) + "\">" +
                 std::to_string(page) + "</a> ";
    }
    return links + "</DIV>\r\n";
}

Text PageFoot(const char* lineEnd)
{
    const Text nl = lineEnd;
    return Utf8ToGbk("<div class=\"foot\">乐拉风音乐网 版权所有</div>") + nl + "</body>" + nl + "</html>" + nl;
}

}  // namespace

Text CategoryPage(const Catalogue& catalogue)
{
    Text page = PageHead(Utf8ToGbk("音乐分类"), "\n") + "<DIV class=main>\n<DIV class=left>\n" +
                "<table width=\"450\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\n<colgroup>\n      " +
                CategoryBlockStart + "\tvar catList = new Array();\n";
    const auto& categories = catalogue.Categories();
    for (std::size_t i = 0; i < categories.size(); ++i) {
        page += CategoryEntry(i, categories[i]);
    }
    return page + "\tshowCategories(catList);\n" + CategoryBlockEnd + Utf8ToGbk("\t<h3>热门推荐</h3>\n</div>\n") +
           PageFoot("\n");
}

Text SongListPage(const Catalogue& catalogue, int category, int page)
{
    const Category& shown = *catalogue.FindCategory(category);
    Text text = PageHead(shown.name + Utf8ToGbk(" - 第") + std::to_string(page) + Utf8ToGbk("页"), "\r\n") +
                "<table class=songlist width=\"570\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\">\r\n"
                "\t\t<colgroup>\r\n\t\t      " +
                SongListBlockStart;
    const auto& songs = catalogue.SongsOnPage(category, page);
    for (std::size_t i = 0; i < songs.size(); ++i) {
        text += SongRow(static_cast<std::size_t>(page - 1) * SongsPerPage + i + 1, songs[i]);
    }
    return text + "\n" + SongListBlockEnd + PageLinks(category, catalogue.PageCount(category)) + PageFoot("\r\n");
}

Text SongPage(const Song& song)
{
    return PageHead(song.name, "\r\n") + "<div id=\"player\">\r\n<script type=\"text/javascript\">" +
           TokenStartMarker + TokenFor(song.id) + "\",\"" + std::to_string(song.id) + "\");</script>\r\n</div>\r\n" +
           PageFoot("\r\n");
}

Text ErrorPageFor(int status)
{
    const Text title = std::to_string(status) + (status == 404 ? " Not Found" : " Internal Server Error");
    return "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<h1>" + title +
           "</h1>\r\n<hr>\r\n<address>Apache Server</address>\r\n</body>\r\n</html>\r\n";
}

}  // namespace demo_site
