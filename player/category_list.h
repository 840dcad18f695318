// The category list: loaded once, on a worker, when the main window exists.
#pragma once

#include <cstdint>

#include "platform/text/text.h"

namespace player {

class PlayerWindow;

// The category page's address is SiteAddress() + CategoryPagePath.
inline const platform::text::Text CategoryPagePath = "/music/cat";
// The category block lies between these two markers (99 and 115 bytes, LF
// line ends, compared case-sensitively).
inline const platform::text::Text CategoryBlockStart =
    "<col width=\"25\">  \n"
    "      <col width=\"170\"> \n"
    "      <col width=\"255\">\n"
    "      </colgroup> \n"
    "\n"
    "<script>\n"
    "\t\n";
inline const platform::text::Text CategoryBlockEnd =
    "</script>\t\n"
    "</table>\n"
    "<br />\n"
    "\n"
    "</DIV>\t\n"
    "</DIV>\n"
    "<div style=\"width:690px; margin-left:20px; display:inline; float:left\">\n";
// Group 1 is the category number, group 2 its name.
inline const platform::text::Text CategoryPattern = R"re(","(\d+)", "(.+?)",")re";
// The text that every match of CategoryPattern ends with.
inline const platform::text::Text CategoryPatternEnd = "\",\"";

// The category worker's entry; the parameter is not used.
void LoadCategoryListThread(std::int32_t parameter);

// Fetches the category page and fills 列表框EX1 with one item per category
// (text = name, value = number), or shows the nothing-found box; then sets
// PageCounter to 1.
void LoadCategoryList(PlayerWindow& window);

}  // namespace player
