// Picture bytes to bitmaps through runtime service 1003: every format the
// service knows, recognised by its first bytes; 0 for anything else.
#include <gmock/gmock.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sys/runtime_services.h"

namespace platform::sys {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes FromHex(std::string_view hex)
{
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// A PCX header for a 2 by 2 picture, followed by `data`.
Bytes Pcx(std::uint8_t bitsPerPixel, std::uint8_t planes, const Bytes& data)
{
    Bytes bytes(128 + data.size());
    std::copy(data.begin(), data.end(), bytes.begin() + 128);
    bytes[0] = 0x0A;  // manufacturer
    bytes[1] = 5;     // version
    bytes[2] = 1;     // run-length coded
    bytes[3] = bitsPerPixel;
    bytes[8] = 1;  // x max
    bytes[10] = 1;  // y max
    bytes[65] = planes;
    bytes[66] = 2;  // bytes per line and plane
    return bytes;
}

// 2 by 2 pictures: red, blue in the top row; green, white below.
const Bytes Png = FromHex("89504e470d0a1a0a0000000d49484452000000020000000202030000000fd8e5b70000000c504c5445ff00000000ff00ff00ffffff5b1ced5d0000000c4944415408d7631060d8000000e400c1f68bf7080000000049454e44ae426082");
const Bytes Jpeg = FromHex("ffd8ffe000104a46494600010100000100010000ffdb00430001010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101ffdb00430101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101010101ffc00011080002000203011100021101031101ffc4001400010000000000000000000000000000000affc4001b10000203010101000000000000000000000405030607020809ffc4001501010100000000000000000000000000000607ffc4001b11000203010101000000000000000000000406030507020801ffda000c03010002110311003f00581847ce0f9e165c3f1ab1d8fc19e307f617f94e76e9ebd75e5cc3dab974e5ad4139cd1b3668751a739933646cf39879e64f31461534a4112c9349df7d20f3e7a87d315581e215757e89dd2b6b6b720cd40aeae035b7f0c10010d329471020841d8231c51051e38e01c68238e18218f88a2e39e39e79f91fc5cf39f71dc9de9e8d2dd1d9d334446c71716c266636a6c6a6356aab861666661b8eccb7be60bdb730cb4b9b9b430ab1b4b128938e267267965ebfffd9");
const Bytes Bmp = FromHex("424d7e0000000000000076000000280000000200000002000000010004000000000008000000000000000000000010000000100000000000ff00ff00000000ff0000ffffff000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000002300000001000000");
const Bytes Gif89 = FromHex("47494638396102000200f10000ff00000000ff00ff00ffffff21f904000000000021ff0b496d6167654d616769636b0d67616d6d613d302e3435343535002c0000000002000200000203443405003b");
const Bytes Gif87 = FromHex("47494638376102000200f10000ff00000000ff00ff00ffffff2c0000000002000200000203443405003b");
const Bytes Ico = FromHex("00000100010002021000010004007800000016000000280000000200000004000000010004000000000008000000000000000000000010000000100000000000ff00ff00000000ff0000ffffff0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000023000000010000000000000000000000");
// Palette indices 0 to 3, then the 256-colour palette.
const Bytes Pcx8 = [] {
    Bytes pcx = Pcx(8, 1, FromHex("000102030cff00000000ff00ff00ffffff"));
    pcx.resize(pcx.size() + 256 * 3 - 12);
    return pcx;
}();
// The same with each line padded to four bytes.
const Bytes Pcx8Padded = [] {
    Bytes pcx = Pcx(8, 1, FromHex("00010000020300000cff00000000ff00ff00ffffff"));
    pcx[66] = 4;
    pcx.resize(pcx.size() + 256 * 3 - 12);
    return pcx;
}();
// Red, green and blue planes of each line, run-length coded.
const Bytes Pcx24 = Pcx(8, 3, FromHex("c1ff00c20000c1ff00c1ffc2ff00c1ff"));

const std::vector<std::uint32_t> Expected = {0xFFFF0000, 0xFF0000FF, 0xFF00FF00, 0xFFFFFFFF};

Bytes AsCursor(Bytes icon)
{
    icon[2] = 2;  // the resource type: 1 icon, 2 cursor
    return icon;
}

std::int32_t Decode(const Bytes& bytes)
{
    return InvokeRuntimeFunction(PictureToBitmapService, reinterpret_cast<std::intptr_t>(bytes.data()),
                                 static_cast<std::intptr_t>(bytes.size()));
}

bool Near(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) {
            return false;
        }
    }
    return true;
}

