// A plain-socket HTTP/1.0 client for the site's tests: sends one request and
// reads the response to the end of the connection, so tests see the bytes
// exactly as they came off the wire.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

namespace demo_site::testing {

struct WireResponse {
    bool connected = false;
    int status = 0;
    std::string head;   // status line and headers, without the blank line
    std::string body;   // every byte after the blank line, up to the close
    std::chrono::milliseconds firstByteAfter{0};

    // The value of the first header of that name (case-insensitive); empty when absent.
    std::string Header(const std::string& name) const;
};

// Sends `request` (a complete HTTP request) to 127.0.0.1:port. With
// `discardBody` the body's bytes are only counted: body then holds nothing
// and `bodyLength` the count.
WireResponse Exchange(int port, const std::string& request, bool discardBody = false,
                      std::size_t* bodyLength = nullptr);

// GET `target` over HTTP/1.0, with the extra header lines given (each ending in CR LF).
WireResponse Get(int port, const std::string& target, const std::string& headerLines = "");
// POST `body` to `target`, as a form, with the extra header lines given.
WireResponse Post(int port, const std::string& target, const std::string& body,
                  const std::string& headerLines = "");

}  // namespace demo_site::testing
