// Packs a file as magic 0x033E0F0D, unpacked size (unsigned 32-bit,
// little-endian) and a zlib stream, and writes it as a C++ source defining
// engine::PackedCallerLibrary.
//
// Usage: pack_library <input file> <output .cpp>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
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

bool ReadFile(const char* path, Bytes& bytes)
{
    std::ifstream input(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    return input.good() || input.eof();
}

bool Pack(const Bytes& input, Bytes& packed)
{
    if (input.size() > std::numeric_limits<std::uint32_t>::max() / 2) {
        return false;
    }
    uLongf streamSize = compressBound(static_cast<uLong>(input.size()));
    Bytes stream(streamSize);
    if (compress2(stream.data(), &streamSize, input.data(), static_cast<uLong>(input.size()), Z_BEST_COMPRESSION) !=
        Z_OK) {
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
    if (!ReadFile(argv[1], input) || !Pack(input, packed)) {
        std::cerr << "pack_library: cannot read or pack " << argv[1] << '\n';
        return 1;
    }
    if (!WriteSource(argv[2], packed)) {
        std::cerr << "pack_library: cannot write " << argv[2] << '\n';
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
