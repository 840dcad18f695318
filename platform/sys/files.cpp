#include "platform/sys/files.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "platform/text/code_page.h"

namespace platform::sys {
namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

bool WriteAll(std::FILE* file, const text::ByteBuffer& bytes)
{
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

bool FileExists(const text::Text& path)
{
    struct stat status{};
    return !path.empty() && ::lstat(text::GbkToUtf8(path).c_str(), &status) == 0;
}

bool WriteToFile(const text::Text& path, const text::ByteBuffer& bytes)
{
    if (path.empty()) {
        return false;
    }
    const std::string name = text::GbkToUtf8(path);
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(name.c_str(), "wb"));
    if (!file) {
        return false;
    }
    const bool written = WriteAll(file.get(), bytes);
    const bool closed = std::fclose(file.release()) == 0;
    if (written && closed) {
        return true;
    }
    std::remove(name.c_str());
    return false;
}

text::Text RunDirectory()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return {};
    }
    return text::Utf8ToGbk(program.parent_path().string());
}

}  // namespace platform::sys
