#include "platform/sys/decompress.h"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

namespace platform::sys {
namespace {

constexpr std::size_t HeaderSize = 8;
constexpr std::size_t InflateChunk = 64 * 1024;

std::uint32_t ReadLittleEndian32(const text::ByteBuffer& bytes, std::size_t offset)
{
    return static_cast<std::uint32_t>(bytes[offset]) | static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Twice the stated size as a 32-bit signed value, or 0 when that is not positive.
std::size_t OutputCapacity(std::uint32_t statedSize)
{
    const auto doubled = static_cast<std::int32_t>(statedSize * 2u);
    return doubled > 0 ? static_cast<std::size_t>(doubled) : 0;
}

// Inflates the zlib stream in `input` to its end, into at most `capacity`
// bytes. The output grows as the stream produces bytes, so a large stated size
// costs nothing up front.
text::ByteBuffer InflateWithin(const std::uint8_t* input, std::size_t inputSize, std::size_t capacity)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK) {
        return {};
    }
    stream.next_in = const_cast<Bytef*>(input);
    stream.avail_in = static_cast<uInt>(inputSize);
    text::ByteBuffer output;
    int status = Z_OK;
    while (status == Z_OK && output.size() < capacity) {
        const std::size_t produced = output.size();
        const std::size_t chunk = std::min(InflateChunk, capacity - produced);
        output.resize(produced + chunk);
        stream.next_out = output.data() + produced;
        stream.avail_out = static_cast<uInt>(chunk);
        status = inflate(&stream, Z_NO_FLUSH);
        output.resize(produced + chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    if (status != Z_STREAM_END) {
        return {};
    }
    return output;
}

}  // namespace

text::ByteBuffer DecompressData(const text::ByteBuffer& packed)
{
    if (packed.size() < HeaderSize || ReadLittleEndian32(packed, 0) != CompressedDataMagic) {
        return {};
    }
    const std::size_t capacity = OutputCapacity(ReadLittleEndian32(packed, 4));
    if (capacity == 0) {
        return {};
    }
    return InflateWithin(packed.data() + HeaderSize, packed.size() - HeaderSize, capacity);
}

}  // namespace platform::sys
