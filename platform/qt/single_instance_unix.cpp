// One running copy per user, through an abstract Unix socket: binding its name
// is the lock (the kernel releases it when the process ends, however it ends),
// and a second copy connects to it to ask for the last window.
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

class UnixSocketInstance final : public ISingleInstance {
public:
    // One copy per user and X session, as a session-local lock would be: the
    // display a client is about to connect to names its session.
    explicit UnixSocketInstance(const std::string& name) : FName(name + "-" + std::to_string(getuid()) + "-" + SessionName()) {}
    ~UnixSocketInstance() override {
        FNotifier.reset();
        if (FFd >= 0) close(FFd);
    }

    bool Acquire() override {
        sockaddr_un addr{};
        const socklen_t len = Address(addr);
        FFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (FFd < 0) return true;  // cannot tell: run rather than refuse to start
        if (bind(FFd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(FFd, 4) == 0) return true;
        close(FFd);
        FFd = -1;
        AskRunningCopy(addr, len);
        return false;
    }

    void StartListening() override {
        if (FFd < 0 || FNotifier) return;
        FNotifier = std::make_unique<QSocketNotifier>(FFd, QSocketNotifier::Read);
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Accept(); });
    }

private:
    static std::string SessionName() {
        const char* display = std::getenv("DISPLAY");
        std::string name = display ? display : "";
        // ":0" and ":0.0" are the same session.
        if (auto dot = name.rfind('.'); dot != std::string::npos && dot > name.rfind(':')) name.resize(dot);
        return name;
    }

    socklen_t Address(sockaddr_un& addr) const {
        addr.sun_family = AF_UNIX;
        addr.sun_path[0] = '\0';  // abstract namespace: no file to clean up
        const std::size_t n = std::min(FName.size(), sizeof(addr.sun_path) - 2);
        std::memcpy(addr.sun_path + 1, FName.data(), n);
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
    }

    static void AskRunningCopy(const sockaddr_un& addr, socklen_t len) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return;
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) == 0) {
            const char msg[] = "restore\n";
            [[maybe_unused]] ssize_t n = send(fd, msg, sizeof msg - 1, MSG_NOSIGNAL);
        }
        close(fd);
    }

    void Accept() {
        const int client = accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        // The request carries no data we need: any connection means "restore".
        close(client);
        if (OnRestoreRequest) OnRestoreRequest();
    }

    std::string FName;
    int FFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
};

}  // namespace

std::unique_ptr<ISingleInstance> CreateSingleInstance(const std::string& name) {
    return std::make_unique<UnixSocketInstance>(name);
}

}  // namespace platform
