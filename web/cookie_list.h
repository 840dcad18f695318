// Cookie lists: items "name=value" or bare names, separated by ";". Spaces
// are the ASCII space and the full-width space A1 A1; equality is byte for
// byte.
#pragma once

#include <cstdint>

#include "platform/text/text.h"

namespace web {

using platform::text::Text;
using platform::text::TextArray;

// Merges `newCookies` into `oldCookies`: the new items in their order, then
// the old items whose name no new item has. Items ending "=deleted" and
// repeated items are left out; the merged list joins items with "; ".
// Both arguments lose their spaces first; `oldCookies` receives the merged
// list, of which the result is a copy.
Text MergeCookies(Text& oldCookies, Text& newCookies);
// The text before the item's first "=" (all of it when there is none),
// trimmed of spaces.
Text CookieName(const Text& item);
// Whether some item has exactly this name.
bool HasCookieName(const TextArray& items, const Text& name);
// The items of `text` without repeats, joined by `separator`.
Text RemoveDuplicateItems(const Text& text, const Text& separator);
// The 1-based index of the first item equal to `text`, or -1.
std::int32_t IndexOfItem(const TextArray& items, const Text& text);

}  // namespace web
