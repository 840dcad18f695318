// The page formats as the player and the downloader read them, written out
// here on their own so that the site is checked against the programs' view,
// not against its own constants.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace demo_site::testing {

inline const std::string CategoryStart =
    "<col width=\"25\">  \n      <col width=\"170\"> \n      <col width=\"255\">\n      </colgroup> \n\n<script>\n\t\n";
inline const std::string CategoryEnd =
    "</script>\t\n</table>\n<br />\n\n</DIV>\t\n</DIV>\n"
    "<div style=\"width:690px; margin-left:20px; display:inline; float:left\">\n";
// Byte for byte: 128 and 39 bytes.
inline const std::string SongListStart =
    "\x3C\x63\x6F\x6C\x20\x77\x69\x64\x74\x68\x3D\x22\x33\x30\x22\x3E"
    "\x20\x0D\x0A\x09\x09\x20\x20\x20\x20\x20\x20\x3C\x63\x6F\x6C\x20"
    "\x77\x69\x64\x74\x68\x3D\x22\x34\x30\x22\x3E\x20\x0D\x0A\x09\x09"
    "\x20\x20\x20\x20\x20\x20\x3C\x63\x6F\x6C\x20\x77\x69\x64\x74\x68"
    "\x3D\x22\x33\x30\x30\x22\x3E\x20\x0D\x0A\x09\x09\x20\x20\x20\x20"
    "\x20\x20\x3C\x63\x6F\x6C\x20\x77\x69\x64\x74\x68\x3D\x22\x32\x30"
    "\x30\x22\x3E\x0D\x0A\x09\x20\x20\x20\x20\x20\x20\x09\x20\x20\x20"
    "\x20\x20\x20\x3C\x2F\x63\x6F\x6C\x67\x72\x6F\x75\x70\x3E\x20\x0D";
inline const std::string SongListEnd =
    "\x3C\x2F\x74\x61\x62\x6C\x65\x3E\x0D\x0A\x09\x09\x3C\x62\x72\x20"
    "\x2F\x3E\x0D\x0A\x09\x09\x3C\x44\x49\x56\x20\x63\x6C\x61\x73\x73"
    "\x3D\x70\x61\x67\x65\x73\x3E";
inline const std::string TokenStart = "flashplay(\"";

inline const char* const CategoryPattern = "\",\"(\\d+)\", \"(.+?)\",\"";
inline const char* const SongPattern = "/song/(\\d+)/\">([\\s\\S]+?)<";

// The text after the first `start` up to the next `end`; empty when either is missing.
std::string Between(const std::string& page, const std::string& start, const std::string& end);

// Groups 1 and 2 of every match of `pattern` (Perl syntax, case-insensitive)
// in `text`, in order.
std::vector<std::pair<std::string, std::string>> MatchAll(const std::string& text, const char* pattern);

}  // namespace demo_site::testing
