// A text that the window thread and worker threads share.
#pragma once

#include <mutex>

#include "platform/text/text.h"

namespace platform::text {

// Replaced whole under a lock and read as a copy, so a reader on another
// thread always sees either the old or the new text, never a freed one.
class SharedText {
public:
    Text Get() const
    {
        std::lock_guard lock(mutex_);
        return text_;
    }

    void Set(Text text)
    {
        std::lock_guard lock(mutex_);
        text_.swap(text);
    }

    void Clear() { Set({}); }

private:
    mutable std::mutex mutex_;
    Text text_;
};

}  // namespace platform::text
