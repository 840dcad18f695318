// Conversion between the programs' texts (GBK, read as GB18030) and UTF-8,
// used only at the edges: Qt, file-system paths. GB18030 holds every Unicode
// character, so a name taken in from UTF-8 comes back unchanged.
#pragma once

#include <string>

#include "platform/text/text.h"

namespace platform::text {

// A byte that cannot be read becomes U+FFFD.
std::string GbkToUtf8(const Text& text);
// A byte sequence that is not UTF-8 becomes "?".
Text Utf8ToGbk(const std::string& utf8);

}  // namespace platform::text
