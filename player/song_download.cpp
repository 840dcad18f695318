#include "player/song_download.h"

#include <optional>
#include <utility>

#include "platform/sys/safe_file.h"
#include "platform/sys/start_thread.h"
#include "platform/ui/common_dlg.h"
#include "platform/ui/message_box.h"
#include "player/globals.h"
#include "player/playback.h"
#include "player/player_window.h"
#include "site_client/song_fetch.h"

namespace player {
namespace {

using platform::text::Text;
using site_client::DownloadFailedText;
using site_client::DownloadSucceededText;
using site_client::ResultBoxTitle;
using site_client::SongFileExtension;

Text SongFileName(const Text& songName)
{
    return songName + SongFileExtension;
}

// The folder of a full path, with its closing "/". A GBK character never
// holds the byte of "/", so the path's last one ends the folder.
Text FolderOf(const Text& path)
{
    return path.substr(0, path.rfind('/') + 1);
}

// The file that saving the song as a file confirmed at `confirmedPath` writes:
// the song's name + ".mp3" in that folder. None for a name that does not
// read cleanly as GBK, that would place the file elsewhere, or that Windows
// could not create.
Text SongFilePath(const Text& songName, const Text& confirmedPath)
{
    return platform::sys::IsPlainFileName(songName) ? FolderOf(confirmedPath) + SongFileName(songName) : Text();
}

}  // namespace

void OnDownloadMenuSelect(PlayerWindow& window)
{
    ResolvedSongAddress.Set(ResolveSongForWindow(MenuSongId.Get()));
    DownloadSongAddress.Set(ResolvedSongAddress.Get());
    const SongDownload download{MenuSongName.Get(), DownloadSongAddress.Get()};
    window.通用对话框1.FileName(SongFileName(download.songName));
    platform::sys::StartThread([download] { DownloadSongThread(download); });
}

void DownloadSongThread(const SongDownload& download)
{
    if (PlayerWindow* window = platform::ui::CurrentForm<PlayerWindow>::Get()) {
        DownloadSong(*window, download);
    }
}

void DownloadSong(PlayerWindow& window, const SongDownload& download)
{
    std::optional<platform::ui::SaveTarget> target = platform::ui::OpenSaveDialog(
        window.通用对话框1,
        [songName = download.songName](const Text& confirmed) { return SongFilePath(songName, confirmed); });
    if (!target) {
        return;
    }
    // The file agreed to is held only until the save ends, not while its box shows.
    const bool saved = !target->path.empty() &&
                       site_client::FetchSongToFile(download.address, target->path, std::move(target->replacing));
    platform::ui::InfoBox(saved ? DownloadSucceededText : DownloadFailedText, platform::ui::ButtonsOkCancel,
                          ResultBoxTitle);
}

}  // namespace player
