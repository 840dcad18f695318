// The reference of the start-up benchmark: the least a Qt Widgets program
// does to show a window. It shows one empty window, then reports that it is
// shown with one request, "GET /shown", to the address in LYRAFEN_SITE
// ("http://127.0.0.1:PORT"), and runs its event loop until it is ended.
// Built with BARE_WINDOW_WITH_CURL, it also loads libcurl and runs its global
// set-up before it reports: the least any program fetching with libcurl does.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QWidget>

#if BARE_WINDOW_WITH_CURL
#include <curl/curl.h>
#endif

namespace {

// Sends the report; false when the listener cannot be reached.
bool ReportShown()
{
    const char* site = std::getenv("LYRAFEN_SITE");
    const std::string address = site != nullptr ? site : "";
    const std::size_t colon = address.rfind(':');
    if (colon == std::string::npos) {
        return false;
    }
    sockaddr_in listener{};
    listener.sin_family = AF_INET;
    listener.sin_port = htons(static_cast<std::uint16_t>(std::atoi(address.c_str() + colon + 1)));
    listener.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int connection = ::socket(AF_INET, SOCK_STREAM, 0);
    const std::string request = "GET /shown HTTP/1.0\r\n\r\n";
    const bool sent = connection >= 0 &&
                      ::connect(connection, reinterpret_cast<const sockaddr*>(&listener), sizeof listener) == 0 &&
                      ::send(connection, request.data(), request.size(), MSG_NOSIGNAL) ==
                          static_cast<ssize_t>(request.size());
    if (connection >= 0) {
        ::close(connection);
    }
    return sent;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.resize(380, 540);
    window.show();
#if BARE_WINDOW_WITH_CURL
    curl_global_init(CURL_GLOBAL_DEFAULT);
#endif
    if (!ReportShown()) {
        return 1;
    }
    return application.exec();
}
