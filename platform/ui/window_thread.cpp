#include "platform/ui/window_thread.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

#include <QCoreApplication>
#include <QThread>

#include "platform/sys/threads.h"
#include "platform/ui/modal.h"

namespace platform::ui {
namespace {

// One lock and one condition for every call waiting on the window thread;
// shutdown wakes them all.
std::mutex callLock;
std::condition_variable callChanged;

struct QueuedCall {
    const std::function<void()>* work = nullptr;  // used only while the caller waits
    bool started = false;
    bool done = false;
    bool abandoned = false;
    std::exception_ptr failure;
};

void ReleaseWaitingCalls()
{
    { std::lock_guard lock(callLock); }
    callChanged.notify_all();
}

void RunQueuedCall(QueuedCall& call)
{
    {
        std::lock_guard lock(callLock);
        if (call.abandoned)
            return;
        call.started = true;
    }
    std::exception_ptr failure;
    try {
        (*call.work)();
    } catch (...) {
        failure = std::current_exception();
    }
    {
        std::lock_guard lock(callLock);
        call.failure = failure;
        call.done = true;
    }
    callChanged.notify_all();
}

}  // namespace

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

    auto call = std::make_shared<QueuedCall>();
    call->work = &work;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [call] { RunQueuedCall(*call); }, Qt::QueuedConnection);

    std::unique_lock lock(callLock);
    callChanged.wait(lock, [&] {
        return call->done || (platform::sys::ShutdownBegun() && !call->started);
    });
    if (!call->done) {
        call->abandoned = true;
        return false;
    }
    if (call->failure)
        std::rethrow_exception(call->failure);
    return true;
}

}  // namespace platform::ui
