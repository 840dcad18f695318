#include "demo_site/demo_site.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>

#include "platform/text/text_ops.h"
#include "demo_site/pages.h"

namespace demo_site {
namespace {

using platform::text::ToLowerCase;

constexpr const char* HtmlType = "text/html; charset=gb2312";
constexpr std::size_t ChunkSize = 64 * 1024;

// What a path serves before any fault is applied.
struct Resource {
    int status = 200;
    std::string contentType = HtmlType;
    std::string body;
    httplib::Headers headers;
    // The markers around the part the programs cut out; empty for bodies
    // without one (resolver answers, MP3 files).
    std::string startMarker;
    std::string endMarker;
};

Resource NotFound()
{
    return Resource{404, HtmlType, ErrorPageFor(404), {}, {}, {}};
}

bool IsDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number a digit text stands for; nullopt when it is not one or too long.
std::optional<int> NumberOf(std::string_view text)
{
    if (!IsDigits(text)) {
        return std::nullopt;
    }
    const auto first = text.find_first_not_of('0');
    if (first == std::string_view::npos) {
        return 0;
    }
    if (text.size() - first > 9) {
        return std::nullopt;
    }
    return std::stoi(std::string(text.substr(first)));
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// Position of the resource's end marker (after its start marker), or npos.
std::size_t EndMarkerAt(const Resource& resource)
{
    const auto start = resource.body.find(resource.startMarker);
    if (start == std::string::npos) {
        return std::string::npos;
    }
    return resource.body.find(resource.endMarker, start + resource.startMarker.size());
}

void ApplyPageFault(Resource& resource, Fault fault)
{
    auto& body = resource.body;
    const bool hasMarkers = !resource.startMarker.empty();
    switch (fault) {
    case Fault::NoStartMarker:
        if (const auto at = body.find(resource.startMarker); hasMarkers && at != std::string::npos) {
            body.erase(at, resource.startMarker.size());
        }
        break;
    case Fault::NoEndMarker:
        if (const auto at = EndMarkerAt(resource); hasMarkers && at != std::string::npos) {
            body.erase(at, resource.endMarker.size());
        }
        break;
    case Fault::LowerCaseEndMarker:
        if (const auto at = EndMarkerAt(resource); hasMarkers && at != std::string::npos) {
            body.replace(at, resource.endMarker.size(), ToLowerCase(resource.endMarker));
        }
        break;
    case Fault::NulByte: {
        const auto at = hasMarkers ? body.find(resource.startMarker) : body.size() / 2;
        body.insert(std::min(at, body.size()), 1, '\0');
        break;
    }
    case Fault::ErrorStatus:
        resource.status = 500;
        break;
    case Fault::ErrorPage:
        resource = Resource{500, HtmlType, ErrorPageFor(500), {}, {}, {}};
        break;
    default:
        break;
    }
}

// A random session identifier, as a PHP site hands them out.
std::string NewSessionId()
{
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static constexpr char Hex[] = "0123456789abcdef";
    std::string id(26, '0');
    for (auto& c : id) {
        c = Hex[random() % 16];
    }
    return id;
}

// The session identifier of the request's cookie header, or empty.
std::string SessionOf(const httplib::Request& request)
{
    const std::string cookies = "; " + request.get_header_value("Cookie");
    const std::string key = std::string("; ") + SessionCookieName + "=";
    const auto at = cookies.find(key);
    if (at == std::string::npos) {
        return {};
    }
    const auto value = at + key.size();
    return cookies.substr(value, cookies.find(';', value) - value);
}

bool IsConnectionHeader(const std::string& name)
{
    static const std::set<std::string> added{"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"};
    return added.count(name) != 0;
}

ReceivedRequest Record(const httplib::Request& request)
{
    ReceivedRequest received{request.method, request.target, request.path, request.version, {}, request.body};
    for (const auto& [name, value] : request.headers) {
        if (!IsConnectionHeader(name)) {
            received.headers.emplace_back(name, value);
        }
    }
    return received;
}

using HeaderList = std::vector<std::pair<std::string, std::string>>;

HeaderList::const_iterator FindHeader(const HeaderList& headers, const std::string& name)
{
    const auto lower = ToLowerCase(name);
    return std::find_if(headers.begin(), headers.end(),
                        [&lower](const auto& header) { return ToLowerCase(header.first) == lower; });
}

std::string Mp3Url(const std::string& siteAddress, int songId)
{
    return siteAddress + "/mp3/" + std::to_string(songId) + ".mp3";
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("missing MP3 file: " + path.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::filesystem::path DefaultMp3Dir()
{
    return LYRAFEN_SITE_MP3_DIR;
}

std::string ReceivedRequest::Header(const std::string& name) const
{
    const auto it = FindHeader(headers, name);
    return it == headers.end() ? std::string() : it->second;
}

bool ReceivedRequest::HasHeader(const std::string& name) const { return FindHeader(headers, name) != headers.end(); }

class DemoSite::Server {
public:
    explicit Server(SiteOptions options) : options_(std::move(options))
    {
        for (const auto& file : Mp3Files()) {
            mp3Contents_.emplace(file, ReadFile(options_.mp3Dir / file));
        }
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            Handle(request, response);
        };
        http_.Get(".*", handler);
        http_.Post(".*", handler);
        // Address reuse only: a port that another server listens on is refused.
        http_.set_socket_options([](socket_t sock) {
            const int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        const bool bound = options_.port == 0 ? (port_ = http_.bind_to_any_port("127.0.0.1")) > 0
                                              : http_.bind_to_port("127.0.0.1", port_ = options_.port);
        if (!bound) {
            throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(options_.port));
        }
        listener_ = std::thread([this] {
            http_.listen_after_bind();
            listenerEnded_ = true;
        });
        // stop() only takes effect once the server runs.
        while (!http_.is_running() && !listenerEnded_) {
            std::this_thread::yield();
        }
    }

    ~Server() { Stop(); }

    void Stop()
    {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        http_.stop();
        if (listener_.joinable()) {
            listener_.join();
        }
    }

    int Port() const { return port_; }

    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port_); }

    void SetFault(Fault fault)
    {
        const std::lock_guard lock(mutex_);
        options_.fault = fault;
    }

    void SetFault(const std::string& path, Fault fault)
    {
        const std::lock_guard lock(mutex_);
        if (fault == Fault::None) {
            options_.pathFaults.erase(path);
        } else {
            options_.pathFaults[path] = fault;
        }
    }

    void ClearFaults()
    {
        const std::lock_guard lock(mutex_);
        options_.fault = Fault::None;
        options_.pathFaults.clear();
    }

    void SetPage(const std::string& path, std::string body)
    {
        const std::lock_guard lock(mutex_);
        if (body.empty()) {
            pages_.erase(path);
        } else {
            pages_[path] = std::move(body);
        }
    }

    std::vector<ReceivedRequest> Requests() const
    {
        const std::lock_guard lock(mutex_);
        return requests_;
    }

    void ClearRequests()
    {
        const std::lock_guard lock(mutex_);
        requests_.clear();
        answered_.clear();
    }

    bool Answered(const std::string& path) const
    {
        const std::lock_guard lock(mutex_);
        return std::find(answered_.begin(), answered_.end(), path) != answered_.end();
    }

    std::vector<std::string> AnsweredPaths() const
    {
        const std::lock_guard lock(mutex_);
        return answered_;
    }

    bool WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
    {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
    }

    const std::string& Mp3Content(const Song& song) const { return mp3Contents_.at(song.mp3File); }

    std::filesystem::path Mp3Path(const Song& song) const { return options_.mp3Dir / song.mp3File; }

private:
    void Handle(const httplib::Request& request, httplib::Response& response)
    {
        const Fault fault = Arrive(request);
        if (fault == Fault::SlowFirstByte && !WaitUnlessStopping(options_.slowFirstByteDelay)) {
            return;
        }
        Resource resource = Serve(request);
        ApplyPageFault(resource, fault);
        Send(std::move(resource), fault, response);
        const std::lock_guard lock(mutex_);
        answered_.push_back(request.path);
    }

    // Records the request and returns the fault that applies to its path.
    Fault Arrive(const httplib::Request& request)
    {
        Fault fault;
        {
            const std::lock_guard lock(mutex_);
            requests_.push_back(Record(request));
            requests_.back().answeredBefore = answered_.size();
            const auto it = options_.pathFaults.find(request.path);
            fault = it != options_.pathFaults.end() ? it->second : options_.fault;
        }
        wake_.notify_all();
        return fault;
    }

    // False when the site stopped during the wait.
    bool WaitUnlessStopping(std::chrono::milliseconds delay)
    {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, delay, [this] { return stopping_; });
    }

    bool Stopping()
    {
        const std::lock_guard lock(mutex_);
        return stopping_;
    }

    Resource Serve(const httplib::Request& request)
    {
        if (auto page = PageSetFor(request.path)) {
            return Resource{200, HtmlType, std::move(*page), {}, {}, {}};
        }
        const std::string_view path = request.path;
        if (path == "/music/cat") {
            return Resource{200, HtmlType, CategoryPage(DemoCatalogue()), {}, CategoryBlockStart, CategoryBlockEnd};
        }
        if (StartsWith(path, "/music/catsong/cat")) {
            return ServeSongList(path.substr(std::string_view("/music/catsong/cat").size()));
        }
        if (StartsWith(path, "/song/")) {
            return ServeSongPage(path.substr(std::string_view("/song/").size()));
        }
        if (path == "/time.php") {
            return Resolve(request);
        }
        if (StartsWith(path, "/mp3/")) {
            return ServeMp3(path.substr(std::string_view("/mp3/").size()));
        }
        return NotFound();
    }

    std::optional<std::string> PageSetFor(const std::string& path) const
    {
        const std::lock_guard lock(mutex_);
        const auto it = pages_.find(path);
        return it == pages_.end() ? std::nullopt : std::optional<std::string>(it->second);
    }

    // "<category>" or "<category>/<page>".
    static Resource ServeSongList(std::string_view rest)
    {
        const auto slash = rest.find('/');
        const auto category = NumberOf(rest.substr(0, slash));
        const auto page = slash == std::string_view::npos ? std::optional<int>(1) : NumberOf(rest.substr(slash + 1));
        const Catalogue& catalogue = DemoCatalogue();
        if (!category || !page || *page < 1 || catalogue.FindCategory(*category) == nullptr) {
            return NotFound();
        }
        return Resource{200, HtmlType, SongListPage(catalogue, *category, *page), {}, SongListBlockStart,
                        SongListBlockEnd};
    }

    Resource ServeSongPage(std::string_view idText)
    {
        const auto id = NumberOf(idText);
        const Song* song = id ? DemoCatalogue().FindSong(*id) : nullptr;
        if (song == nullptr) {
            return NotFound();
        }
        const std::string session = NewSessionId();
        {
            const std::lock_guard lock(mutex_);
            sessions_.insert(session);
        }
        return Resource{200, HtmlType, SongPage(*song),
                        {{"Set-Cookie", std::string(SessionCookieName) + "=" + session + "; path=/"}},
                        TokenStartMarker, "\""};
    }

    // The resolver: "sid=<number>&str=<token>", unencoded, with the session
    // cookie of a song page.
    Resource Resolve(const httplib::Request& request)
    {
        Resource refusal{200, HtmlType, ResolverRefusal, {}, {}, {}};
        const std::string_view body = request.body;
        const auto separator = body.find("&str=");
        if (!StartsWith(body, "sid=") || separator == std::string_view::npos) {
            return refusal;
        }
        const auto id = NumberOf(body.substr(4, separator - 4));
        const std::string_view token = body.substr(separator + 5);
        if (!id || DemoCatalogue().FindSong(*id) == nullptr || token != TokenFor(*id) || !KnownSession(request)) {
            return refusal;
        }
        return Resource{200, HtmlType, Mp3Url(Address(), *id), {}, {}, {}};
    }

    bool KnownSession(const httplib::Request& request)
    {
        const std::string session = SessionOf(request);
        const std::lock_guard lock(mutex_);
        return sessions_.count(session) != 0;
    }

    Resource ServeMp3(std::string_view file)
    {
        constexpr std::string_view extension = ".mp3";
        const auto id = file.ends_with(extension) ? NumberOf(file.substr(0, file.size() - extension.size()))
                                                  : std::nullopt;
        const Song* song = id ? DemoCatalogue().FindSong(*id) : nullptr;
        if (song == nullptr) {
            return NotFound();
        }
        return Resource{200, "audio/mpeg", Mp3Content(*song), {}, {}, {}};
    }

    void Send(Resource resource, Fault fault, httplib::Response& response)
    {
        if (resource.status != 200) {
            response.status = resource.status;  // else 200, or 206 for a range request
        }
        response.headers.insert(resource.headers.begin(), resource.headers.end());
        if (fault != Fault::CutBody && fault != Fault::HugeBody) {
            response.set_content(resource.body, resource.contentType);
            return;
        }
        const std::size_t length = fault == Fault::HugeBody ? std::max(resource.body.size(), options_.hugeBodySize)
                                                           : resource.body.size();
        const std::size_t sent = fault == Fault::CutBody ? resource.body.size() / 2 : length;
        response.set_content_provider(
            length, resource.contentType,
            [this, body = std::move(resource.body), sent](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                return WriteChunk(body, offset, sent, sink);
            });
    }

    // Writes the next chunk of `body` padded with spaces, up to `end`; false
    // (the connection is closed) at `end` or when the site stops.
    bool WriteChunk(const std::string& body, std::size_t offset, std::size_t end, httplib::DataSink& sink)
    {
        if (offset >= end || Stopping()) {
            return false;
        }
        std::string chunk(std::min(ChunkSize, end - offset), ' ');
        if (offset < body.size()) {
            const auto fromBody = std::min(chunk.size(), body.size() - offset);
            chunk.replace(0, fromBody, body, offset, fromBody);
        }
        return sink.write(chunk.data(), chunk.size());
    }

    SiteOptions options_;
    std::map<std::string, std::string> mp3Contents_;
    httplib::Server http_;
    int port_ = 0;
    std::thread listener_;
    std::atomic<bool> listenerEnded_{false};
    mutable std::mutex mutex_;
    mutable std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<ReceivedRequest> requests_;
    std::vector<std::string> answered_;  // the paths of the requests answered, in turn
    std::set<std::string> sessions_;
    std::map<std::string, std::string> pages_;
};

DemoSite::DemoSite(SiteOptions options) : server_(std::make_unique<Server>(std::move(options))) {}

DemoSite::~DemoSite() = default;

void DemoSite::Stop() { server_->Stop(); }

int DemoSite::Port() const { return server_->Port(); }

std::string DemoSite::Address() const { return server_->Address(); }

void DemoSite::SetFault(Fault fault) { server_->SetFault(fault); }

void DemoSite::SetFault(const std::string& path, Fault fault) { server_->SetFault(path, fault); }

void DemoSite::ClearFaults() { server_->ClearFaults(); }

void DemoSite::SetPage(const std::string& path, std::string body) { server_->SetPage(path, std::move(body)); }

std::vector<ReceivedRequest> DemoSite::Requests() const { return server_->Requests(); }

void DemoSite::ClearRequests() { server_->ClearRequests(); }

bool DemoSite::WaitForRequests(std::size_t count, std::chrono::milliseconds timeout) const
{
    return server_->WaitForRequests(count, timeout);
}

bool DemoSite::Answered(const std::string& path) const { return server_->Answered(path); }
std::vector<std::string> DemoSite::AnsweredPaths() const { return server_->AnsweredPaths(); }

bool DemoSite::Received(const std::string& path) const
{
    const auto requests = Requests();
    return std::any_of(requests.begin(), requests.end(),
                       [&](const ReceivedRequest& request) { return request.path == path; });
}

namespace {

const Song& SongOrThrow(int songId)
{
    const Song* song = DemoCatalogue().FindSong(songId);
    if (song == nullptr) {
        throw std::out_of_range("no song " + std::to_string(songId));
    }
    return *song;
}

}  // namespace

std::string DemoSite::Mp3Address(int songId) const
{
    return Mp3Url(Address(), SongOrThrow(songId).id);
}

std::filesystem::path DemoSite::Mp3Path(int songId) const { return server_->Mp3Path(SongOrThrow(songId)); }

ByteBuffer DemoSite::Mp3Bytes(int songId) const
{
    const std::string& content = server_->Mp3Content(SongOrThrow(songId));
    return ByteBuffer(content.begin(), content.end());
}

}  // namespace demo_site
