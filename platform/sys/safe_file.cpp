#include "platform/sys/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>  // renameat2
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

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

std::atomic<unsigned> hiddenNameCounter{0};

// Calls `make` (a system call that takes a name in the folder and fails with
// EEXIST when the name is taken) with hidden names no other writer uses,
// until one is free; `name` holds the last name tried. Gives what `make` gave.
template <typename Make>
int WithFreshHiddenName(std::string& name, const Make& make)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = ".lyrafen-" + std::to_string(::getpid()) + "-" + std::to_string(hiddenNameCounter.fetch_add(1)) +
               ".part";
        const int result = make(name.c_str());
        if (result >= 0 || errno != EEXIST) {
            return result;
        }
    }
    return -1;
}

// A new, empty file without a name in the folder `folderFd`, or -1 with
// errno set. The permissions are the usual ones for a new file (umask
// applied).
int CreateUnnamed(int folderFd)
{
    return ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
}

// True when `error` from CreateUnnamed says the file system (or the kernel)
// makes no unnamed files, rather than that the folder takes no new file.
bool UnnamedFilesRefused(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Gives the unnamed file `fd` the name `name` in `folderFd`; fails with
// EEXIST when the name is taken. The link goes through /proc, which any user
// may do; where /proc is missing, AT_EMPTY_PATH does it for privileged users.
int LinkUnnamed(int fd, int folderFd, const char* name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), folderFd, name, AT_SYMLINK_FOLLOW) == 0) {
        return 0;
    }
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) {
        return -1;
    }
    return ::linkat(fd, "", folderFd, name, AT_EMPTY_PATH);
}

// Renames `from` to `to` in `folderFd` only while `to` is free; fails with
// EEXIST when it is taken. Where the file system has no such rename (NFS),
// a hard link, which never replaces a name either, does it.
int RenameIfFree(int folderFd, const char* from, const char* to)
{
    if (::renameat2(folderFd, from, folderFd, to, RENAME_NOREPLACE) == 0) {
        return 0;
    }
    if (errno != EINVAL || ::linkat(folderFd, from, folderFd, to, 0) != 0) {
        return -1;
    }
    ::unlinkat(folderFd, from, 0);
    return 0;
}

