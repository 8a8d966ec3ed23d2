#include "platform/wayland/sway_ipc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform::wayland {
namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
constexpr uint32_t kGetOutputs = 3;
constexpr uint32_t kGetTree = 4;
// A reply is a few hundred kilobytes at most; more means something else answers.
constexpr uint32_t kMaxReply = 64u << 20;

class Socket {
public:
    explicit Socket(int fd) : fd_(fd) {}
    ~Socket() {
        if (fd_ >= 0) close(fd_);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

    bool WriteAll(const void* data, std::size_t n) const {
        const char* p = static_cast<const char*>(data);
        while (n > 0) {
            const ssize_t w = send(fd_, p, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            p += w;
            n -= static_cast<std::size_t>(w);
        }
        return true;
    }
    bool ReadAll(void* data, std::size_t n) const {
        char* p = static_cast<char*>(data);
        while (n > 0) {
            const ssize_t r = read(fd_, p, n);
            if (r <= 0) return false;
            p += r;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }

private:
    int fd_;
};

std::optional<ScreenRect> RectOf(const QJsonObject& node) {
    const QJsonObject r = node.value(QStringLiteral("rect")).toObject();
    ScreenRect rect{r.value(QStringLiteral("x")).toInt(), r.value(QStringLiteral("y")).toInt(),
                    r.value(QStringLiteral("width")).toInt(), r.value(QStringLiteral("height")).toInt()};
    if (rect.empty()) return std::nullopt;
    return rect;
}

// Depth-first through tiled and floating children.
std::optional<ScreenRect> FindFocused(const QJsonObject& node, int depth) {
    if (depth > 256) return std::nullopt;
    if (node.value(QStringLiteral("focused")).toBool()) {
        const QString type = node.value(QStringLiteral("type")).toString();
        if (type != QLatin1String("con") && type != QLatin1String("floating_con")) return std::nullopt;
        return RectOf(node);
    }
    for (const char* key : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(QLatin1String(key)).toArray())
            if (std::optional<ScreenRect> r = FindFocused(child.toObject(), depth + 1)) return r;
    return std::nullopt;
}

// The reply to one message without a payload.
std::optional<std::string> SwayRequest(uint32_t messageType) {
    const char* path = std::getenv("SWAYSOCK");
    if (!path || !*path) return std::nullopt;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (std::strlen(path) >= sizeof addr.sun_path) return std::nullopt;
    std::strcpy(addr.sun_path, path);
    Socket s(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (s.fd() < 0 || connect(s.fd(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
        return std::nullopt;
    // A compositor that stops answering must not hang the capture.
    timeval limit{2, 0};
    setsockopt(s.fd(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    char header[sizeof kMagic + 8];
    std::memcpy(header, kMagic, sizeof kMagic);
    const uint32_t length = 0, type = messageType;
    std::memcpy(header + sizeof kMagic, &length, 4);
    std::memcpy(header + sizeof kMagic + 4, &type, 4);
    if (!s.WriteAll(header, sizeof header) || !s.ReadAll(header, sizeof header) ||
        std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    uint32_t replyLength = 0, replyType = 0;
    std::memcpy(&replyLength, header + sizeof kMagic, 4);
    std::memcpy(&replyType, header + sizeof kMagic + 4, 4);
    if (replyType != messageType || replyLength > kMaxReply) return std::nullopt;
    std::string reply(replyLength, '\0');
    if (!s.ReadAll(reply.data(), reply.size())) return std::nullopt;
    return reply;
}

QJsonDocument ParseJson(const std::string& json) {
    return QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), static_cast<qsizetype>(json.size())));
}

}  // namespace

std::optional<std::string> SwayTree() { return SwayRequest(kGetTree); }
std::optional<std::string> SwayOutputs() { return SwayRequest(kGetOutputs); }

std::optional<ScreenRect> FocusedWindowRect(const std::string& treeJson) {
    const QJsonDocument doc = ParseJson(treeJson);
    if (!doc.isObject()) return std::nullopt;
    return FindFocused(doc.object(), 0);
}

std::string FocusedOutputName(const std::string& outputsJson) {
    for (const QJsonValue output : ParseJson(outputsJson).array())
        if (output.toObject().value(QStringLiteral("focused")).toBool())
            return output.toObject().value(QStringLiteral("name")).toString().toStdString();
    return {};
}

}  // namespace platform::wayland
