// The regular-expression service: a compiled Perl-syntax pattern, every
// successive match over a text, and the text of a match's groups.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "platform/text/text.h"

namespace platform::regex {

using platform::text::Text;

// One match of a search: where the whole match (group 0) and each numbered
// group lie in the searched text. It holds offsets only, not the text.
class SearchResult {
public:
    struct Span {
        std::size_t offset = 0;
        std::size_t length = 0;
        bool matched = false;
    };

    explicit SearchResult(std::vector<Span> groups) : groups_(std::move(groups)) {}
    ~SearchResult() = default;

    // The text of group `group` (0 is the whole match), cut out of `searched`,
    // which must be the text that was searched. Empty when the group does not
    // exist or took no part in the match.
    Text GetSubmatchText(const Text& searched, int group) const;

    int GroupCount() const { return static_cast<int>(groups_.size()) - 1; }

private:
    std::vector<Span> groups_;
};

// The results of one search, in the order found, counted from 1.
class MatchList {
public:
    MatchList() = default;
    explicit MatchList(std::vector<SearchResult> results) : results_(std::move(results)) {}

    int Count() const { return static_cast<int>(results_.size()); }
    bool Empty() const { return results_.empty(); }
    // Result `index`, between 1 and Count().
    const SearchResult& operator[](int index) const { return results_.at(static_cast<std::size_t>(index - 1)); }

    auto begin() const { return results_.begin(); }
    auto end() const { return results_.end(); }

private:
    std::vector<SearchResult> results_;
};

// A compiled pattern. Construct it empty, compile with Create, search with
// SearchAll. One object is not to be used by two threads at once.
class regex {
public:
    regex();
    ~regex();
    regex(const regex&) = delete;
    regex& operator=(const regex&) = delete;

    // Compiles `pattern` in Perl syntax, replacing the previous pattern; "."
    // also matches CR and LF. Returns false, and holds no pattern, when the
    // pattern does not compile.
    bool Create(const Text& pattern, bool caseSensitive = true);

    // Every match in `text` (up to its first NUL), from its first byte; each
    // search after a match starts where that match ended, so matches never
    // overlap. Empty without a compiled pattern or when nothing matches.
    // With `maxMatches` the search ends once that many have been found.
    MatchList SearchAll(const Text& text, std::optional<int> maxMatches = std::nullopt) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

}  // namespace platform::regex
