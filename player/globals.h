// The player's globals. They live for the whole run; InitPlayerGlobals makes
// the objects, FreePlayerGlobals (the exit routine) frees everything.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/regex/regex.h"
#include "platform/text/shared_text.h"

namespace engine {
class PlayerObject;
}

namespace player {

using platform::text::SharedText;

// The list state; read and written on the window thread only (workers change
// it through platform::ui::RunOnWindowThread).
// Number of the last song-list page loaded: 1 after the category load, plus 1
// on every "加载下一列表".
extern std::int32_t PageCounter;
// 1-based index of the category chosen last in 列表框EX1; 0 before the first.
extern std::int32_t SelectedCategoryIndex;
// Rows listed in the song list 超级列表框EX1.
extern std::int32_t SongRowCount;

// The one compiled pattern of the page searches and the results of the last
// search. Only used inside SearchPage (page_search.h), which holds the lock
// that keeps page searches one at a time.
extern std::unique_ptr<platform::regex::regex> PageRegex;
extern std::unique_ptr<platform::regex::MatchList> LastMatches;

// Song number and name of the row under the song list's context menu.
extern SharedText MenuSongId;
extern SharedText MenuSongName;
// Real MP3 address of the last resolve, and the copy kept for the download.
extern SharedText ResolvedSongAddress;
extern SharedText DownloadSongAddress;
// Song number of the row being played.
extern SharedText PlayingSongId;

// The engine of the player. Window thread only.
extern std::unique_ptr<engine::PlayerObject> PlayerInstance;
// Engine volume kept while muted. Window thread only.
extern std::int32_t SavedVolume;

// Makes PageRegex, an empty LastMatches and PlayerInstance with its
// configuration accessor.
void InitPlayerGlobals();
// Frees every global; the exit routine, run after every worker has ended.
void FreePlayerGlobals();

}  // namespace player
