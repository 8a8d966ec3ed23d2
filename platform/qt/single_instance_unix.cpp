// One running copy per user, through an abstract Unix socket: binding its name
// is the lock (the kernel releases it when the process ends, however it ends),
// and a later copy connects to it with its request. An abstract name has no
// file permissions, so both ends check the other's user (SO_PEERCRED).
#include "platform/single_instance.h"

#include <QCoreApplication>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>

#include "common/instance_messages.h"

namespace platform {
namespace {

namespace msg = instance_messages;

// A later copy that connects but does not finish its request in this time is dropped.
constexpr int kRequestDeadlineMs = 5000;
// Requests being read at once; more connections are closed at once.
constexpr std::size_t kMaxPending = 8;
// An asker that stops reading its answer does not hold up the running copy longer.
constexpr timeval kAnswerSendTimeout{2, 0};

struct LaterDeleter {
    // Notifiers and timers may be dropped from inside their own signals.
    void operator()(QObject* o) const { o->deleteLater(); }
};

bool SameUser(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The answering side of one request; owns the connection from now on.
class UnixInstanceRequest final : public IInstanceRequest {
public:
    UnixInstanceRequest(int fd, std::vector<std::string> parts) : FFd(fd), FParts(std::move(parts)) {
        // Answers go out blocking, each write bounded in time.
        const int flags = fcntl(FFd, F_GETFL);
        if (flags >= 0) fcntl(FFd, F_SETFL, flags & ~O_NONBLOCK);
        setsockopt(FFd, SOL_SOCKET, SO_SNDTIMEO, &kAnswerSendTimeout, sizeof kAnswerSendTimeout);
    }
    ~UnixInstanceRequest() override { close(FFd); }

    const std::vector<std::string>& Parts() const override { return FParts; }

    void Write(AnswerStream stream, const std::string& text) override {
        if (FFinished || FGone || text.empty()) return;
        FGone = !SendAll(FFd, msg::EncodeText(stream == AnswerStream::Out ? msg::TKind::Out : msg::TKind::Err, text));
    }

    void Finish(int status) override {
        if (FFinished) return;
        FFinished = true;
        if (!FGone) SendAll(FFd, msg::EncodeExit(status));
        shutdown(FFd, SHUT_RDWR);
    }

private:
    int FFd;
    std::vector<std::string> FParts;
    bool FFinished = false;
    bool FGone = false;
};

// A connection whose request is still arriving.
class PendingConnection {
public:
    using Done = std::function<void(PendingConnection*, std::optional<std::vector<std::string>>)>;

    PendingConnection(int fd, Done done)
        : FFd(fd), FDone(std::move(done)), FNotifier(new QSocketNotifier(fd, QSocketNotifier::Read)),
          FDeadline(new QTimer) {
        QObject::connect(FNotifier.get(), &QSocketNotifier::activated, [this] { Read(); });
        FDeadline->setSingleShot(true);
        QObject::connect(FDeadline.get(), &QTimer::timeout, [this] { End(std::nullopt); });
        FDeadline->start(kRequestDeadlineMs);
    }
    ~PendingConnection() {
        if (FFd >= 0) close(FFd);
    }
    // Hands the connection over; this object no longer closes it.
    int Release() { return std::exchange(FFd, -1); }

private:
    void Read() {
        char buf[4096];
        const ssize_t n = recv(FFd, buf, sizeof buf, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (n <= 0 || !FReader.Feed(std::string_view(buf, static_cast<std::size_t>(n)))) return End(std::nullopt);
        std::vector<msg::TFrame> frames = FReader.Take();
        if (frames.empty()) return;
        End(msg::DecodeRequest(frames.front().Payload));
    }

    void End(std::optional<std::vector<std::string>> parts) {
        FNotifier->setEnabled(false);
        FDeadline->stop();
        FDone(this, std::move(parts));  // destroys this object
    }

    int FFd;
    Done FDone;
    msg::TFrameReader FReader{{msg::TKind::Request}};
    std::unique_ptr<QSocketNotifier, LaterDeleter> FNotifier;
    std::unique_ptr<QTimer, LaterDeleter> FDeadline;
};

class UnixSocketInstance final : public ISingleInstance {
public:
    // One copy per user and X session, as a session-local lock would be: the
    // display a client is about to connect to names its session.
    explicit UnixSocketInstance(const std::string& name)
        : FName(name + "-" + std::to_string(getuid()) + "-" + SessionName()) {}
    ~UnixSocketInstance() override {
        FPending.clear();
        FNotifier.reset();
        if (FFd >= 0) close(FFd);
    }

    bool Acquire() override {
        sockaddr_un addr{};
        const socklen_t len = Address(addr);
        FFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (FFd < 0) return true;  // cannot tell: run rather than refuse to start
        if (bind(FFd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(FFd, 16) == 0) return true;
        close(FFd);
        FFd = -1;
        return false;
    }

    InstanceAnswer Ask(const std::vector<std::string>& parts,
                       const std::function<void(AnswerStream, const std::string&)>& onText) override {
        InstanceAnswer answer;
        const std::optional<std::string> request = msg::EncodeRequest(parts);
        if (!request) return answer;
        sockaddr_un addr{};
        const socklen_t len = Address(addr);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return answer;
        // Anyone can bind an abstract name: talk only to our own user's copy.
        if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0 || !SameUser(fd) ||
            !SendAll(fd, *request)) {
            close(fd);
            return answer;
        }
        answer.reached = true;
        msg::TAnswerReader reader([&](msg::TKind kind, const std::string& text) {
            if (onText) onText(kind == msg::TKind::Out ? AnswerStream::Out : AnswerStream::Err, text);
        });
        char buf[16384];
        while (!reader.Ended()) {
            const ssize_t n = recv(fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0 || !reader.Feed(std::string_view(buf, static_cast<std::size_t>(n)))) break;
        }
        answer.status = reader.Status();
        close(fd);
        return answer;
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

    void Accept() {
        const int client = accept4(FFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) return;
        // Too many requests still arriving at once: this one is turned away.
        if (FPending.size() >= kMaxPending || !SameUser(client)) {
            close(client);
            return;
        }
        FPending.push_back(std::make_unique<PendingConnection>(
            client, [this](PendingConnection* c, std::optional<std::vector<std::string>> parts) {
                Received(c, std::move(parts));
            }));
    }

    void Received(PendingConnection* connection, std::optional<std::vector<std::string>> parts) {
        std::unique_ptr<IInstanceRequest> request;
        for (auto it = FPending.begin(); it != FPending.end(); ++it) {
            if (it->get() != connection) continue;
            if (parts) request = std::make_unique<UnixInstanceRequest>(connection->Release(), std::move(*parts));
            FPending.erase(it);
            break;
        }
        if (!request) return;
        if (OnRequest)
            OnRequest(std::move(request));
        else
            request->Finish(0);
    }

    std::string FName;
    int FFd = -1;
    std::unique_ptr<QSocketNotifier> FNotifier;
    std::list<std::unique_ptr<PendingConnection>> FPending;
};

}  // namespace

std::unique_ptr<ISingleInstance> CreateSingleInstance(const std::string& name) {
    return std::make_unique<UnixSocketInstance>(name);
}

}  // namespace platform
