// Writing a file whole or not at all.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "platform/text/text.h"

namespace platform::sys {

// A file as its file system knows it, whatever its name: the same identity
// is the same file, a file put in its place has another. The file is held
// open by its entry (which needs no right to read it) while any copy of its
// identity lives, so that its inode number passes to no other file
// meanwhile, even once the file is removed; the last copy closes it.
class FileIdentity {
public:
    std::uint64_t Device() const { return device_; }
    std::uint64_t Inode() const { return inode_; }

private:
    friend std::optional<FileIdentity> IdentityOf(const text::Text& fileName);
    class HeldEntry;

    FileIdentity(std::uint64_t device, std::uint64_t inode, std::shared_ptr<const HeldEntry> held)
        : device_(device), inode_(inode), held_(std::move(held))
    {
    }

    std::uint64_t device_;
    std::uint64_t inode_;
    std::shared_ptr<const HeldEntry> held_;
};

// What `fileName` (GBK) names now (the name's own entry: a symbolic link is
// not followed), held open, or nothing when the name is free or cannot be
// looked at.
std::optional<FileIdentity> IdentityOf(const text::Text& fileName);

// A file written in pieces that appears whole or not at all. Open opens the
// folder of `fileName` (GBK, converted for the file system; a relative name
// lies in the current folder) and creates an unnamed temporary file in it;
// Write appends to it, gathering small pieces into larger writes, while a
// thread of the writer hands what is written to the disk as it goes; Commit
// writes what is gathered, flushes the file and then the folder to disk and
// only then gives the file its name. Until a Commit succeeds the folder
// holds no new name, whatever happens to the writer or its process. The
// folder is the one open at Open: renamed or replaced meanwhile, the file
// still lands in it.
//
// The commit takes the name only while it is free, atomically: a file that
// took it meanwhile keeps it and its bytes, and the commit fails. The one
// exception is the file that Open was told may be replaced, which the writer
// holds until it ends: while the name still holds that very file, the new
// one replaces it, taking its permission bits but never its set-user-ID,
// set-group-ID or sticky bit; a new file has the usual ones (umask applied).
// The new file and the one under the name swap names in one step, and a file
// other than the agreed one that came out of the name is swapped back at
// once, so it keeps its name and bytes. Only where the file system swaps no
// names (NFS) are the look at the file and the rename over it two steps: a
// file put in its place in between is replaced too; there a free name is
// taken by a hard link, which never replaces a file either.
//
// Where the folder's file system makes no unnamed files, the temporary file
// is a hidden one named ".lyrafen-<pid>-<n>.part" beside `fileName`, renamed
// to it at the commit; a writer destroyed or failed before that removes it,
// but a process killed meanwhile, or a folder that no longer lets it be
// removed, leaves it behind.
class WholeFileWriter {
public:
    // How the temporary file is made. NamedOnly always uses the hidden name,
    // as on a file system without unnamed files (tests choose it to reach
    // that path on any system).
    enum class Temporary { UnnamedWherePossible, NamedOnly };

    explicit WholeFileWriter(Temporary temporary = Temporary::UnnamedWherePossible);
    ~WholeFileWriter();
    WholeFileWriter(const WholeFileWriter&) = delete;
    WholeFileWriter& operator=(const WholeFileWriter&) = delete;

    // False when the name cannot be written or the temporary file cannot be
    // made; a writer opens once. `replacing`: the file (see IdentityOf) that
    // the commit may replace; none keeps whatever holds the name by then.
    bool Open(const text::Text& fileName, std::optional<FileIdentity> replacing = std::nullopt);
    // False when writing failed, here or with pieces gathered before; the
    // writer is then failed.
    bool Write(std::span<const std::uint8_t> bytes);
    // True when the complete file is in place under its name.
    bool Commit();

private:
    class DiskFlusher;

    bool WriteOut(std::span<const std::uint8_t> bytes);
    void HandToDisk();
    bool GiveName();
    bool TakeNameIfFree();
    bool ReplaceAgreedFile();
    void Discard();

    const Temporary temporaryKind_;
    int folderFd_ = -1;  // the target's folder, for lookups only
    int fd_ = -1;
    text::ByteBuffer gathered_;             // small pieces not yet written
    std::unique_ptr<DiskFlusher> flusher_;  // from the first full piece on
    bool failed_ = false;
    std::uint64_t written_ = 0;
    std::uint64_t handedToDisk_ = 0;
    std::string name_;           // the target's name in its folder
    std::string temporaryName_;  // the hidden name; empty for an unnamed file
    std::optional<FileIdentity> replacing_;  // the file the commit may replace
};

// Writes `data` as file `fileName` (GBK, converted for the file system; a
// relative name lies in the current folder), through a WholeFileWriter: the
// bytes go to a temporary file in the same folder that is named `fileName`
// only once it is flushed to disk. The file that holds the name when it
// starts is replaced; one that takes the name while it writes is not, and the
// write fails. True when the complete file is in place. On any failure the
// temporary file is removed and a file already named `fileName` is left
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
