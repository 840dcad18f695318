#include "platform/ui/window_thread.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include "platform/sys/threads.h"
#include "platform/ui/input_hold.h"
#include "platform/ui/modal.h"

namespace platform::ui {
namespace {

// One lock and one condition for every call waiting on the window thread;
// shutdown wakes them all.
std::mutex callLock;
std::condition_variable callChanged;

// The progress of work that the window thread does for a waiting caller,
// guarded by callLock.
struct Progress {
    bool started = false;
    bool done = false;
    bool dropped = false;    // the work will never be done (a reply gone unsent)
    bool abandoned = false;  // the caller no longer waits
    std::exception_ptr failure;
};

void ReleaseWaitingCalls()
{
    { std::lock_guard lock(callLock); }
    callChanged.notify_all();
}

// Runs `work` on the window thread for the caller waiting on `progress`,
// then releases the caller. Runs nothing and gives false when the caller no
// longer waits or the work has run already. What `work` throws goes to the
// caller.
bool RunFor(Progress& progress, const std::function<void()>& work)
{
    {
        std::lock_guard lock(callLock);
        if (progress.abandoned || progress.started)
            return false;
        progress.started = true;
    }
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(callLock);
        progress.failure = failure;
        progress.done = true;
    }
    callChanged.notify_all();
    return true;
}

// Waits until the work is done; false when it never will be, or shutdown has
// begun before it started (the caller then no longer waits).
bool AwaitDone(Progress& progress)
{
    std::unique_lock lock(callLock);
    callChanged.wait(lock, [&] {
        return progress.done || progress.dropped || (platform::sys::ShutdownBegun() && !progress.started);
    });
    if (!progress.done) {
        progress.abandoned = true;
        return false;
    }
    if (progress.failure)
        std::rethrow_exception(progress.failure);
    return true;
}

}  // namespace

// Shared by the copies of a reply; the last copy gone unsent releases the
// caller.
class WindowReply::Link {
public:
    Link() : progress_(std::make_shared<Progress>()) {}
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;
    ~Link()
    {
        {
            std::lock_guard lock(callLock);
            progress_->dropped = true;
        }
        callChanged.notify_all();
    }

    const std::shared_ptr<Progress>& Shared() const { return progress_; }

private:
    std::shared_ptr<Progress> progress_;
};

void InstallWindowShutdown()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        platform::sys::AddShutdownHandler([] {
            ReleaseWaitingCalls();
            CloseModalWindows();
        });
    });
}

bool OnWindowThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application == nullptr || QThread::currentThread() == application->thread();
}

bool RunOnWindowThread(const std::function<void()>& work)
{
    if (OnWindowThread()) {
        work();
        return true;
    }
    InstallWindowShutdown();
    if (platform::sys::ShutdownBegun())
        return false;

    // `work` is used only while this caller waits.
    auto progress = std::make_shared<Progress>();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [progress, &work] { RunFor(*progress, work); }, Qt::QueuedConnection);
    return AwaitDone(*progress);
}

void RunOffWindowThread(const std::function<void()>& work)
{
    if (QCoreApplication::instance() == nullptr || !OnWindowThread()) {
        work();
        return;
    }
    // Shared, so that it outlives whichever side lets go of it last.
    struct Run {
        std::mutex lock;
        std::condition_variable ended;
        bool done = false;
        std::exception_ptr failure;
    };
    const auto run = std::make_shared<Run>();
    QEventLoop loop;
    const auto started = platform::sys::StartCountedThread(
        [run, &work, &loop] {
            std::exception_ptr failure;
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard guard(run->lock);
            run->failure = failure;
            run->done = true;
            QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
            run->ended.notify_all();
        },
        nullptr);
    if (started == 0) {
        work();
        return;
    }
    {
        const UserInputHold hold;
        loop.exec();
    }
    // The loop ends early only when the application quits; the work is
    // waited for all the same, and the loop's pending quit goes with it.
    std::unique_lock guard(run->lock);
    run->ended.wait(guard, [&] { return run->done; });
    if (run->failure)
        std::rethrow_exception(run->failure);
}

WindowReply::WindowReply(std::shared_ptr<Link> link) : link_(std::move(link)) {}

bool WindowReply::Send(const std::function<void()>& work) const
{
    return RunFor(*link_->Shared(), work);
}

bool AwaitWindowReply(const std::function<void(const WindowReply&)>& start)
{
    std::shared_ptr<Progress> progress;
    {
        // The window thread keeps copies of the reply; this one goes here.
        const WindowReply reply(std::make_shared<WindowReply::Link>());
        progress = reply.link_->Shared();
        if (!RunOnWindowThread([&] { start(reply); }))
            return false;
    }
    return AwaitDone(*progress);
}

}  // namespace platform::ui
