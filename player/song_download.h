// Saving the song under the song list's context menu as an MP3 file.
#pragma once

#include <cstdint>

#include "site_client/song_fetch.h"

namespace player {

class PlayerWindow;

// SongMenu's "下载本首歌曲": resolve the song under the menu, propose its file
// name in the save dialog and start a download worker. Window thread.
void OnDownloadMenuSelect(PlayerWindow& window);

// The download worker's entry; the parameter is not used.
void DownloadSongThread(std::int32_t parameter);

// On the download worker: ask for the folder in the save dialog, fetch the
// song and save it whole as its name + ".mp3" in the folder the dialog left
// current, then report the result.
void DownloadSong(PlayerWindow& window);

}  // namespace player
