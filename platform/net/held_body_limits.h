// Bounds of a fetch that holds its whole body in memory: the page fetch and
// the HTTP request routine. A download streamed into a file has neither; it
// is bound only by StallTimeout, as every transfer is.
#pragma once

#include <chrono>
#include <cstddef>

namespace platform::net {

// The most body bytes such a fetch holds. A body that goes on beyond them
// ends the fetch as a failed read with the first MaxHeldBodyBytes bytes.
inline constexpr std::size_t MaxHeldBodyBytes = std::size_t{256} << 20;
// The time such a fetch may take from its start to the end of its body. One
// not complete by then ends as a failed read with the bytes read so far.
inline constexpr std::chrono::milliseconds HeldBodyDeadline = std::chrono::seconds(60);

// A transfer, held or streamed, that receives nothing for this long fails.
inline constexpr std::chrono::seconds StallTimeout = std::chrono::seconds(60);

struct HeldBodyLimits {
    std::size_t maxBytes = MaxHeldBodyBytes;
    std::chrono::milliseconds deadline = HeldBodyDeadline;
};

}  // namespace platform::net
