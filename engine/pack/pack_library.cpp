// Packs a file as magic 0x033E0F0D, unpacked size (unsigned 32-bit,
// little-endian) and a zlib stream, and writes it as a C++ source defining
// engine::PackedCallerLibrary.
//
// Usage: pack_library <input file> <output .cpp>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "platform/sys/decompress.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void AppendLittleEndian32(Bytes& bytes, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Reads the regular file at `path` whole; on failure says why in `problem`.
bool ReadFile(const char* path, Bytes& bytes, std::string& problem)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        problem = std::filesystem::exists(path, error) ? "is not a regular file" : "does not exist";
        return false;
    }
    std::FILE* input = std::fopen(path, "rb");
    if (input == nullptr) {
        problem = "cannot be opened";
        return false;
    }
    std::uint8_t buffer[65536];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, input)) > 0) {
        bytes.insert(bytes.end(), buffer, buffer + count);
    }
    const bool read = std::ferror(input) == 0;
    std::fclose(input);
    if (!read) {
        problem = "cannot be read";
    } else if (bytes.empty()) {
        problem = "is empty";
    }
    return read && !bytes.empty();
}

bool Pack(const Bytes& input, Bytes& packed, std::string& problem)
{
    if (input.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
        problem = "is too large to pack";
        return false;
    }
    uLongf streamSize = compressBound(static_cast<uLong>(input.size()));
    Bytes stream(streamSize);
    if (compress2(stream.data(), &streamSize, input.data(), static_cast<uLong>(input.size()), Z_BEST_COMPRESSION) !=
        Z_OK) {
        problem = "cannot be compressed";
        return false;
    }
    AppendLittleEndian32(packed, platform::sys::CompressedDataMagic);
    AppendLittleEndian32(packed, static_cast<std::uint32_t>(input.size()));
    packed.insert(packed.end(), stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(streamSize));
    return true;
}

bool WriteSource(const char* path, const Bytes& packed)
{
    std::ofstream output(path, std::ios::binary | std::ios::trunc);
    output << "// Generated at build time by pack_library; do not edit.\n"
              "#include \"engine/deployment.h\"\n\n"
              "namespace {\n"
              "const unsigned char packedBytes[] = {";
    for (std::size_t i = 0; i < packed.size(); ++i) {
        output << (i % 24 == 0 ? "\n    " : "") << static_cast<unsigned>(packed[i]) << ',';
    }
    output << "\n};\n"
              "}  // namespace\n\n"
              "namespace engine {\n"
              "const platform::text::ByteBuffer PackedCallerLibrary(std::begin(packedBytes), std::end(packedBytes));\n"
              "}  // namespace engine\n";
    output.close();
    return output.good();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: pack_library <input file> <output .cpp>\n";
        return 2;
    }
    Bytes input;
    Bytes packed;
    std::string problem;
    if (!ReadFile(argv[1], input, problem) || !Pack(input, packed, problem)) {
        std::cerr << "pack_library: " << argv[1] << ' ' << problem << '\n';
        return 1;
    }
    if (!WriteSource(argv[2], packed)) {
        std::cerr << "pack_library: cannot write " << argv[2] << '\n';
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
