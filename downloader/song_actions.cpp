#include "downloader/song_actions.h"

#include <mutex>
#include <optional>
#include <utility>

#include "downloader/downloader_window.h"
#include "downloader/globals.h"
#include "platform/ui/common_dlg.h"
#include "platform/ui/message_box.h"
#include "site_client/resolve_song_address.h"
#include "site_client/song_fetch.h"
#include "web/worker_thread.h"

namespace downloader {

namespace ui = platform::ui;
using platform::text::Text;

namespace {

// Keeps storing an address and showing it together, so that of two look-ups
// that end at once the address stored last is also the one shown.
std::mutex publishLock;

void PublishAddress(DownloaderWindow& window, const Text& address)
{
    std::lock_guard guard(publishLock);
    ResolvedAddress.Set(address);
    window.编辑框EX2.Content(address);
}

}  // namespace

void OnGetAddressButtonClick()
{
    web::CreateWorkerThread(ResolveEnteredSongThread);
}

void OnDownloadButtonClick()
{
    web::CreateWorkerThread(DownloadResolvedSongThread);
}

void OnPlayButtonClick(DownloaderWindow& window)
{
    window.媒体播放1.Open(ResolvedAddress.Get());
    window.媒体播放1.Play(-1);
}

void OnPauseButtonClick(DownloaderWindow& window)
{
    window.媒体播放1.PauseResume();
}

void OnStopButtonClick(DownloaderWindow& window)
{
    window.媒体播放1.Stop();
}

void ResolveEnteredSongThread(std::int32_t)
{
    ui::CurrentForm<DownloaderWindow>::With(ResolveEnteredSong);
}

void DownloadResolvedSongThread(std::int32_t)
{
    ui::CurrentForm<DownloaderWindow>::With(DownloadResolvedSong);
}

void ResolveEnteredSong(DownloaderWindow& window)
{
    const Text songId = window.编辑框EX1.Content();
    const Text address = site_client::ResolveSongAddress(songId, [&window] { return window.编辑框EX1.Content(); });
    PublishAddress(window, address);
}

void DownloadResolvedSong(DownloaderWindow& window)
{
    std::optional<ui::SaveTarget> target = ui::OpenSaveDialog(
        window.通用对话框1, [](const Text& confirmed) { return confirmed + SongFileExtension; });
    if (!target) {
        return;
    }
    // The file agreed to is held only until the save ends, not while its box shows.
    const bool saved =
        site_client::FetchSongToFile(ResolvedAddress.Get(), target->path, std::move(target->replacing));
    ui::exui_xinxikuangEX_qitamingling(saved ? DownloadSucceededText : DownloadFailedText, ui::ButtonsOkCancel,
                                       ResultBoxTitle);
}

}  // namespace downloader
