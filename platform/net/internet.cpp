#include "platform/net/internet.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/net/transfer.h"
#include "platform/sys/threads.h"

namespace platform::net {
namespace {

struct SessionData {
    std::optional<Text> agent;
    std::uint32_t accessType = INTERNET_OPEN_TYPE_DIRECT;
    Text proxy;
    Text bypass;
};

struct ConnectionData {
    SessionData session;
    Text host;
    int port = 0;
};

using TransferPtr = std::shared_ptr<Transfer>;

struct Node {
    InternetHandle parent = 0;
    std::vector<InternetHandle> children;
    std::variant<SessionData, ConnectionData, TransferPtr> item;
};

// Every open handle. Operations copy what they need out of the table and run
// without holding its lock.
struct HandleTable {
    std::mutex mutex;
    std::map<InternetHandle, Node> nodes;
    InternetHandle next = 1;
};

HandleTable& Table() {
    // Never destroyed: handles and transfers may outlive the program's static objects.
    static auto* const table = new HandleTable;
    return *table;
}

InternetHandle Add(InternetHandle parent, std::variant<SessionData, ConnectionData, TransferPtr> item) {
    auto& table = Table();
    const std::lock_guard lock(table.mutex);
    if (parent != 0) {
        const auto found = table.nodes.find(parent);
        if (found == table.nodes.end()) {
            return 0;  // closed meanwhile
        }
        found->second.children.push_back(table.next);
    }
    table.nodes.emplace(table.next, Node{parent, {}, std::move(item)});
    return table.next++;
}

template <typename T>
std::optional<T> Find(InternetHandle handle) {
    auto& table = Table();
    const std::lock_guard lock(table.mutex);
    const auto found = table.nodes.find(handle);
    if (found == table.nodes.end() || !std::holds_alternative<T>(found->second.item)) {
        return std::nullopt;
    }
    return std::get<T>(found->second.item);
}

// Removes `handle` and everything under it; collects their transfers.
void RemoveTree(HandleTable& table, InternetHandle handle, std::vector<TransferPtr>& transfers) {
    const auto found = table.nodes.find(handle);
    if (found == table.nodes.end()) {
        return;
    }
    Node node = std::move(found->second);
    table.nodes.erase(found);
    if (auto* transfer = std::get_if<TransferPtr>(&node.item)) {
        transfers.push_back(std::move(*transfer));
    }
    for (const InternetHandle child : node.children) {
        RemoveTree(table, child, transfers);
    }
}

bool ValidHost(std::string_view host) {
    return !host.empty() && !HasControlByte(host) &&
           host.find_first_of(" /?#@\\[]") == std::string_view::npos;
}

bool ValidVerb(std::string_view verb) {
    return !verb.empty() && !HasControlByte(verb) && verb.find(' ') == std::string_view::npos;
}

// The entries of a proxy or bypass list: separated by spaces or ";".
std::vector<std::string_view> ListEntries(std::string_view list) { return SplitOnAny(list, " ;\t"); }

// The proxy of a list for one scheme: its "scheme=" entry, else the first
// entry without a scheme; empty (a direct connection) when there is neither.
std::string ProxyForScheme(std::string_view list, std::string_view scheme) {
    std::string_view general;
    for (const auto entry : ListEntries(list)) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            general = general.empty() ? entry : general;
        } else if (entry.substr(0, equals) == scheme) {
            return std::string(entry.substr(equals + 1));
        }
    }
    return std::string(general);
}

std::string BypassForCurl(std::string_view bypass) {
    std::string hosts;
    for (const auto entry : ListEntries(bypass)) {
        hosts.append(hosts.empty() ? "" : ",").append(entry);
    }
    return hosts;
}

// A space cannot stand in a request line; it goes out as %20.
std::string EscapeSpaces(std::string_view path) {
    std::string escaped;
    for (const char c : path) {
        escaped += c == ' ' ? std::string_view("%20") : std::string_view(&c, 1);
    }
    return escaped;
}

TransferSettings SettingsFor(const ConnectionData& connection, const Text& verb, const Text& path,
                             const Text& version, std::uint32_t flags) {
    const bool secure = (flags & INTERNET_FLAG_SECURE) != 0;
    const bool ipv6 = connection.host.find(':') != Text::npos;
    const bool defaultPort = connection.port == (secure ? 443 : 80);
    TransferSettings settings;
    settings.url = std::string(secure ? "https://" : "http://") + (ipv6 ? "[" : "") +
                   connection.host + (ipv6 ? "]" : "") +
                   (defaultPort ? "" : ":" + std::to_string(connection.port)) +
                   (path.starts_with("/") ? "" : "/") + EscapeSpaces(path);
    settings.host = connection.host;
    settings.verb = verb;
    settings.http10 = version == "HTTP/1.0";
    // An agent that would break the User-Agent line is not sent.
    const auto& agent = connection.session.agent;
    settings.agent = agent && !HasControlByte(*agent) ? agent : std::nullopt;
    settings.flags = flags;
    switch (connection.session.accessType) {
    case INTERNET_OPEN_TYPE_DIRECT:
        settings.proxy = "";
        break;
    case INTERNET_OPEN_TYPE_PROXY:
        settings.proxy = ProxyForScheme(connection.session.proxy, secure ? "https" : "http");
        settings.noProxy = BypassForCurl(connection.session.bypass);
        break;
    default:
        break;  // the environment's proxy settings
    }
    return settings;
}

}  // namespace

