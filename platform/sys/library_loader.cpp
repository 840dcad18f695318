#include "platform/sys/library_loader.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

#include "platform/sys/fatal_error.h"
#include "platform/sys/files.h"
#include "platform/text/code_page.h"

namespace platform::sys {
namespace {

struct LoaderState {
    std::mutex lock;
    text::Text directory;  // empty: the program's directory
    std::map<text::Text, void*> libraries;
};

LoaderState& State()
{
    static LoaderState state;
    return state;
}

void* OpenLibrary(const text::Text& directory, const text::Text& name)
{
    const std::string local = text::GbkToUtf8(directory + "/" + name);
    if (void* library = ::dlopen(local.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        return library;
    }
    return ::dlopen(text::GbkToUtf8(name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

text::Text DirectoryLocked(const LoaderState& state)
{
    return state.directory.empty() ? RunDirectory() : state.directory;
}

}  // namespace

void* LoadLibraryByName(const text::Text& name)
{
    void* library = nullptr;
    {
        LoaderState& state = State();
        std::lock_guard guard(state.lock);
        auto known = state.libraries.find(name);
        if (known != state.libraries.end()) {
            return known->second;
        }
        library = OpenLibrary(DirectoryLocked(state), name);
        if (library != nullptr) {
            state.libraries.emplace(name, library);
        }
    }
    if (library == nullptr) {
        ShowFatalError("Cannot load the library " + name + ".");
    }
    return library;
}

void* BindLibraryFunction(const text::Text& library, const text::Text& function)
{
    void* address = ::dlsym(LoadLibraryByName(library), function.c_str());
    if (address == nullptr) {
        ShowFatalError("Cannot find the function " + function + " in the library " + library + ".");
    }
    return address;
}

void SetLibraryDirectory(const text::Text& directory)
{
    LoaderState& state = State();
    std::lock_guard guard(state.lock);
    state.directory = directory;
}

text::Text LibraryDirectory()
{
    LoaderState& state = State();
    std::lock_guard guard(state.lock);
    return DirectoryLocked(state);
}

}  // namespace platform::sys
