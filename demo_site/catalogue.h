// The demo site's catalogue: its categories, their song-list pages and songs,
// each song's token and MP3 file. Names are GBK bytes exactly as the pages
// carry them, so tests can compare what the programs show byte for byte.
#pragma once

#include <string>
#include <vector>

#include "platform/text/text.h"

namespace demo_site {

using platform::text::Text;

// Songs every program test can rely on (all on page 1 of LargeCategory).
inline constexpr int DefaultSongId = 3473926;       // the downloader's default number
inline constexpr int LineBreakSongId = 3470101;     // name spans a CR LF
inline constexpr int EntitySongId = 3470102;        // name holds "&amp;", undecoded
inline constexpr int LeadingZerosSongId = 42;       // linked as "/song/0042/"
inline constexpr int SameNameFirstSongId = 3470103; // these two share one name
inline constexpr int SameNameSecondSongId = 3470104;
inline constexpr int SlashSongId = 3470105;         // name holds a "/"
inline constexpr int QuestionMarkSongId = 3470106;  // name holds a "?"
inline constexpr int UpperCaseLinkSongId = 3470107; // linked as "/SONG/3470107/"

// Categories of distinct shapes.
inline constexpr int LargeCategory = 1;      // more than ten pages
inline constexpr int SinglePageCategory = 3; // exactly one page
inline constexpr int EmptyCategory = 7;      // every page has the block but no song
inline constexpr int SongsPerPage = 20;

struct Song {
    int id = 0;           // the song number
    Text idText;          // the digits as the page writes them ("0042" for 42)
    Text link;            // the link's path as the page writes it ("/song/0042/")
    Text name;            // GBK bytes as the page writes them
    std::string mp3File;  // file name in the MP3 folder (many songs share one)
};

struct Category {
    int number = 0;
    Text numberText;                      // as the category page writes it
    Text name;                            // GBK bytes as the category page writes them
    std::vector<std::vector<Song>> pages; // pages[0] is page 1; may be empty
};

class Catalogue {
public:
    explicit Catalogue(std::vector<Category> categories);

    const std::vector<Category>& Categories() const { return categories_; }
    // nullptr when there is no such category or song.
    const Category* FindCategory(int number) const;
    const Song* FindSong(int id) const;
    // The songs of one song-list page (page counted from 1); empty for a page
    // beyond the category's last one.
    const std::vector<Song>& SongsOnPage(int category, int page) const;
    // Number of song-list pages the site shows for the category; 0 for an
    // unknown one.
    int PageCount(int category) const;

private:
    std::vector<Category> categories_;
};

// The catalogue the demo site serves; built once, on first use.
const Catalogue& DemoCatalogue();

// The token the song's page carries and the resolver expects: derived from
// the song number and a secret of the site.
Text TokenFor(int songId);

// The MP3 files of the catalogue (file names in the MP3 folder).
const std::vector<std::string>& Mp3Files();

}  // namespace demo_site
