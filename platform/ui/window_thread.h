// The window thread: the one thread that touches widgets. Every kit operation,
// dialog and box goes through RunOnWindowThread, so it can be called from any
// thread.
#pragma once

#include <functional>
#include <memory>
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

// On the window thread: runs `work` on a counted thread of its own and,
// until it has finished, serves the window thread's events except user input,
// which waits until after (UserInputHold). So the windows are drawn, timers
// tick and other threads' calls are served meanwhile, while the user's input
// waits as if `work` ran on the window thread itself; a close of a form window
// is served at once. Elsewhere, or when no thread can be started, runs `work`
// directly. A failure thrown by `work` is thrown here.
void RunOffWindowThread(const std::function<void()>& work);

class WindowReply;

// For a caller on any thread but the window thread (which would wait on
// itself): runs `start` on the window thread while the caller waits, then
// waits, without holding the window thread, until the window thread sends the
// reply that `start` was given (and kept, by copying it). True once the reply
// has been sent. False, at once, when shutdown has begun, when it begins
// while the reply is still due, and when every copy of the reply is gone
// unsent. A failure thrown by the reply's work is thrown here.
bool AwaitWindowReply(const std::function<void(const WindowReply&)>& start);

// The window thread's later answer to a caller waiting in AwaitWindowReply.
// Copies share one reply.
class WindowReply {
public:
    // On the window thread: runs `work` while the caller still waits (so work
    // may use what the caller lent it), then releases the caller. Runs nothing
    // and gives false when the caller no longer waits or the reply was sent
    // already.
    bool Send(const std::function<void()>& work) const;

private:
    friend bool AwaitWindowReply(const std::function<void(const WindowReply&)>& start);
    class Link;
    explicit WindowReply(std::shared_ptr<Link> link);

    std::shared_ptr<Link> link_;
};

}  // namespace platform::ui
