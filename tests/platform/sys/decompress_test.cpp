// Unpacking magic, size and zlib stream: the result, and the inputs that give
// nothing.
#include <gmock/gmock.h>
#include <zlib.h>

#include <cstdint>

#include "platform/sys/decompress.h"

namespace platform::sys {
namespace {

using text::ByteBuffer;

ByteBuffer Payload()
{
    ByteBuffer bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
    }
    return bytes;
}

// Magic, `statedSize` and the zlib stream of `payload`.
ByteBuffer Packed(const ByteBuffer& payload, std::uint32_t statedSize, std::uint32_t magic = CompressedDataMagic)
{
    uLongf size = compressBound(static_cast<uLong>(payload.size()));
    ByteBuffer stream(size);
    compress2(stream.data(), &size, payload.data(), static_cast<uLong>(payload.size()), 9);
    ByteBuffer packed;
    for (const std::uint32_t value : {magic, statedSize}) {
        for (int shift = 0; shift < 32; shift += 8) {
            packed.push_back(static_cast<std::uint8_t>(value >> shift));
        }
    }
    packed.insert(packed.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(size));
    return packed;
}

TEST(DecompressData, UnpacksTheStreamWhateverItsStatedSizeWithinTwiceThatSize)
{
    EXPECT_EQ(DecompressData(Packed(Payload(), 1000)), Payload());
    EXPECT_EQ(DecompressData(Packed(Payload(), 500)), Payload());  // exactly twice: enough
    EXPECT_EQ(DecompressData(Packed(Payload(), 0x3FFFFFFF)), Payload());
    const ByteBuffer packed = Packed(Payload(), 1000);
    EXPECT_EQ(ByteBuffer(packed.begin(), packed.begin() + 4), (ByteBuffer{0x0D, 0x0F, 0x3E, 0x03}));
}

TEST(DecompressData, GivesNothingForBadInput)
{
    ByteBuffer damaged = Packed(Payload(), 1000);
    damaged[12] ^= 0xFF;
    const ByteBuffer whole = Packed(Payload(), 1000);
    const ByteBuffer truncated(whole.begin(), whole.end() - 10);
    const struct {
        const char* name;
        ByteBuffer input;
    } cases[] = {
        {"empty", {}},
        {"seven bytes", {0x0D, 0x0F, 0x3E, 0x03, 0xE8, 0x03, 0x00}},
        {"header only", {0x0D, 0x0F, 0x3E, 0x03, 0xE8, 0x03, 0x00, 0x00}},
        {"wrong magic", Packed(Payload(), 1000, 0x033E0F0E)},
        {"stated size 0", Packed(Payload(), 0)},
        {"doubled size not a positive 32-bit value", Packed(Payload(), 0x40000000)},
        {"doubled size wraps to a small value", Packed(Payload(), 0x80000100)},
        {"stream longer than twice the stated size", Packed(Payload(), 499)},
        {"damaged stream", damaged},
        {"stream without its end", truncated},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(DecompressData(c.input).empty()) << c.name;
    }
}

}  // namespace
}  // namespace platform::sys
