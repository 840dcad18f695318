// Saving the song under the song list's context menu as an MP3 file.
#pragma once

#include "platform/text/text.h"
#include "site_client/song_fetch.h"

namespace player {

class PlayerWindow;

// What one download saves: the song under the menu when its entry was chosen,
// kept by the download's worker whatever the menu shows later.
struct SongDownload {
    platform::text::Text songName;  // GBK, as the song list shows it
    platform::text::Text address;   // the resolved MP3 address
};

// SongMenu's "下载本首歌曲": resolve the song under the menu, propose its file
// name in the save dialog and start a download worker with that song. Window
// thread.
void OnDownloadMenuSelect(PlayerWindow& window);

// The download worker's entry.
void DownloadSongThread(const SongDownload& download);

// On the download worker: ask for the folder in the save dialog, fetch the
// song and save it whole as its name + ".mp3" in the folder of the path that
// this dialog confirmed, then report the result. An existing file of that
// name that the dialog did not name is replaced only after the dialog's
// overwrite question; No ends the download as a cancelled dialog does.
void DownloadSong(PlayerWindow& window, const SongDownload& download);

}  // namespace player
