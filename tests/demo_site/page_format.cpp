#include "tests/demo_site/page_format.h"

#include <boost/regex.hpp>

namespace demo_site::testing {

std::string Between(const std::string& page, const std::string& start, const std::string& end)
{
    const auto from = page.find(start);
    if (from == std::string::npos) {
        return {};
    }
    const auto to = page.find(end, from + start.size());
    return to == std::string::npos ? std::string() : page.substr(from + start.size(), to - from - start.size());
}

std::vector<std::pair<std::string, std::string>> MatchAll(const std::string& text, const char* pattern)
{
    const boost::regex regex(pattern, boost::regex::perl | boost::regex::icase);
    std::vector<std::pair<std::string, std::string>> matches;
    for (boost::sregex_iterator it(text.begin(), text.end(), regex), end; it != end; ++it) {
        matches.emplace_back((*it)[1].str(), (*it)[2].str());
    }
    return matches;
}

}  // namespace demo_site::testing
