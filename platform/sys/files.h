// The file commands of the runtime: existence, writing, the program's directory.
#pragma once

#include "platform/text/text.h"

namespace platform::sys {

// True when anything of that name exists: a file, a folder or another entry.
// `path` is GBK text.
bool FileExists(const text::Text& path);

// Creates the file `path` (GBK text), or replaces an existing one, with
// `bytes`. Gives true when every byte was written; on failure gives false and
// leaves the folder as it was (the file is written whole, see safe_file.h).
bool WriteToFile(const text::Text& path, const text::ByteBuffer& bytes);

// The directory holding the running program (GBK text), without a trailing
// separator.
text::Text RunDirectory();

}  // namespace platform::sys
