#include "platform/sys/fatal_error.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace platform::sys {
namespace {

std::atomic<FatalErrorPresenter> installedPresenter{nullptr};

void WriteToStandardError(const text::Text& message)
{
    const text::Text line = message + "\n";
    std::size_t written = 0;
    while (written < line.size()) {
        const ssize_t result = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (result <= 0) {
            return;
        }
        written += static_cast<std::size_t>(result);
    }
}

}  // namespace

void ShowFatalError(const text::Text& message)
{
    const FatalErrorPresenter presenter = installedPresenter.load();
    if (presenter != nullptr) {
        presenter(message);
    } else {
        WriteToStandardError(message);
    }
    std::_Exit(EXIT_FAILURE);
}

void SetFatalErrorPresenter(FatalErrorPresenter presenter)
{
    installedPresenter.store(presenter);
}

}  // namespace platform::sys
