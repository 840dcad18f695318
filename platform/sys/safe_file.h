// Writing a file whole or not at all.
#pragma once

#include "platform/text/text.h"

namespace platform::sys {

// Writes `data` as file `fileName` (GBK, converted for the file system; a
// relative name lies in the current folder). The bytes go to a new temporary
// file in the same folder, which is flushed to disk, closed and then renamed
// over `fileName`. True when the complete file is in place. On any failure
// the temporary file is removed and a file already named `fileName` is left
// untouched. An empty `data` makes an empty file.
bool WriteFileWhole(const text::Text& fileName, const text::ByteBuffer& data);

// True when `name` can name a file in the current folder on every system the
// programs save for: it does not leave the folder (no "/" or "\", not "." or
// ".."), and holds none of : * ? " < > | nor a control character. GBK aware:
// the second byte of a double-byte character is never taken for one of these.
// The empty name is allowed.
bool IsPlainFileName(const text::Text& name);

}  // namespace platform::sys
