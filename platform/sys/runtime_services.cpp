#include "platform/sys/runtime_services.h"

#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>
#include <png.h>

#include <QByteArray>
#include <QImage>

#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <map>
#include <mutex>
#include <span>

namespace platform::sys {
namespace {

using Bytes = std::span<const std::uint8_t>;

constexpr std::size_t MinimumPictureSize = 6;
constexpr std::uint64_t MaximumPixels = 64u * 1024u * 1024u;

bool PlausibleSize(std::uint64_t width, std::uint64_t height)
{
    return width > 0 && height > 0 && width * height <= MaximumPixels;
}

bool StartsWith(Bytes bytes, std::initializer_list<std::uint8_t> prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

std::uint32_t Opaque(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    return 0xFF000000u | static_cast<std::uint32_t>(red) << 16 | static_cast<std::uint32_t>(green) << 8 | blue;
}

// --- PNG (libpng) --------------------------------------------------------

std::optional<Bitmap> DecodePng(Bytes bytes)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
        return std::nullopt;
    }
    if (!PlausibleSize(image.width, image.height)) {
        png_image_free(&image);
        return std::nullopt;
    }
    // BGRA in memory is 0xAARRGGBB on this little-endian machine.
    image.format = PNG_FORMAT_BGRA;
    Bitmap bitmap{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    bitmap.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
    if (png_image_finish_read(&image, nullptr, bitmap.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return bitmap;
}

// --- JPEG (libjpeg) ------------------------------------------------------

struct JpegDecoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failure{};
    std::vector<std::uint8_t> row;
};

[[noreturn]] void LeaveJpeg(j_common_ptr info)
{
    std::longjmp(static_cast<JpegDecoder*>(info->client_data)->failure, 1);
}

void IgnoreJpegMessage(j_common_ptr) {}

void ReadJpegRows(JpegDecoder& decoder, Bitmap& bitmap)
{
    jpeg_decompress_struct& info = decoder.info;
    decoder.row.resize(static_cast<std::size_t>(info.output_width) * 3);
    bitmap.pixels.reserve(static_cast<std::size_t>(info.output_width) * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[] = {decoder.row.data()};
        jpeg_read_scanlines(&info, rows, 1);
        for (std::size_t x = 0; x < info.output_width; ++x) {
            bitmap.pixels.push_back(Opaque(decoder.row[x * 3], decoder.row[x * 3 + 1], decoder.row[x * 3 + 2]));
        }
    }
}

// Every object touched after setjmp lives in the caller's frame, so nothing
// of this frame has an indeterminate value after a libjpeg error.
bool DecodeJpegInto(Bytes bytes, JpegDecoder& decoder, Bitmap& bitmap)
{
    decoder.info.err = jpeg_std_error(&decoder.errors);
    decoder.errors.error_exit = LeaveJpeg;
    decoder.errors.output_message = IgnoreJpegMessage;
    decoder.info.client_data = &decoder;
    if (setjmp(decoder.failure) != 0) {
        jpeg_destroy_decompress(&decoder.info);
        return false;
    }
    jpeg_create_decompress(&decoder.info);
    jpeg_mem_src(&decoder.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&decoder.info, TRUE);
    decoder.info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&decoder.info);
    if (!PlausibleSize(decoder.info.output_width, decoder.info.output_height)) {
        jpeg_destroy_decompress(&decoder.info);
        return false;
    }
    bitmap.width = static_cast<int>(decoder.info.output_width);
    bitmap.height = static_cast<int>(decoder.info.output_height);
    ReadJpegRows(decoder, bitmap);
    jpeg_finish_decompress(&decoder.info);
    jpeg_destroy_decompress(&decoder.info);
    return true;
}

std::optional<Bitmap> DecodeJpeg(Bytes bytes)
{
    JpegDecoder decoder;
    Bitmap bitmap;
    if (!DecodeJpegInto(bytes, decoder, bitmap)) {
        return std::nullopt;
    }
    return bitmap;
}

// --- BMP, GIF, ICO, CUR (Qt's image readers) ----------------------------

std::optional<Bitmap> DecodeWithQt(Bytes bytes, const char* format)
{
    const QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<qsizetype>(bytes.size()));
    const QImage image = QImage::fromData(data, format).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || !PlausibleSize(static_cast<std::uint64_t>(image.width()),
                                         static_cast<std::uint64_t>(image.height()))) {
        return std::nullopt;
    }
    Bitmap bitmap{image.width(), image.height(), {}};
    bitmap.pixels.reserve(static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
        bitmap.pixels.insert(bitmap.pixels.end(), line, line + image.width());
    }
    return bitmap;
}

