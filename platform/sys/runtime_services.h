// The runtime's numbered services and the bitmaps they make.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace platform::sys {

// Service 1003: turns picture bytes in memory into a bitmap.
inline constexpr std::int32_t PictureToBitmapService = 1003;

// A bitmap handle: a small positive number, 0 for none.
using BitmapHandle = std::int32_t;

// A decoded picture: `pixels` holds width * height values 0xAARRGGBB, row by
// row from the top.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    bool operator==(const Bitmap&) const = default;
};

// Runs the numbered service `service` with two arguments and returns its
// 32-bit result; an unknown service gives 0.
std::int32_t InvokeRuntimeFunction(std::int32_t service, std::intptr_t first, std::intptr_t second);

// Decodes `length` bytes at `data` as a BMP, JPEG, PNG, GIF (87a or 89a), ICO,
// CUR or PCX picture, recognised by its first bytes, into a new bitmap. Gives
// its handle, or 0 when the bytes (at least 6) are no picture it can decode.
BitmapHandle PictureToBitmap(const std::uint8_t* data, std::intptr_t length);

// The bitmap behind `handle`, or nothing for 0 and unknown handles.
std::optional<Bitmap> FindBitmap(BitmapHandle handle);

}  // namespace platform::sys
