#include "platform/sys/files.h"

#include <sys/stat.h>

#include <filesystem>

#include "platform/sys/safe_file.h"
#include "platform/text/code_page.h"

namespace platform::sys {

bool FileExists(const text::Text& path)
{
    struct stat status{};
    return !path.empty() && ::lstat(text::GbkToUtf8(path).c_str(), &status) == 0;
}

bool WriteToFile(const text::Text& path, const text::ByteBuffer& bytes)
{
    return !path.empty() && WriteFileWhole(path, bytes);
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
