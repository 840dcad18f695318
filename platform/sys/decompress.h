// Unpacking of data packed as magic, unpacked size and a zlib stream.
#pragma once

#include <cstdint>

#include "platform/text/text.h"

namespace platform::sys {

// The first four bytes of packed data (bytes 0D 0F 3E 03 on disk).
inline constexpr std::uint32_t CompressedDataMagic = 0x033E0F0D;

// Unpacks `packed`: 4-byte magic, unpacked size (unsigned 32-bit,
// little-endian), then a zlib stream. The stream must end within twice the
// stated size; the result is the inflated bytes, or empty when the header is
// short or wrong, the doubled size is not a positive 32-bit value, the stream
// is damaged or does not end in time.
text::ByteBuffer DecompressData(const text::ByteBuffer& packed);

}  // namespace platform::sys
