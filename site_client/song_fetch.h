// Saving a song fetched from the site to a file, the one way both programs
// save songs.
#pragma once

#include <chrono>
#include <optional>

#include "platform/net/held_body_limits.h"
#include "platform/sys/safe_file.h"
#include "platform/text/text.h"

namespace site_client {

// Texts of the box that reports a saved song (GBK), in both programs.
inline const platform::text::Text DownloadSucceededText = "\xCF\xC2\xD4\xD8\xB3\xC9\xB9\xA6";  // 下载成功
inline const platform::text::Text DownloadFailedText = "\xCF\xC2\xD4\xD8\xCA\xA7\xB0\xDC";     // 下载失败
inline const platform::text::Text ResultBoxTitle = "Tavik";
// The extension of a saved song's file.
inline const platform::text::Text SongFileExtension = ".mp3";

// Fetches `url` and writes its body as file `fileName` (GBK; a relative name
// lies in the current folder), whole or not at all. True only when the
// transfer was answered with a 2xx status, read a body to its very end, and
// that body now lies complete in the file; a transfer that receives nothing
// for `stallTimeout` fails. The file takes its name only while the name is
// free or holds the file `replacing` (the one the user agreed to replace):
// a file that took the name meanwhile makes it fail. On false an existing
// file of that name is left as it was and nothing else is left behind.
bool FetchSongToFile(const platform::text::Text& url, const platform::text::Text& fileName,
                     std::optional<platform::sys::FileIdentity> replacing = std::nullopt,
                     std::chrono::seconds stallTimeout = platform::net::StallTimeout);

}  // namespace site_client
