#include "platform/sys/safe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/text/code_page.h"

namespace platform::sys {
namespace {

// Small pieces are gathered to this size before they are written: each
// write costs the system much more than copying the bytes it carries.
constexpr std::size_t GatherSize = std::size_t{256} << 10;

// Large files go out in pieces; after each, what is written is handed to
// the disk, so the flush before the commit has little left to wait for.
// Small pieces keep the disk busy from early on and little data waiting for
// it; asks that come while a flush runs cost nothing.
constexpr std::size_t WritePieceSize = std::size_t{2} << 20;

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

// Flushes a file's data to disk on a thread of its own whenever asked, so the
// writer never waits for the disk before the commit. Asks that come while a
// flush runs are met by one more flush after it.
class WholeFileWriter::DiskFlusher {
public:
    explicit DiskFlusher(int fd) : fd_(fd), thread_([this] { Run(); }) {}
    ~DiskFlusher() { Finish(); }
    DiskFlusher(const DiskFlusher&) = delete;
    DiskFlusher& operator=(const DiskFlusher&) = delete;

    void Request()
    {
        const std::lock_guard lock(mutex_);
        requested_ = true;
        wake_.notify_one();
    }

    // Waits for the flush in progress and ends the thread; false when a flush
    // failed. A failure is reported here only: the file's own flush may no
    // longer see it.
    bool Finish()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
            wake_.notify_one();
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        return !failed_;
    }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return requested_ || stopping_; });
            if (stopping_) {
                return;
            }
            requested_ = false;
            lock.unlock();
            const bool flushed = ::fdatasync(fd_) == 0;
            lock.lock();
            failed_ = failed_ || !flushed;
        }
    }

    const int fd_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool requested_ = false;
    bool stopping_ = false;
    bool failed_ = false;
    std::thread thread_;
};

WholeFileWriter::WholeFileWriter() = default;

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
        if (gathered_.empty() && bytes.size() >= GatherSize) {
            // Whole gathers' worth goes out as it is.
            const std::size_t whole = bytes.size() - bytes.size() % GatherSize;
            WriteOut(bytes.first(whole));
            bytes = bytes.subspan(whole);
            continue;
        }
        const std::size_t taken = std::min(GatherSize - gathered_.size(), bytes.size());
        gathered_.insert(gathered_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(taken));
        bytes = bytes.subspan(taken);
        if (gathered_.size() == GatherSize) {
            WriteOut(gathered_);
            gathered_.clear();
        }
    }
    return fd_ >= 0 && !failed_;
}

bool WholeFileWriter::WriteOut(std::span<const std::uint8_t> bytes)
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
            HandToDisk();
            handedToDisk_ = pieceEnd;
        }
    }
    return fd_ >= 0 && !failed_;
}

void WholeFileWriter::HandToDisk()
{
    if (!flusher_) {
        try {
            flusher_ = std::make_unique<DiskFlusher>(fd_);
        } catch (const std::system_error&) {
            return;  // no thread to be had: the commit flushes it all
        }
    }
    flusher_->Request();
}

bool WholeFileWriter::Commit()
{
    if (fd_ < 0 || failed_ || !WriteOut(gathered_)) {
        return false;
    }
    const bool flushedAlong = !flusher_ || flusher_->Finish();
    flusher_.reset();
    const bool synced = ::fsync(fd_) == 0 && flushedAlong;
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
    gathered_ = {};
    flusher_.reset();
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
