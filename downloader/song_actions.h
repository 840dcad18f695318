// What the downloader's buttons do: look the typed song up, save it, and
// play, pause/resume and stop it.
#pragma once

#include <cstdint>

#include "platform/text/text.h"
#include "site_client/song_fetch.h"

namespace downloader {

class DownloaderWindow;

// Texts of the download's result box (GBK), the same as the player's, and the
// extension appended to the path chosen in the save dialog.
using site_client::DownloadFailedText;
using site_client::DownloadSucceededText;
using site_client::ResultBoxTitle;
using site_client::SongFileExtension;

// 按钮EX1 "获取地址": starts a look-up worker. Window thread.
void OnGetAddressButtonClick();
// 按钮EX5 "下载地址": starts a download worker. Window thread.
void OnDownloadButtonClick();
// 按钮EX2 "播放歌曲": opens ResolvedAddress afresh and plays it from the start.
void OnPlayButtonClick(DownloaderWindow& window);
// 按钮EX3 "暂停歌曲": pauses and resumes in turn.
void OnPauseButtonClick(DownloaderWindow& window);
// 按钮EX4 "结束歌曲": stops and goes back to the start.
void OnStopButtonClick(DownloaderWindow& window);

// The workers' entries; the parameter is not used.
void ResolveEnteredSongThread(std::int32_t parameter);
void DownloadResolvedSongThread(std::int32_t parameter);

// On a look-up worker: resolves the number typed in 编辑框EX1 (read again for
// the resolver's post, once the song page has arrived), stores the address in
// ResolvedAddress and shows it in 编辑框EX2.
void ResolveEnteredSong(DownloaderWindow& window);

// On a download worker: asks for a path in the save dialog, fetches
// ResolvedAddress as it is then, saves it whole as the path this dialog
// confirmed + ".mp3" and reports the result. A cancelled dialog ends it
// silently; so does No to the dialog's overwrite question about an existing
// file of the written name.
void DownloadResolvedSong(DownloaderWindow& window);

}  // namespace downloader
