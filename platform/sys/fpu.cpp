#include "platform/sys/fpu.h"

#include <cfenv>

namespace platform::sys {

void ResetFloatingPointUnit()
{
    std::fesetenv(FE_DFL_ENV);
    // The default environment masks every exception already; say so plainly,
    // since a library loaded earlier may have unmasked some.
    fedisableexcept(FE_ALL_EXCEPT);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
}

}  // namespace platform::sys
