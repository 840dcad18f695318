#include "platform/text/code_page.h"

#include <iconv.h>

#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::text {
namespace {

// One iconv conversion descriptor, closed with its owner.
class Converter {
public:
    Converter(const char* from, const char* to) : descriptor_(iconv_open(to, from)) {
        if (descriptor_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(descriptor_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts all of `input`; a byte that cannot be read is skipped and
    // `replacement` written in its place. Without a replacement such a byte
    // ends the conversion, which then gives nothing.
    std::optional<std::string> Convert(std::string_view input, std::optional<std::string_view> replacement) {
        iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);  // from the initial state
        std::string output;
        char buffer[1024];
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        while (inLeft > 0) {
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            std::size_t done = iconv(descriptor_, &in, &inLeft, &out, &outLeft);
            output.append(buffer, static_cast<std::size_t>(out - buffer));
            if (done == static_cast<std::size_t>(-1) && errno != E2BIG) {
                // EILSEQ or EINVAL: an invalid or cut-off sequence.
                if (!replacement) {
                    return std::nullopt;
                }
                output += *replacement;
                ++in;
                --inLeft;
            }
        }
        return output;
    }

private:
    iconv_t descriptor_;
};

// The descriptors, opened once per thread: opening one costs far more than
// converting a short text, and the lists convert a text for every row.
Converter& FromGbk() {
    thread_local Converter converter("GB18030", "UTF-8");
    return converter;
}

Converter& ToGbk() {
    thread_local Converter converter("UTF-8", "GB18030");
    return converter;
}

}  // namespace

std::string GbkToUtf8(const Text& text) {
    return *FromGbk().Convert(text, "\xEF\xBF\xBD");  // U+FFFD
}

std::optional<std::string> GbkToUtf8IfValid(const Text& text) {
    return FromGbk().Convert(text, std::nullopt);
}

Text Utf8ToGbk(const std::string& utf8) { return *ToGbk().Convert(utf8, "?"); }

}  // namespace platform::text