TEST(PictureToBitmap, DecodesEveryKnownFormat)
{
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {{"PNG", Png},   {"JPEG", Jpeg}, {"BMP", Bmp},  {"GIF89a", Gif89}, {"GIF87a", Gif87},
                 {"ICO", Ico},   {"CUR", AsCursor(Ico)}, {"PCX 8-bit", Pcx8}, {"PCX 24-bit", Pcx24},
                 {"PCX with padded lines", Pcx8Padded}};
    for (const auto& c : cases) {
        const std::int32_t handle = Decode(c.bytes);
        ASSERT_GT(handle, 0) << c.name;
        const std::optional<Bitmap> bitmap = FindBitmap(handle);
        ASSERT_TRUE(bitmap) << c.name;
        EXPECT_EQ(bitmap->width, 2) << c.name;
        EXPECT_EQ(bitmap->height, 2) << c.name;
        ASSERT_EQ(bitmap->pixels.size(), Expected.size()) << c.name;
        for (std::size_t i = 0; i < Expected.size(); ++i) {
            EXPECT_PRED2(Near, bitmap->pixels[i], Expected[i]) << c.name << " pixel " << i;
        }
    }
}

TEST(PictureToBitmap, GivesZeroForBytesThatAreNoPicture)
{
    Bytes truncatedPng(Png.begin(), Png.begin() + 40);
    Bytes damagedJpeg = Jpeg;
    damagedJpeg.resize(20);
    Bytes shortPcx(Pcx24.begin(), Pcx24.begin() + 130);
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {{"empty", {}},
                 {"five bytes of a PNG", Bytes(Png.begin(), Png.begin() + 5)},
                 {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}},
                 {"truncated PNG", truncatedPng},
                 {"damaged JPEG", damagedJpeg},
                 {"GIF of another version", {'G', 'I', 'F', '9', '0', 'a', 2, 0, 2, 0, 0, 0}},
                 {"PCX without its data", shortPcx}};
    for (const auto& c : cases) {
        EXPECT_EQ(Decode(c.bytes), 0) << c.name;
    }
    EXPECT_EQ(InvokeRuntimeFunction(PictureToBitmapService, 0, 100), 0);
}

// A PCX header of a picture of `width` by `height` with `planes` 8-bit
// planes of `bytesPerLine` each, followed by `runs` runs of 63 bytes each.
Bytes PcxClaiming(int width, int height, std::uint8_t planes, int bytesPerLine, std::size_t runs)
{
    Bytes bytes = Pcx(8, planes, {});
    for (std::size_t i = 0; i < runs; ++i) {
        bytes.insert(bytes.end(), {0xFF, 0xFF});
    }
    const auto putWord = [&](std::size_t offset, int value) {
        bytes[offset] = static_cast<std::uint8_t>(value);
        bytes[offset + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    putWord(8, width - 1);
    putWord(10, height - 1);
    putWord(66, bytesPerLine);
    return bytes;
}

// Keeps the address space of this process within `headroom` bytes of what
// it uses now.
void LimitAddressSpace(std::size_t headroom)
{
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit limited{limit, limit};
    ::setrlimit(RLIMIT_AS, &limited);
}

TEST(PictureToBitmap, ImplausiblePcxIsRefusedWithoutReservingWhatItClaims)
{
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        // 134 bytes asking for 12.9 GB: lines of 65,535 bytes for a picture one pixel wide.
        {"lines far longer than the width needs", PcxClaiming(1, 65536, 3, 65535, 3)},
        // 134 bytes asking for 268 MB: lines as long as the width needs.
        {"more pixels than the runs can give", PcxClaiming(65535, 1024, 4, 65535, 3)},
        // 4 MB of runs that do fill the 134 MB of such long lines.
        {"long lines that the runs fill", PcxClaiming(1, 2048, 1, 65535, 2048 * 65535 / 63 + 1)},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                LimitAddressSpace(std::size_t{64} << 20);
                std::exit(Decode(c.bytes) == 0 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

TEST(PictureToBitmap, HandlesAreNewAndUnknownOnesFindNothing)
{
    const std::int32_t first = Decode(Png);
    const std::int32_t second = Decode(Png);
    EXPECT_GT(first, 0);
    EXPECT_NE(first, second);
    EXPECT_FALSE(FindBitmap(0));
    EXPECT_FALSE(FindBitmap(second + 1000));
}

TEST(InvokeRuntimeFunction, UnknownServiceGivesZero)
{
    EXPECT_EQ(InvokeRuntimeFunction(1002, reinterpret_cast<std::intptr_t>(Png.data()),
                                    static_cast<std::intptr_t>(Png.size())),
              0);
}

}  // namespace
}  // namespace platform::sys
