#pragma once
// A small HTTP/1.1 server that keeps every request within fixed bounds of
// memory and time, whatever its framing: the request line and headers, the
// body (chunked or not), the time one request may take to arrive, and the
// connections one client address may hold. Waiting for a slow client holds
// no thread; handlers that take long run on a pool of their own.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/http_message.h"

struct THttpLimits {
    std::size_t MaxHeaderBytes = 16 * 1024;  // request line and all headers
    std::size_t MaxBodyBytes = 32u << 20;    // decoded body, chunked or not
    // From the first byte of a request to its last: a client that has not
    // sent the whole request by then gets 408 and loses the connection.
    std::chrono::milliseconds RequestTimeout{30000};
    // How long a kept-alive connection may wait for its next request.
    std::chrono::milliseconds IdleTimeout{15000};
    // Writing one answer.
    std::chrono::milliseconds WriteTimeout{60000};
    int MaxConnectionsPerAddress = 16;
    int MaxConnections = 1024;
    int Workers = 4;  // threads for handlers that take long
};

struct THttpHandlers {
    // Decides from the request line and headers alone, before any body is
    // read; an answer given here is sent and the body never read.
    std::function<std::optional<THttpResponse>(const THttpRequest&)> Early;
    // Answers a whole request.
    std::function<THttpResponse(const THttpRequest&)> Handle;
    // True for requests whose handling takes long (they run on the worker
    // pool, so that quick ones never wait behind them).
    std::function<bool(const THttpRequest&)> IsSlow;
    // Called after every answer; may be empty.
    std::function<void(const THttpRequest&, const THttpResponse&)> Log;
};

class THttpServer {
public:
    THttpServer(THttpLimits limits, THttpHandlers handlers);
    ~THttpServer();
    THttpServer(const THttpServer&) = delete;
    THttpServer& operator=(const THttpServer&) = delete;

    // Binds and listens. Gives the port (the chosen one for port 0), or -1.
    int Bind(const std::string& address, int port);
    // Serves until Stop. False when nothing was bound.
    bool Run();
    // Safe from any thread, also before Run.
    void Stop();

    struct TImpl;  // opaque; public so that connections can name it

private:
    std::unique_ptr<TImpl> Impl_;
};
