// Writing a file whole or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "platform/text/text.h"

namespace platform::sys {

// A file written in pieces that appears whole or not at all. Open creates a
// new temporary file beside `fileName` (GBK, converted for the file system; a
// relative name lies in the current folder); Write appends to it, gathering
// small pieces into larger writes, while a thread of the writer hands what is
// written to the disk as it goes; Commit writes what is gathered, flushes the
// file to disk, closes it and renames it over `fileName`. Until a Commit
// succeeds, `fileName` is untouched; a writer destroyed or failed before that
// removes its temporary file.
class WholeFileWriter {
public:
    WholeFileWriter();
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // False when the name cannot be written or the temporary file cannot be
    // made; a writer opens once.
    bool Open(const text::Text& fileName);
    // False when writing failed, here or with pieces gathered before; the
    // writer is then failed.
    bool Write(std::span<const std::uint8_t> bytes);
    // True when the complete file is in place under its name.
    bool Commit();

private:
    class DiskFlusher;

    bool WriteOut(std::span<const std::uint8_t> bytes);
    void HandToDisk();
    void Discard();

    int fd_ = -1;
    text::ByteBuffer gathered_;             // small pieces not yet written
    std::unique_ptr<DiskFlusher> flusher_;  // from the first full piece on
    bool failed_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t handedToDisk_ = 0;
    std::filesystem::path target_;
    std::filesystem::path temporary_;
};

// Writes `data` as file `fileName` (GBK, converted for the file system; a
// relative name lies in the current folder). The bytes go to a new temporary
// file in the same folder, which is flushed to disk, closed and then renamed
// over `fileName`. True when the complete file is in place. On any failure
// the temporary file is removed and a file already named `fileName` is left
// untouched. An empty `data` makes an empty file.
bool WriteFileWhole(const text::Text& fileName, const text::ByteBuffer& data);

// True when `name` can name a file in the current folder on every system the
// programs save for. The name is judged as the file system receives it,
// converted to UTF-8: the conversion must be clean (no invalid or cut-off
// GBK sequence, no U+FFFD in the result), and the converted name must not
// leave the folder (no "/" or "\", not "." or "..") nor hold : * ? " < > |
// or a control character (C0, DEL, C1). A character whose second byte is
// 0x5C or 0x7C is therefore allowed. The empty name is allowed.
bool IsPlainFileName(const text::Text& name);

}  // namespace platform::sys
