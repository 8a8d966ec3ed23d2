// The channel to the running copy from the outside: only the same user gets
// an answer, and an oversized request is dropped without harm.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "cli_fixture.h"
#include "common/instance_messages.h"
#include "tests/support/unprivileged.h"

namespace clitest {
namespace {

namespace msg = instance_messages;

const std::vector<std::string> kCaptureRequest = {"vornika-command-1", "no-terminal", "capture", "screen"};

// Talks to the running copy of user uid as a later copy would: sends the
// bytes and returns everything that comes back until the copy closes the
// connection.
std::optional<std::string> Exchange(uid_t uid, const std::string& display, const std::string& bytes) {
    const std::string name = "VRmqvRWxToK8URPlOxBh-" + std::to_string(uid) + "-" + display;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (connect(fd, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        close(fd);
        return std::nullopt;
    }
    [[maybe_unused]] ssize_t sent = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    std::string answer;
    char buf[4096];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<std::size_t>(n));
    close(fd);
    return answer;
}

class CliChannel : public CliTest {};

TEST_F(CliChannel, OnlyTheSameUserGetsAnAnswer) {
    ASSERT_EQ(geteuid(), 0u) << "acting as another user needs root";
    StartRunningCopy();
    const std::string request = *msg::EncodeRequest(kCaptureRequest);
    // Another user connecting to our copy's name (anyone can) is turned away.
    const std::string display = x.display();
    const std::optional<int> foreign = testsupport::RunUnprivileged([&] {
        const std::optional<std::string> answer = Exchange(0, display, request);
        return !answer ? 2 : answer->empty() ? 0 : 1;
    });
    EXPECT_EQ(foreign, 0) << "1: it was answered, 2: it could not connect";

    // The same request from the same user is carried out.
    const std::optional<std::string> answer = Exchange(getuid(), x.display(), request);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, msg::EncodeExit(0));
    EXPECT_TRUE(x.WaitForWindow("WndOnePic", true));
}

TEST_F(CliChannel, OversizedOrMalformedRequestsAreDropped) {
    StartRunningCopy();
    const std::string cases[] = {
        std::string(1, 'r') + std::string("\xff\xff\xff\x0f", 4) + std::string(100000, 'x'),
        "restore\n",
        *msg::EncodeRequest({"another-protocol", "capture", "screen"}),
    };
    for (const std::string& bytes : cases) {
        const std::optional<std::string> answer = Exchange(getuid(), x.display(), bytes);
        ASSERT_TRUE(answer.has_value());
        // Dropped silently, or refused with a status: never carried out.
        EXPECT_TRUE(answer->empty() || answer->back() == '2') << *answer;
    }
    EXPECT_FALSE(x.FindWindow("WndOnePic").has_value());
    EXPECT_TRUE(app->running());
    // Still serving.
    const Outcome o = Run({"capture", "screen"});
    EXPECT_EQ(o.status, 0) << o.err;
}

}  // namespace
}  // namespace clitest
