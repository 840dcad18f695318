#include "web/cookie_list.h"

#include "platform/text/text_ops.h"

namespace web {

using namespace platform::text;

namespace {

const Text kDeletedSuffix = "=deleted";
const Text kJoin = "; ";

bool IsDeletionItem(const Text& item) { return TextRight(item, TextLength(kDeletedSuffix)) == kDeletedSuffix; }

}  // namespace

Text CookieName(const Text& item) {
    int equals = FindText(item, "=");
    return TrimSpaces(equals == -1 ? item : TextLeft(item, equals - 1));
}

bool HasCookieName(const TextArray& items, const Text& name) {
    const int count = items.Count();
    for (int i = 1; i <= count; ++i) {
        if (CookieName(items[i]) == name) {
            return true;
        }
    }
    return false;
}

std::int32_t IndexOfItem(const TextArray& items, const Text& text) {
    for (int i = 1; i <= items.Count(); ++i) {
        if (items[i] == text) {
            return i;
        }
    }
    return -1;
}

Text RemoveDuplicateItems(const Text& text, const Text& separator) {
    TextArray kept;
    Text output;
    for (const Text& piece : SplitText(text, separator)) {
        if (IndexOfItem(kept, piece) == -1) {
            kept.Append(piece);
            output += piece + separator;
        }
    }
    return TextLeft(output, TextLength(output) - TextLength(separator));
}

Text MergeCookies(Text& oldCookies, Text& newCookies) {
    oldCookies = RemoveAllSpaces(oldCookies);
    newCookies = RemoveAllSpaces(newCookies);
    const TextArray oldItems = SplitText(oldCookies, Text(";"));
    TextArray merged = SplitText(newCookies, Text(";"));
    const int oldCount = oldItems.Count();
    for (int i = 1; i <= oldCount; ++i) {
        if (!HasCookieName(merged, CookieName(oldItems[i]))) {
            merged.Append(oldItems[i]);
        }
    }
    oldCookies.clear();
    for (const Text& item : merged) {
        if (!IsDeletionItem(item)) {
            oldCookies += item + kJoin;
        }
    }
    oldCookies = TextLeft(oldCookies, TextLength(oldCookies) - TextLength(kJoin));
    oldCookies = RemoveDuplicateItems(oldCookies, kJoin);
    return oldCookies;
}

}  // namespace web
