// The window thread: the one thread that touches widgets. Every kit operation,
// dialog and box goes through RunOnWindowThread, so it can be called from any
// thread.
#pragma once

#include <functional>
#include <utility>

namespace platform::ui {

// True on the thread of the QApplication, and on any thread while no
// QApplication exists.
bool OnWindowThread();

// Runs `work` on the window thread: directly when called there, otherwise
// queued to it while the calling thread waits for it to finish. Once the
// program's shutdown has begun, a call from another thread does not run
// `work` (nor does one still waiting when shutdown begins) and gives false at
// once; otherwise gives true.
bool RunOnWindowThread(const std::function<void()>& work);

// The same for work with a result; gives `neutral` when the work did not run.
template <typename Result, typename Work>
Result CallOnWindowThread(Work&& work, Result neutral)
{
    Result result = std::move(neutral);
    RunOnWindowThread([&] { result = work(); });
    return result;
}

}  // namespace platform::ui