std::optional<struct stat> EntryOf(int folderFd, const char* name)
{
    struct stat entry{};
    if (::fstatat(folderFd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return std::nullopt;
    }
    return entry;
}

// True when `entry` is the file `file` (held open, so no other file has its
// inode number).
bool IsFile(const struct stat& entry, const FileIdentity& file)
{
    return static_cast<std::uint64_t>(entry.st_dev) == file.Device() &&
           static_cast<std::uint64_t>(entry.st_ino) == file.Inode();
}

// Makes a finished rename durable; a folder that cannot be synced does not
// undo a rename that has happened.
void SyncFolder(int folderFd)
{
    const int fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

WholeFileWriter::WholeFileWriter(Temporary temporary) : temporaryKind_(temporary) {}

WholeFileWriter::~WholeFileWriter()
{
    Discard();
    if (folderFd_ >= 0) {
        ::close(folderFd_);
    }
}

bool WholeFileWriter::Open(const text::Text& fileName, std::optional<FileIdentity> replacing)
{
    if (folderFd_ >= 0 || failed_ || fileName.empty()) {
        return false;
    }
    replacing_ = std::move(replacing);
    const std::filesystem::path target = text::GbkToUtf8(fileName);
    if (!target.has_filename()) {
        return false;
    }
    name_ = target.filename();
    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    folderFd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0) {
        failed_ = true;
        return false;
    }
    if (temporaryKind_ == Temporary::UnnamedWherePossible) {
        fd_ = CreateUnnamed(folderFd_);
        if (fd_ >= 0 || !UnnamedFilesRefused(errno)) {
            failed_ = fd_ < 0;
            return fd_ >= 0;
        }
    }
    fd_ = WithFreshHiddenName(temporaryName_, [this](const char* name) {
        return ::openat(folderFd_, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
    if (fd_ < 0) {
        temporaryName_.clear();
        failed_ = true;
    }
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
    const bool named = ::fsync(fd_) == 0 && flushedAlong && GiveName();
    Discard();
    if (!named) {
        return false;
    }
    SyncFolder(folderFd_);
    return true;
}

// Names the flushed file: it takes a free name at once; a taken one only
// when it holds the file that may be replaced.
bool WholeFileWriter::GiveName()
{
    if (!temporaryName_.empty() && ::close(std::exchange(fd_, -1)) != 0) {
        return false;
    }
    return TakeNameIfFree() || (errno == EEXIST && ReplaceAgreedFile());
}

// False with errno EEXIST when the name is taken.
bool WholeFileWriter::TakeNameIfFree()
{
    if (temporaryName_.empty()) {
        return LinkUnnamed(fd_, folderFd_, name_.c_str()) == 0;
    }
    if (RenameIfFree(folderFd_, temporaryName_.c_str(), name_.c_str()) != 0) {
        return false;
    }
    temporaryName_.clear();
    return true;
}

// Puts the file in place of the one that may be replaced, with that file's
// permission bits (not its set-ID and sticky bits); an unnamed file first
// takes a hidden name for it. The two names are swapped in one step, and what
// came out of the name is looked at after: the agreed file is removed; any
// other file, put under the name meanwhile, is swapped back, keeping its
// bytes, and the replace fails.
// Where the file system swaps no names, the name is looked at and then
// renamed over, in two steps.
bool WholeFileWriter::ReplaceAgreedFile()
{
    const std::optional<struct stat> inPlace = EntryOf(folderFd_, name_.c_str());
    if (!replacing_ || !inPlace) {
        return false;
    }
    if (S_ISDIR(inPlace->st_mode)) {
        errno = EISDIR;  // a file never replaces a folder
        return false;
    }
    if (temporaryName_.empty() &&
        WithFreshHiddenName(temporaryName_, [this](const char* name) { return LinkUnnamed(fd_, folderFd_, name); }) !=
            0) {
        temporaryName_.clear();
        return false;
    }
    if (S_ISREG(inPlace->st_mode) && ::fchmodat(folderFd_, temporaryName_.c_str(), inPlace->st_mode & 0777, 0) != 0) {
        return false;
    }
    const char* const hidden = temporaryName_.c_str();
    if (::renameat2(folderFd_, hidden, folderFd_, name_.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno != EINVAL) {
            return false;
        }
        // No swap here: the name is looked at once more right before the
        // rename over it, which leaves the shortest time for another file to
        // take its place unseen.
        const std::optional<struct stat> now = EntryOf(folderFd_, name_.c_str());
        if (!now || !IsFile(*now, *replacing_) || ::renameat(folderFd_, hidden, folderFd_, name_.c_str()) != 0) {
            return false;
        }
        temporaryName_.clear();
        return true;
    }
    const std::optional<struct stat> out = EntryOf(folderFd_, hidden);
    if (out && IsFile(*out, *replacing_)) {
        ::unlinkat(folderFd_, hidden, 0);
        temporaryName_.clear();
        return true;
    }
    if (::renameat2(folderFd_, hidden, folderFd_, name_.c_str(), RENAME_EXCHANGE) != 0) {
        // The other file stays under the hidden name rather than be removed
        // with this writer's temporary file.
        temporaryName_.clear();
    }
    errno = EEXIST;
    return false;
}

// Ends the writer: closes the file, removes a hidden name it still has and
// lets go of the file it may replace.
void WholeFileWriter::Discard()
{
    failed_ = true;
    gathered_ = {};
    replacing_.reset();
    flusher_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temporaryName_.empty()) {
        ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
        temporaryName_.clear();
    }
}

bool WriteFileWhole(const text::Text& fileName, const text::ByteBuffer& data)
{
    WholeFileWriter file;
    return file.Open(fileName, IdentityOf(fileName)) && file.Write(data) && file.Commit();
}

// An entry held open by a descriptor that only names it (O_PATH).
class FileIdentity::HeldEntry {
public:
    explicit HeldEntry(int fd) : fd_(fd) {}
    ~HeldEntry() { ::close(fd_); }
    HeldEntry(const HeldEntry&) = delete;
    HeldEntry& operator=(const HeldEntry&) = delete;

    int Fd() const { return fd_; }

private:
    const int fd_;
};

std::optional<FileIdentity> IdentityOf(const text::Text& fileName)
{
    const int fd = ::open(text::GbkToUtf8(fileName).c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    auto held = std::make_shared<const FileIdentity::HeldEntry>(fd);
    struct stat entry{};
    if (::fstat(held->Fd(), &entry) != 0) {
        return std::nullopt;
    }
    return FileIdentity(static_cast<std::uint64_t>(entry.st_dev), static_cast<std::uint64_t>(entry.st_ino),
                        std::move(held));
}

bool IsPlainFileName(const text::Text& name)
{
    const std::optional<std::string> utf8 = text::GbkToUtf8IfValid(name);
    return utf8.has_value() && IsPlainUtf8Name(*utf8);
}

}  // namespace platform::sys