// --- PCX (run-length coded planes) ---------------------------------------

constexpr std::size_t PcxHeaderSize = 128;
constexpr std::size_t PcxPaletteSize = 769;  // marker 0x0C and 256 colours
constexpr int MaximumPcxLinePadding = 16;
constexpr std::size_t MaximumPcxRun = 63;

struct PcxHeader {
    int bitsPerPixel = 0;
    int planes = 0;
    int bytesPerLine = 0;
    int width = 0;
    int height = 0;
    bool compressed = false;
};

int ReadPcxWord(Bytes bytes, std::size_t offset)
{
    return bytes[offset] | bytes[offset + 1] << 8;
}

std::optional<PcxHeader> ReadPcxHeader(Bytes bytes)
{
    if (bytes.size() <= PcxHeaderSize || bytes[0] != 0x0A || bytes[2] > 1) {
        return std::nullopt;
    }
    PcxHeader header;
    header.compressed = bytes[2] == 1;
    header.bitsPerPixel = bytes[3];
    header.planes = bytes[65];
    header.bytesPerLine = ReadPcxWord(bytes, 66);
    header.width = ReadPcxWord(bytes, 8) - ReadPcxWord(bytes, 4) + 1;
    header.height = ReadPcxWord(bytes, 10) - ReadPcxWord(bytes, 6) + 1;
    const bool supported = (header.bitsPerPixel == 8 && (header.planes == 1 || header.planes == 3 || header.planes == 4)) ||
                           (header.bitsPerPixel == 1 && header.planes >= 1 && header.planes <= 4);
    if (!supported || header.width <= 0 || header.height <= 0) {
        return std::nullopt;
    }
    // A line's plane holds the bytes its pixels need, padded by writers to
    // an even or a word-aligned count; far more than that is a damaged header.
    const int neededPerLine = (header.width * header.bitsPerPixel + 7) / 8;
    if (header.bytesPerLine < neededPerLine || header.bytesPerLine > neededPerLine + MaximumPcxLinePadding) {
        return std::nullopt;
    }
    return header;
}

// The most bytes that the picture data present can decode to: a run of
// two bytes gives at most 63, an uncoded byte one.
std::size_t MostPcxDataBytes(Bytes bytes, const PcxHeader& header)
{
    const std::size_t present = bytes.size() - PcxHeaderSize;
    return header.compressed ? present / 2 * MaximumPcxRun + present % 2 : present;
}

// The plane bytes of every scan line, run-length decoded; empty when short.
std::vector<std::uint8_t> ReadPcxData(Bytes bytes, const PcxHeader& header)
{
    const std::size_t total = static_cast<std::size_t>(header.bytesPerLine) * static_cast<std::size_t>(header.planes) *
                              static_cast<std::size_t>(header.height);
    if (total > MostPcxDataBytes(bytes, header)) {
        return {};
    }
    std::vector<std::uint8_t> data;
    data.reserve(total);
    std::size_t at = PcxHeaderSize;
    while (data.size() < total && at < bytes.size()) {
        std::uint8_t value = bytes[at++];
        std::size_t count = 1;
        if (header.compressed && (value & 0xC0) == 0xC0) {
            if (at == bytes.size()) {
                break;
            }
            count = value & 0x3F;
            value = bytes[at++];
        }
        data.insert(data.end(), std::min(count, total - data.size()), value);
    }
    if (data.size() < total) {
        data.clear();
    }
    return data;
}

std::array<std::uint32_t, 256> ReadPcxPalette(Bytes bytes, const PcxHeader& header)
{
    std::array<std::uint32_t, 256> palette{};
    const bool trailing = header.bitsPerPixel == 8 && bytes.size() >= PcxHeaderSize + PcxPaletteSize &&
                          bytes[bytes.size() - PcxPaletteSize] == 0x0C;
    const std::size_t start = trailing ? bytes.size() - PcxPaletteSize + 1 : 16;
    const std::size_t colours = trailing ? 256 : 16;
    for (std::size_t i = 0; i < colours; ++i) {
        palette[i] = Opaque(bytes[start + i * 3], bytes[start + i * 3 + 1], bytes[start + i * 3 + 2]);
    }
    if (header.bitsPerPixel == 1 && header.planes == 1) {
        palette[0] = Opaque(0, 0, 0);
        palette[1] = Opaque(0xFF, 0xFF, 0xFF);
    }
    return palette;
}

