// The song list: a category's first page on a worker when the category is
// chosen, further pages on request, and the song list's context menu.
#pragma once

#include <cstdint>

#include "platform/text/text.h"

namespace player {

class PlayerWindow;

// A category's song-list page 1 is SiteAddress() + SongListPagePath + the
// category number; page N appends "/" + N.
inline const platform::text::Text SongListPagePath = "/music/catsong/cat";
// The song block lies between these two markers (128 and 39 bytes, CR LF line
// ends; the start marker ends with a CR, so the block begins with an LF).
inline const platform::text::Text SongListBlockStart =
    "<col width=\"30\"> \r\n\t\t      "
    "<col width=\"40\"> \r\n\t\t      "
    "<col width=\"300\"> \r\n\t\t      "
    "<col width=\"200\">\r\n\t      \t      "
    "</colgroup> \r";
inline const platform::text::Text SongListBlockEnd = "</table>\r\n\t\t<br />\r\n\t\t<DIV class=pages>";
// Group 1 is the song number, group 2 its name.
inline const platform::text::Text SongPattern = R"re(/song/(\d+)/">([\s\S]+?)<)re";
// The text that every match of SongPattern ends with.
inline const platform::text::Text SongPatternEnd = "<";
// The last page that "加载下一列表" fetches.
inline constexpr std::int32_t MaxSongListPage = 10;
// Title and width of the song list's one column (the list's full width).
inline const platform::text::Text SongNameColumnTitle = "\xB8\xE8\xC7\xFA\xC3\xFB\xB3\xC6";  // 歌曲名称
inline constexpr std::int32_t SongNameColumnWidth = 289;

// 列表框EX1, event 0: remember the chosen category and load its first page on
// a worker of its own.
void OnCategoryListSelect(PlayerWindow& window, std::int32_t index);

// The song-list worker's entry; the parameter is not used.
void LoadSongListThread(std::int32_t parameter);

// Empties the song list, fetches the chosen category's first page and lists
// its songs, or shows the nothing-found box. Songs that "加载下一列表" listed
// for the same choice meanwhile stay, after page 1. A load overtaken by a
// newer category choice leaves the list to that one.
void LoadSongList(PlayerWindow& window);

// SongMenu's "加载下一列表": advance PageCounter and, up to MaxSongListPage,
// append that page of the chosen category. Window thread; the page is read
// and searched on a thread of its own while the window thread serves all but
// the user's input.
void OnNextListMenuSelect(PlayerWindow& window);

// 超级列表框EX1, event 4: store the cell's song number and name in MenuSongId
// and MenuSongName, then pop up SongMenu.
void OnSongListContextMenu(PlayerWindow& window, std::int32_t row, std::int32_t column);

}  // namespace player
