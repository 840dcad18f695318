// A local stand-in for the Lyrafen web server: serves the category page, the
// song-list pages, the song pages, the resolver and the MP3 files in the
// site's own formats (GBK bytes), on 127.0.0.1. Faults can be switched on per
// path or for every path, also while it runs, and every request it receives
// is recorded.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/text.h"
#include "demo_site/catalogue.h"

namespace demo_site {

using platform::text::ByteBuffer;

enum class Fault {
    None,
    NoStartMarker,       // the page's opening marker is left out
    NoEndMarker,         // the page's closing marker is left out
    LowerCaseEndMarker,  // the closing marker is written in lower case
    NulByte,             // a NUL byte before the opening marker (mid-body where there is none)
    ErrorStatus,         // the normal body, sent with status 500
    ErrorPage,           // an HTML error page with status 500 (on /time.php: the resolver's error page)
    SlowFirstByte,       // nothing is sent before SiteOptions::slowFirstByteDelay has passed
    CutBody,             // the full length is announced, half the body sent, the connection closed
    HugeBody,            // the body padded with spaces to SiteOptions::hugeBodySize (generated)
};

// The MP3 folder of the build tree.
std::filesystem::path DefaultMp3Dir();

struct SiteOptions {
    std::filesystem::path mp3Dir = DefaultMp3Dir();
    int port = 0;                         // 0: any free port
    Fault fault = Fault::None;            // for every path without a fault of its own
    std::map<std::string, Fault> pathFaults; // by exact path, e.g. "/music/cat"
    std::chrono::milliseconds slowFirstByteDelay{3000};
    std::size_t hugeBodySize = std::size_t{256} << 20;
};

struct ReceivedRequest {
    std::string method;   // "GET", "POST", "HEAD"
    std::string target;   // path with query, as sent
    std::string path;     // path alone
    std::string version;  // "HTTP/1.0" or "HTTP/1.1"
    std::vector<std::pair<std::string, std::string>> headers; // sorted by name, case-insensitive
    std::string body;
    std::size_t answeredBefore = 0;  // how many requests the site had answered when it arrived

    // The value of the first header of that name (case-insensitive); empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// The response the resolver gives to a refused post (wrong token, unknown
// song, no session cookie), with status 200 as the site's script gives it.
inline constexpr const char* ResolverRefusal = "error: invalid request";
// Name of the session cookie that a song page sets.
inline constexpr const char* SessionCookieName = "PHPSESSID";

class DemoSite {
public:
    // Starts serving at once; throws std::runtime_error when the port cannot be
    // bound or an MP3 file of the catalogue is missing from options.mp3Dir.
    explicit DemoSite(SiteOptions options = {});
    ~DemoSite();  // stops serving
    DemoSite(const DemoSite&) = delete;
    DemoSite& operator=(const DemoSite&) = delete;

    // Stops serving: later connections are refused. Idempotent.
    void Stop();

    int Port() const;
    std::string Address() const;  // "http://127.0.0.1:PORT"

    // Faults; changeable while the site runs. A path's own fault wins over
    // the global one; Fault::None on a path removes the path's own fault.
    void SetFault(Fault fault);
    void SetFault(const std::string& path, Fault fault);
    void ClearFaults();

    // Serves `body` (status 200, text/html) at the exact path in place of
    // what the site has there, for pages the catalogue does not hold; faults
    // still apply. An empty body gives the path back to the site.
    void SetPage(const std::string& path, std::string body);

    // The requests received so far, in the order they arrived; clearing them
    // also forgets which were answered.
    std::vector<ReceivedRequest> Requests() const;
    void ClearRequests();
    // Waits until at least `count` requests have arrived; false on time-out.
    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const;
    // True when a request for `path` has arrived.
    bool Received(const std::string& path) const;
    // True when the site has handed out its answer to a request for `path`
    // (a slow page: once its delay has passed), whether or not the client was
    // still there to read it.
    bool Answered(const std::string& path) const;
    // The paths of the requests answered so far, in the order of their answers.
    std::vector<std::string> AnsweredPaths() const;

    const Catalogue& Content() const { return DemoCatalogue(); }
    // The address the resolver answers for the song, and the file behind it.
    std::string Mp3Address(int songId) const;
    std::filesystem::path Mp3Path(int songId) const;
    ByteBuffer Mp3Bytes(int songId) const;

private:
    class Server;
    std::unique_ptr<Server> server_;
};

}  // namespace demo_site
