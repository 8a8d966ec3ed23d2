#pragma once
// The HTTP side of the host: the upload protocol, the picture files and the
// pages.
#include <memory>
#include <string>
#include <string_view>

#include "host/host_options.h"

// The puid named in a Cookie header value ("a=1; puid=xyz"), or empty when
// there is none or it is not an identifier the host accepts.
std::string PuidFromCookie(std::string_view cookieHeader);

// The service domain (host[:port]) seen in a request's Host header, without
// the upload server label in front ("up1.localhost:8642" -> "localhost:8642"
// for usn "up1"). Empty when the header is missing or holds characters a
// host name cannot have.
std::string DomainFromHostHeader(std::string_view host, std::string_view usn);

class THostServer {
public:
    // Opens the data folder; throws std::runtime_error when it cannot.
    explicit THostServer(THostOptions options);
    ~THostServer();
    THostServer(const THostServer&) = delete;
    THostServer& operator=(const THostServer&) = delete;

    // Binds the listening socket. Gives the port (the chosen one for port 0)
    // or -1 when the address cannot be bound.
    int Bind();
    // Serves until Stop; false when listening failed.
    bool Run();
    // Safe from any thread.
    void Stop();

private:
    struct TImpl;
    std::unique_ptr<TImpl> Impl_;
};
