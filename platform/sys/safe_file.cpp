#include "platform/sys/safe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/text/code_page.h"

namespace platform::sys {
namespace {

// Large files go out in pieces, each handed to the disk as soon as it is
// written, so the flush before the commit has little left to wait for.
constexpr std::size_t WritePieceSize = std::size_t{8} << 20;

bool WriteBytes(int fd, const std::uint8_t* next, std::size_t left)
{
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

// Creates a new, empty file beside `target` under a name no other writer
// uses; the permissions are the usual ones for a new file (umask applied).
int CreateTemporaryBeside(const std::filesystem::path& target, std::filesystem::path& temporary)
{
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name =
            ".lyrafen-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + ".part";
        temporary = target.parent_path() / name;
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Makes a finished rename durable; a folder that cannot be synced does not
// undo a rename that has happened.
void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Judges a name in its UTF-8 form, as the file system holds it. In UTF-8 a
// byte below 0x80 is always a whole character, so the ASCII characters are
// found byte by byte.
bool IsPlainUtf8Name(std::string_view utf8)
{
    static constexpr std::string_view forbidden = "/\\:*?\"<>|\x7F";
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";  // U+FFFD
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        const bool c1Control = byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) < 0xA0;
        if (byte < 0x20 || forbidden.find(static_cast<char>(byte)) != std::string_view::npos || c1Control) {
            return false;
        }
    }
    return utf8 != "." && utf8 != ".." && utf8.find(replacement) == std::string_view::npos;
}

}  // namespace

WholeFileWriter::~WholeFileWriter()
{
    Discard();
}

bool WholeFileWriter::Open(const text::Text& fileName)
{
    if (fd_ >= 0 || failed_ || fileName.empty()) {
        return false;
    }
    target_ = text::GbkToUtf8(fileName);
    if (!target_.has_filename()) {
        return false;
    }
    fd_ = CreateTemporaryBeside(target_, temporary_);
    return fd_ >= 0;
}

bool WholeFileWriter::Write(std::span<const std::uint8_t> bytes)
{
    while (fd_ >= 0 && !failed_ && !bytes.empty()) {
        const std::uint64_t pieceEnd = handedToDisk_ + WritePieceSize;
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(bytes.size(), pieceEnd - written_));
        if (!WriteBytes(fd_, bytes.data(), count)) {
            Discard();
            return false;
        }
        written_ += count;
        bytes = bytes.subspan(count);
        if (written_ == pieceEnd) {
            // Only starts the write-back; the fsync of the commit reports any failure.
            ::sync_file_range(fd_, static_cast<off_t>(handedToDisk_), static_cast<off_t>(WritePieceSize),
                              SYNC_FILE_RANGE_WRITE);
            handedToDisk_ = pieceEnd;
        }
    }
    return fd_ >= 0 && !failed_;
}

bool WholeFileWriter::Commit()
{
    if (fd_ < 0 || failed_) {
        return false;
    }
    const bool synced = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!synced || !closed || std::rename(temporary_.c_str(), target_.c_str()) != 0) {
        failed_ = true;
        ::unlink(temporary_.c_str());
        return false;
    }
    temporary_.clear();
    SyncFolder(target_.parent_path());
    return true;
}

void WholeFileWriter::Discard()
{
    failed_ = true;
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        ::unlink(temporary_.c_str());
    }
}

bool WriteFileWhole(const text::Text& fileName, const text::ByteBuffer& data)
{
    WholeFileWriter file;
    return file.Open(fileName) && file.Write(data) && file.Commit();
}

bool IsPlainFileName(const text::Text& name)
{
    const std::optional<std::string> utf8 = text::GbkToUtf8IfValid(name);
    return utf8.has_value() && IsPlainUtf8Name(*utf8);
}

}  // namespace platform::sys
