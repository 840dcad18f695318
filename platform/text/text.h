// The three value types every part of the programs works with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace platform::text {

// An 8-bit string in the GBK code page. Never holds a NUL byte; the empty
// text stands for an absent value and for failure. Positions are 1-based.
using Text = std::string;

// A counted block of bytes: a response body, a file's contents, a post body.
using ByteBuffer = std::vector<std::uint8_t>;

// A growable array of texts, counted from 1.
class TextArray {
public:
    TextArray() = default;
    explicit TextArray(std::vector<Text> items) : items_(std::move(items)) {}

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // Item `index` (1-based); the index must lie between 1 and Count().
    const Text& operator[](int index) const { return items_.at(static_cast<std::size_t>(index - 1)); }
    Text& operator[](int index) { return items_.at(static_cast<std::size_t>(index - 1)); }
    void Append(Text item) { items_.push_back(std::move(item)); }
    void Clear() { items_.clear(); }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    bool operator==(const TextArray&) const = default;

private:
    std::vector<Text> items_;
};

}  // namespace platform::text
