// Loading a library by name and binding its functions by name, for the run.
#pragma once

#include "platform/text/text.h"

namespace platform::sys {

// Loads the library `name` (for instance "APlayerCaller.dll"): first from the
// library directory (the program's directory unless set otherwise), then by
// bare name from the system's search path. A library is loaded once and kept
// for the run. When it cannot be loaded, the fatal error box names it and the
// program ends.
void* LoadLibraryByName(const text::Text& name);

// The address of `function` in the library `library`, loading the library as
// LoadLibraryByName does. When the function is missing, the fatal error box
// names it and its library, and the program ends.
void* BindLibraryFunction(const text::Text& library, const text::Text& function);

// Sets the directory searched first (GBK text, no trailing separator); the
// empty text restores the program's directory. Affects later loads only.
void SetLibraryDirectory(const text::Text& directory);

// The directory searched first.
text::Text LibraryDirectory();

}  // namespace platform::sys