bool HasControlByte(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 || byte == 0x7F;
    });
}

std::vector<std::string_view> HeaderLines(std::string_view block) {
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < block.size();) {
        const std::size_t end = std::min(block.find("\r\n", start), block.size());
        lines.push_back(block.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

InternetHandle InternetOpen(const std::optional<Text>& agent, std::uint32_t accessType,
                            const std::optional<Text>& proxy,
                            const std::optional<Text>& proxyBypass) {
    InstallShutdownAbort();
    const bool knownType = accessType == INTERNET_OPEN_TYPE_PRECONFIG ||
                           accessType == INTERNET_OPEN_TYPE_DIRECT ||
                           accessType == INTERNET_OPEN_TYPE_PROXY;
    const bool proxyMissing =
        accessType == INTERNET_OPEN_TYPE_PROXY && ListEntries(proxy.value_or("")).empty();
    if (!knownType || proxyMissing || platform::sys::ShutdownBegun()) {
        return 0;
    }
    return Add(0, SessionData{agent, accessType, proxy.value_or(""), proxyBypass.value_or("")});
}

InternetHandle InternetConnect(InternetHandle session, const Text& host, int port,
                               std::uint32_t service) {
    const auto data = Find<SessionData>(session);
    if (!data || service != INTERNET_SERVICE_HTTP || !ValidHost(host) || port < 1 || port > 65535) {
        return 0;
    }
    return Add(session, ConnectionData{*data, host, port});
}

InternetHandle HttpOpenRequest(InternetHandle connection, const Text& verb, const Text& path,
                               const Text& version, std::uint32_t flags,
                               std::optional<std::chrono::milliseconds> deadline,
                               std::chrono::seconds stallTimeout) {
    const auto data = Find<ConnectionData>(connection);
    if (!data || !ValidVerb(verb) || HasControlByte(path)) {
        return 0;
    }
    TransferSettings settings = SettingsFor(*data, verb, path, version, flags);
    settings.deadline = deadline;
    settings.stallTimeout = stallTimeout;
    auto transfer = std::make_shared<Transfer>(std::move(settings));
    if (!transfer->Valid()) {
        return 0;
    }
    return Add(connection, std::move(transfer));
}

bool HttpSendRequest(InternetHandle request, const Text& headers,
                     std::span<const std::uint8_t> body) {
    const auto transfer = Find<TransferPtr>(request);
    return transfer && (*transfer)->Send(headers, body);
}

bool InternetReadFile(InternetHandle request, std::span<std::uint8_t> buffer,
                      std::uint32_t& bytesRead) {
    bytesRead = 0;
    const auto transfer = Find<TransferPtr>(request);
    return transfer && (*transfer)->Read(buffer, bytesRead);
}

bool InternetReadFileStreamed(InternetHandle request,
                              const std::function<bool(std::span<const std::uint8_t>)>& receiver) {
    const auto transfer = Find<TransferPtr>(request);
    return transfer && (*transfer)->ReadStreamed(receiver);
}

bool HttpQueryInfo(InternetHandle request, std::uint32_t infoLevel, std::span<char> buffer,
                   std::uint32_t& length) {
    length = 0;
    const auto transfer = Find<TransferPtr>(request);
    const auto answer = transfer ? (*transfer)->Query(infoLevel) : std::nullopt;
    if (!answer) {
        return false;
    }
    if (answer->size() + 1 > buffer.size()) {
        length = static_cast<std::uint32_t>(answer->size() + 1);
        return false;
    }
    std::copy(answer->begin(), answer->end(), buffer.begin());
    buffer[answer->size()] = '\0';
    length = static_cast<std::uint32_t>(answer->size());
    return true;
}

bool InternetCloseHandle(InternetHandle handle) {
    std::vector<TransferPtr> transfers;
    {
        auto& table = Table();
        const std::lock_guard lock(table.mutex);
        const auto found = table.nodes.find(handle);
        if (found == table.nodes.end()) {
            return false;
        }
        if (const auto parent = table.nodes.find(found->second.parent); parent != table.nodes.end()) {
            std::erase(parent->second.children, handle);
        }
        RemoveTree(table, handle, transfers);
    }
    // A read in progress on another thread keeps its transfer alive until it
    // returns; it returns as a failed read.
    for (const auto& transfer : transfers) {
        transfer->Abort();
    }
    return true;
}

void AbortAllTransfers() {
    AbortTransfersInFlight();
}

void InstallShutdownAbort() {
    static std::once_flag once;
    std::call_once(once, [] { platform::sys::AddShutdownHandler(&RefuseTransfers); });
}

}  // namespace platform::net