std::uint32_t PcxPixel(const std::uint8_t* line, const PcxHeader& header, const std::array<std::uint32_t, 256>& palette,
                       int x)
{
    const auto plane = [&](int p) { return line + static_cast<std::ptrdiff_t>(p) * header.bytesPerLine; };
    if (header.bitsPerPixel == 1) {
        int index = 0;
        for (int p = 0; p < header.planes; ++p) {
            index |= ((plane(p)[x / 8] >> (7 - x % 8)) & 1) << p;
        }
        return palette[static_cast<std::size_t>(index)];
    }
    if (header.planes == 1) {
        return palette[plane(0)[x]];
    }
    const std::uint32_t alpha = header.planes == 4 ? plane(3)[x] : 0xFF;
    return (Opaque(plane(0)[x], plane(1)[x], plane(2)[x]) & 0x00FFFFFFu) | alpha << 24;
}

std::optional<Bitmap> DecodePcx(Bytes bytes)
{
    const std::optional<PcxHeader> header = ReadPcxHeader(bytes);
    if (!header || !PlausibleSize(static_cast<std::uint64_t>(header->width), static_cast<std::uint64_t>(header->height))) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> data = ReadPcxData(bytes, *header);
    if (data.empty()) {
        return std::nullopt;
    }
    const auto palette = ReadPcxPalette(bytes, *header);
    const std::size_t lineSize = static_cast<std::size_t>(header->bytesPerLine) * static_cast<std::size_t>(header->planes);
    Bitmap bitmap{header->width, header->height, {}};
    bitmap.pixels.reserve(static_cast<std::size_t>(header->width) * static_cast<std::size_t>(header->height));
    for (int y = 0; y < header->height; ++y) {
        const std::uint8_t* line = data.data() + static_cast<std::size_t>(y) * lineSize;
        for (int x = 0; x < header->width; ++x) {
            bitmap.pixels.push_back(PcxPixel(line, *header, palette, x));
        }
    }
    return bitmap;
}

// --- Recognition and the bitmap table -----------------------------------

std::optional<Bitmap> DecodePicture(Bytes bytes)
{
    if (StartsWith(bytes, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) {
        return DecodePng(bytes);
    }
    if (StartsWith(bytes, {0xFF, 0xD8, 0xFF})) {
        return DecodeJpeg(bytes);
    }
    if (StartsWith(bytes, {'B', 'M'})) {
        return DecodeWithQt(bytes, "BMP");
    }
    if (StartsWith(bytes, {'G', 'I', 'F', '8', '7', 'a'}) || StartsWith(bytes, {'G', 'I', 'F', '8', '9', 'a'})) {
        return DecodeWithQt(bytes, "GIF");
    }
    if (StartsWith(bytes, {0, 0, 1, 0})) {
        return DecodeWithQt(bytes, "ICO");
    }
    if (StartsWith(bytes, {0, 0, 2, 0})) {
        return DecodeWithQt(bytes, "CUR");
    }
    if (StartsWith(bytes, {0x0A})) {
        return DecodePcx(bytes);
    }
    return std::nullopt;
}

struct BitmapTable {
    std::mutex lock;
    BitmapHandle lastHandle = 0;
    std::map<BitmapHandle, Bitmap> bitmaps;
};

BitmapTable& Bitmaps()
{
    static BitmapTable table;
    return table;
}

BitmapHandle Keep(Bitmap bitmap)
{
    BitmapTable& table = Bitmaps();
    std::lock_guard guard(table.lock);
    const BitmapHandle handle = ++table.lastHandle;
    table.bitmaps.emplace(handle, std::move(bitmap));
    return handle;
}

}  // namespace

BitmapHandle PictureToBitmap(const std::uint8_t* data, std::intptr_t length)
{
    if (data == nullptr || length < static_cast<std::intptr_t>(MinimumPictureSize)) {
        return 0;
    }
    std::optional<Bitmap> bitmap = DecodePicture(Bytes(data, static_cast<std::size_t>(length)));
    return bitmap ? Keep(std::move(*bitmap)) : 0;
}

std::optional<Bitmap> FindBitmap(BitmapHandle handle)
{
    BitmapTable& table = Bitmaps();
    std::lock_guard guard(table.lock);
    const auto found = table.bitmaps.find(handle);
    if (found == table.bitmaps.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::int32_t InvokeRuntimeFunction(std::int32_t service, std::intptr_t first, std::intptr_t second)
{
    if (service == PictureToBitmapService) {
        return PictureToBitmap(reinterpret_cast<const std::uint8_t*>(first), second);
    }
    return 0;
}

}  // namespace platform::sys
