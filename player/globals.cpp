#include "player/globals.h"

#include "engine/player_object.h"

namespace player {

std::int32_t PageCounter = 0;
std::int32_t SelectedCategoryIndex = 0;
std::int32_t SongRowCount = 0;
std::unique_ptr<platform::regex::regex> PageRegex;
std::unique_ptr<platform::regex::MatchList> LastMatches;
SharedText MenuSongId;
SharedText MenuSongName;
SharedText ResolvedSongAddress;
SharedText DownloadSongAddress;
SharedText PlayingSongId;
std::unique_ptr<engine::PlayerObject> PlayerInstance;
std::int32_t SavedVolume = 0;

void InitPlayerGlobals()
{
    PageRegex = std::make_unique<platform::regex::regex>();
    LastMatches = std::make_unique<platform::regex::MatchList>();
    PlayerInstance = std::make_unique<engine::PlayerObject>();
}

void FreePlayerGlobals()
{
    PageRegex.reset();
    LastMatches.reset();
    MenuSongId.Clear();
    ResolvedSongAddress.Clear();
    DownloadSongAddress.Clear();
    MenuSongName.Clear();
    PlayerInstance.reset();
    PlayingSongId.Clear();
}

}  // namespace player
