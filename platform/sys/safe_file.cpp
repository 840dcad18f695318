#include "platform/sys/safe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/text/code_page.h"

namespace platform::sys {
namespace {

// Closes a descriptor once and tells whether the close succeeded.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Close(); }

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    bool Close()
    {
        if (fd_ < 0) {
            return true;
        }
        const bool closed = ::close(fd_) == 0;
        fd_ = -1;
        return closed;
    }

private:
    int fd_;
};

// Large files go out in pieces, each handed to the disk as soon as it is
// written, so the flush before the rename has little left to wait for.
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

bool WriteAll(int fd, const text::ByteBuffer& data)
{
    for (std::size_t offset = 0; offset < data.size(); offset += WritePieceSize) {
        const std::size_t piece = std::min(WritePieceSize, data.size() - offset);
        if (!WriteBytes(fd, data.data() + offset, piece)) {
            return false;
        }
        // Only starts the write-back; the fsync that follows reports any failure.
        ::sync_file_range(fd, static_cast<off_t>(offset), static_cast<off_t>(piece), SYNC_FILE_RANGE_WRITE);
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
    FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.Valid()) {
        ::fsync(fd.Get());
    }
}

bool IsForbiddenNameByte(unsigned char byte)
{
    static constexpr std::string_view forbidden = "/\\:*?\"<>|";
    return byte < 0x20 || forbidden.find(static_cast<char>(byte)) != std::string_view::npos;
}

}  // namespace

bool WriteFileWhole(const text::Text& fileName, const text::ByteBuffer& data)
{
    if (fileName.empty()) {
        return false;
    }
    const std::filesystem::path target(text::GbkToUtf8(fileName));
    if (!target.has_filename()) {
        return false;
    }
    std::filesystem::path temporary;
    FileDescriptor fd(CreateTemporaryBeside(target, temporary));
    if (!fd.Valid()) {
        return false;
    }
    const bool complete = WriteAll(fd.Get(), data) && ::fsync(fd.Get()) == 0 && fd.Close() &&
                          std::rename(temporary.c_str(), target.c_str()) == 0;
    if (!complete) {
        fd.Close();
        ::unlink(temporary.c_str());
        return false;
    }
    SyncFolder(target.parent_path());
    return true;
}

bool IsPlainFileName(const text::Text& name)
{
    if (name == "." || name == "..") {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte >= 0x80) {
            ++i;  // the second byte of a double-byte character
        } else if (IsForbiddenNameByte(byte)) {
            return false;
        }
    }
    return true;
}

}  // namespace platform::sys
