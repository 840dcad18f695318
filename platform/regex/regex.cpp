#include "platform/regex/regex.h"

#include <algorithm>

#include <boost/regex.hpp>

namespace platform::regex {

Text SearchResult::GetSubmatchText(const Text& searched, int group) const
{
    if (group < 0 || group >= static_cast<int>(groups_.size())) {
        return {};
    }
    const Span& span = groups_[static_cast<std::size_t>(group)];
    if (!span.matched || span.offset >= searched.size()) {
        return {};
    }
    return searched.substr(span.offset, span.length);
}

struct regex::Compiled {
    boost::regex pattern;
};

regex::regex() = default;
regex::~regex() = default;

bool regex::Create(const Text& pattern, bool caseSensitive)
{
    compiled_.reset();
    auto flags = boost::regex::perl | boost::regex::mod_s;
    if (!caseSensitive) {
        flags |= boost::regex::icase;
    }
    try {
        compiled_ = std::make_unique<Compiled>(Compiled{boost::regex(pattern, flags)});
    } catch (const boost::regex_error&) {
        return false;
    }
    return true;
}

namespace {

SearchResult ToSearchResult(const boost::cmatch& match, const char* base)
{
    std::vector<SearchResult::Span> groups;
    groups.reserve(match.size());
    for (const auto& group : match) {
        SearchResult::Span span;
        if (group.matched) {
            span = {static_cast<std::size_t>(group.first - base),
                    static_cast<std::size_t>(group.length()), true};
        }
        groups.push_back(span);
    }
    return SearchResult(std::move(groups));
}

}  // namespace

MatchList regex::SearchAll(const Text& text, std::optional<int> maxMatches) const
{
    std::vector<SearchResult> results;
    if (!compiled_ || maxMatches.value_or(1) < 1) {
        return MatchList();
    }
    const char* begin = text.c_str();
    const char* end = begin + std::min(text.find('\0'), text.size());
    try {
        // The iterator resumes each search where the previous match ended and
        // steps past an empty match, so the list always ends.
        for (boost::cregex_iterator it(begin, end, compiled_->pattern), last; it != last; ++it) {
            results.push_back(ToSearchResult(*it, begin));
            if (maxMatches && results.size() >= static_cast<std::size_t>(*maxMatches)) {
                break;
            }
        }
    } catch (const std::runtime_error&) {
        // A search too complex to finish ends the list like a failed search.
    }
    return MatchList(std::move(results));
}

}  // namespace platform::regex
