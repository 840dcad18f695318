// Conversion between the programs' texts (GBK, read as GB18030) and UTF-8,
// used only at the edges: Qt, file-system paths. GB18030 holds every Unicode
// character, so a name taken in from UTF-8 comes back unchanged.
#pragma once

#include <optional>
#include <string>

#include "platform/text/text.h"

namespace platform::text {

// A byte that cannot be read becomes U+FFFD.
std::string GbkToUtf8(const Text& text);
// The UTF-8 form of `text` when all of it reads as GB18030; nothing when it
// holds an invalid sequence or ends inside a character.
std::optional<std::string> GbkToUtf8IfValid(const Text& text);
// A byte sequence that is not UTF-8 becomes "?".
Text Utf8ToGbk(const std::string& utf8);

}  // namespace platform::text
