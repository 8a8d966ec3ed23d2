// vornika-host: the reference picture host. Runs until it is asked to stop
// (SIGINT or SIGTERM; Ctrl+C on Windows).
#include <cstdio>
#include <exception>
#include <thread>

#include "common/file_io.h"
#include "host/host_options.h"
#include "host/host_server.h"
#include "host/stop_request.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    THostOptions options;
    std::string message;
    switch (ParseHostOptions(args, options, message)) {
        case THostCommand::Help: std::fputs(message.c_str(), stdout); return 0;
        case THostCommand::Error: std::fprintf(stderr, "vornika-host: %s\n", message.c_str()); return 2;
        case THostCommand::Run: break;
    }

    // Stop requests are taken by one waiting thread, which stops the server
    // in an orderly way; the server threads never see them.
    TStopRequests stopRequests;

    try {
        THostServer server(options);
        int port = server.Bind();
        if (port < 0) {
            std::fprintf(stderr, "vornika-host: cannot listen on %s port %d\n", options.Bind.c_str(), options.Port);
            return 1;
        }
        std::string host = options.Bind.find(':') != std::string::npos ? "[" + options.Bind + "]" : options.Bind;
        std::printf("vornika-host listening on http://%s:%d/ (data in %s)\n", host.c_str(), port,
                    Utf8FromPath(options.DataDir).c_str());
        std::fflush(stdout);

        std::thread waiter([&server, &stopRequests] {
            stopRequests.Wait();
            server.Stop();
        });
        bool ok = server.Run();
        if (!ok) {
            // Listening ended on its own: wake the waiter so it can be joined.
            stopRequests.Wake();
        }
        waiter.join();
        return ok ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vornika-host: %s\n", e.what());
        return 1;
    }
}
