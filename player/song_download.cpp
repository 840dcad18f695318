#include "player/song_download.h"

#include "platform/sys/safe_file.h"
#include "platform/sys/start_thread.h"
#include "platform/ui/common_dlg.h"
#include "platform/ui/message_box.h"
#include "player/globals.h"
#include "player/player_window.h"
#include "site_client/resolve_song_address.h"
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

// Saves the song at `address` as its name + ".mp3" in the current folder. A
// name that does not read cleanly as GBK, that would place the file
// elsewhere, or that Windows could not create, fetches and saves nothing.
bool SaveSong(const Text& songName, const Text& address)
{
    return platform::sys::IsPlainFileName(songName) && site_client::FetchSongToFile(address, SongFileName(songName));
}

}  // namespace

void OnDownloadMenuSelect(PlayerWindow& window)
{
    ResolvedSongAddress.Set(site_client::ResolveSongAddress(MenuSongId.Get()));
    DownloadSongAddress.Set(ResolvedSongAddress.Get());
    window.通用对话框1.FileName(SongFileName(MenuSongName.Get()));
    platform::sys::StartThread(DownloadSongThread);
}

void DownloadSongThread(std::int32_t)
{
    platform::ui::CurrentForm<PlayerWindow>::With(DownloadSong);
}

void DownloadSong(PlayerWindow& window)
{
    if (!platform::ui::OpenCommonDialog(window.通用对话框1)) {
        return;
    }
    const bool saved = SaveSong(MenuSongName.Get(), DownloadSongAddress.Get());
    platform::ui::InfoBox(saved ? DownloadSucceededText : DownloadFailedText, platform::ui::ButtonsOkCancel,
                          ResultBoxTitle);
}

}  // namespace player
