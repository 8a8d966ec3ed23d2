// Requests through the helper process (the built program started with
// --http-helper) end as the same requests do in the process: the same
// answers, failures and progress, against the real reference host. And a
// helper that dies, cannot start or talks nonsense gives a clean failure.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/image.h"
#include "platform/codecs/png_codec.h"
#include "platform/http/http_client.h"
#include "tests/support/host_process.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/unit/upload/raw_http_server.h"
#include "upload/upload_answer.h"
#include "upload/upload_form.h"
#include "upload/upload_params.h"

namespace {

using namespace std::chrono_literals;
using platform::THttpClient;
using platform::THttpResult;

constexpr const char* kEnded = "the HTTP helper process ended unexpectedly";

std::string Helper() { return testsupport::BuiltProgram("vornika"); }

// Children of parent (this process by default) running as the HTTP helper.
std::vector<pid_t> Helpers(pid_t parent = ::getpid()) {
    std::vector<pid_t> found;
    const std::string self = std::to_string(parent);
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = testsupport::ReadFile(entry.path().string() + "/stat");
        // pid (comm) state ppid ...
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid != self || state == "Z") continue;
        if (testsupport::ReadFile(entry.path().string() + "/cmdline").find("--http-helper") != std::string::npos)
            found.push_back(std::stoi(name));
    }
    return found;
}

Image Noise(int w, int h) {
    Image img(w, h);
    uint32_t s = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            s = s * 1664525u + 1013904223u;
            img.at(x, y) = 0xFF000000u | (s >> 8);
        }
    return img;
}

// An upload form as the worker sends it, holding a PNG picture; Reset
// makes it anew for the next post.
struct Form {
    explicit Form(std::vector<uint8_t> png) : picture(std::move(png)) { Reset(); }
    void Reset() {
        body = std::make_unique<upload::TMultipartBody>(upload::MakeBoundary({}));
        reads = 0;
        TUploadParams p;
        for (const upload::TFormLine& line : upload::MakeFormLines("", SinglePicIndex, p)) {
            if (line.Name == upload::kFieldFile && line.Value.starts_with(upload::kFileMarker))
                body->AddFile(line.Name, "1.png", "image/png", std::span<const uint8_t>(picture));
            else
                body->AddText(line.Name, line.Value);
        }
        body->Close();
    }
    uint64_t Size() const { return body->Size(); }
    std::string ContentType() const { return body->ContentType(); }
    // The body as a source, with a hook that sees every read first and may
    // answer it instead (by returning non-zero).
    platform::THttpBodySource Source(std::function<std::size_t()> BeforeRead = {}) {
        platform::THttpBodySource s;
        s.Size = body->Size();
        s.Read = [this, BeforeRead](char* dest, std::size_t size) {
            ++reads;
            if (BeforeRead)
                if (const std::size_t r = BeforeRead(); r != 0) return r;
            return body->Read(dest, size);
        };
        return s;
    }
    std::vector<uint8_t> picture;
    std::unique_ptr<upload::TMultipartBody> body;
    int reads = 0;
};

// What a post reported, in order.
struct ProgressLog {
    std::vector<std::string> events;
    std::vector<uint64_t> sent;
    platform::THttpPostProgress Progress() {
        platform::THttpPostProgress p;
        p.Start = [this](uint64_t total) { events.push_back("start:" + std::to_string(total)); };
        p.Sent = [this](uint64_t n) {
            events.push_back("sent");
            sent.push_back(n);
        };
        p.SendDone = [this] { events.push_back("send-done"); };
        p.ReceiveDone = [this] { events.push_back("receive-done"); };
        return p;
    }
    // Start, a run of "sent", the end of sending and (when an answer came) its end.
    std::vector<std::string> Shape() const {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (out.empty() || out.back() != e) out.push_back(e);
        return out;
    }
};

void ExpectSame(const THttpResult& helper, const THttpResult& inProcess, const std::string& what) {
    EXPECT_EQ(helper.Ok, inProcess.Ok) << what;
    EXPECT_EQ(helper.Status, inProcess.Status) << what;
    EXPECT_EQ(helper.Error, inProcess.Error) << what;
    EXPECT_EQ(helper.Body, inProcess.Body) << what;
}

class HttpHelper : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::access(Helper().c_str(), X_OK), 0) << Helper() << " is not built";
        ASSERT_NE(host.Port(), 0) << host.Problem();
        ASSERT_TRUE(Helpers().empty());
    }
    std::unique_ptr<THttpClient> Client(bool viaHelper = true) {
        auto c = std::make_unique<THttpClient>(platform::THttpTransport{viaHelper ? Helper() : ""});
        c->SetTimeouts({3000, 1, 3, 10000});
        c->SetAbortFlag(&abort);
        return c;
    }
    std::string Base() const { return "http://" + host.Domain(); }
    // The upload server the host names in its first answer.
    std::string PostUrl(THttpClient& http) {
        const THttpResult params = http.Get(Base() + "/uploadparams/");
        EXPECT_TRUE(params.Ok) << params.Error;
        const auto usn = upload::ParseParamsAnswer(params.Body).Usn;
        EXPECT_TRUE(usn.has_value()) << params.Body;
        return "http://" + usn.value_or("none") + "." + host.Domain() + "/uploadpic/";
    }
    testsupport::TTempDir data{"vornika-http-helper"};
    testsupport::HostProcess host{data.Path().string()};
    std::atomic<bool> abort{false};
};

TEST_F(HttpHelper, OneHelperServesTheClientsRequestsAndEndsWithIt) {
    auto http = Client();
    const std::string url = PostUrl(*http);
    const std::vector<pid_t> first = Helpers();
    ASSERT_EQ(first.size(), 1u);

    Form form(codecs::EncodePng(Noise(16, 16)));
    ProgressLog log;
    const THttpResult r = http->Post(url, form.ContentType(), form.Source(), log.Progress());
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Status, 200);
    EXPECT_TRUE(upload::ParsePicAnswer(r.Body).has_value()) << r.Body;
    const std::string total = std::to_string(form.Size());
    EXPECT_EQ(log.Shape(), (std::vector<std::string>{"start:" + total, "sent", "send-done", "receive-done"}));
    ASSERT_FALSE(log.sent.empty());
    EXPECT_EQ(log.sent.back(), form.Size());
    EXPECT_TRUE(std::is_sorted(log.sent.begin(), log.sent.end()));
    EXPECT_EQ(Helpers(), first);

    http.reset();
    EXPECT_TRUE(Helpers().empty());
}

TEST_F(HttpHelper, BigBodyGoesWholeAndTheSameAsInTheProcess) {
    Form form(codecs::EncodePng(Noise(1200, 1200)));
    ASSERT_GT(form.Size(), 4u << 20);
    THttpResult results[2];
    ProgressLog logs[2];
    for (const bool viaHelper : {true, false}) {
        auto http = Client(viaHelper);
        const std::string url = PostUrl(*http);
        form.Reset();
        results[viaHelper] = http->Post(url, form.ContentType(), form.Source(), logs[viaHelper].Progress());
        ASSERT_TRUE(results[viaHelper].Ok) << viaHelper << ": " << results[viaHelper].Error;
        // The client goes on after a big body.
        EXPECT_TRUE(http->Get(Base() + "/uploadparams/").Ok) << viaHelper;
    }
    EXPECT_EQ(logs[1].Shape(), logs[0].Shape());
    EXPECT_EQ(logs[1].sent.back(), form.Size());
    // Both answers name a stored picture; the names differ.
    EXPECT_TRUE(upload::ParsePicAnswer(results[1].Body).has_value()) << results[1].Body;
}

TEST_F(HttpHelper, FailuresReadAsInTheProcess) {
    const testsupport::ReservedPort nobody;
    struct Case {
        std::string what;
        std::string url;
        std::size_t cap;
        long status;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"answer over the cap", Base() + "/", 64, 200, "the answer is too large"},
        {"error status", Base() + "/no/such/page", 1 << 20, 404, "HTTP status 404"},
        {"refused port", "http://127.0.0.1:" + std::to_string(nobody.Port()) + "/", 1 << 20, 0,
         "Couldn't connect to server"},
        {"within the cap", Base() + "/", 1 << 20, 200, ""},
    };
    auto helper = Client(true), inProcess = Client(false);
    // One client for all: after each failure the next request is answered.
    for (const Case& c : cases) {
        helper->SetMaxAnswerBytes(c.cap);
        inProcess->SetMaxAnswerBytes(c.cap);
        const THttpResult h = helper->Get(c.url), p = inProcess->Get(c.url);
        ExpectSame(h, p, c.what);
        EXPECT_EQ(h.Status, c.status) << c.what;
        EXPECT_EQ(h.Error, c.error) << c.what;
        EXPECT_EQ(h.Ok, c.error.empty()) << c.what;
    }
}

// A host that refuses the body from its length answers before the body has
// gone: the rest of it is passed over, and the helper serves the next request.
TEST_F(HttpHelper, AnAnswerBeforeTheWholeBodyLeavesTheHelperReady) {
    testsupport::TTempDir smallData{"vornika-http-helper-small"};
    testsupport::HostProcess small(smallData.Path().string(), {"--max-body", "1M"});
    ASSERT_NE(small.Port(), 0) << small.Problem();
    Form form(codecs::EncodePng(Noise(1000, 1000)));
    ASSERT_GT(form.Size(), 2u << 20);
    auto http = Client();
    ProgressLog log;
    const THttpResult refused = http->Post("http://up1." + small.Domain() + "/uploadpic/", form.ContentType(),
                                           form.Source(), log.Progress());
    EXPECT_FALSE(refused.Ok);
    EXPECT_NE(refused.Error, kEnded);
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "send-done"), 1);
    const std::vector<pid_t> helpers = Helpers();
    ASSERT_EQ(helpers.size(), 1u);
    const THttpResult next = http->Get("http://" + small.Domain() + "/uploadparams/");
    EXPECT_TRUE(next.Ok) << next.Error;
    EXPECT_EQ(Helpers(), helpers);
}

TEST_F(HttpHelper, AbortAndFailedBodyEndAsInTheProcess) {
    Form form(codecs::EncodePng(Noise(600, 600)));
    struct Case {
        std::string what;
        std::function<std::size_t(Form&)> onRead;  // non-zero: returned instead of the body's bytes
    };
    const std::vector<Case> cases = {
        {"abort mid-body", [this](Form& f) { if (f.reads == 3) abort = true; return std::size_t{0}; }},
        {"body cannot be read", [](Form& f) { return f.reads == 3 ? platform::THttpBodySource::kReadFailed : 0; }},
    };
    for (const Case& c : cases) {
        THttpResult results[2];
        ProgressLog logs[2];
        for (const bool viaHelper : {true, false}) {
            abort = false;
            auto http = Client(viaHelper);
            const std::string url = PostUrl(*http);
            form.Reset();
            form.reads = 0;
            results[viaHelper] = http->Post(url, form.ContentType(),
                                            form.Source([&] { return c.onRead(form); }),
                                            logs[viaHelper].Progress());
            EXPECT_FALSE(results[viaHelper].Ok) << c.what;
            // The body stopped being read where it failed.
            EXPECT_LE(form.reads, 4) << c.what << " " << viaHelper;
            if (viaHelper && abort) {
                EXPECT_TRUE(Helpers().empty()) << "an abort ends the helper";
            }
        }
        ExpectSame(results[1], results[0], c.what);
        EXPECT_FALSE(results[1].Error.empty()) << c.what;
        EXPECT_EQ(logs[1].Shape().front(), logs[0].Shape().front()) << c.what;
        EXPECT_EQ(logs[1].Shape().back(), "send-done") << c.what;
        EXPECT_EQ(logs[0].Shape().back(), "send-done") << c.what;
    }
    abort = false;
}

TEST_F(HttpHelper, AbortWhileWaitingForAnAnswer) {
    uploadtest::RawHttpServer stalled([](const uploadtest::RecordedRequest&) { return uploadtest::Reply{200, "", true}; });
    const std::string url = "http://127.0.0.1:" + std::to_string(stalled.Port()) + "/";
    THttpResult results[2];
    for (const bool viaHelper : {true, false}) {
        abort = false;
        auto http = Client(viaHelper);
        // Limits far beyond the test's time: only the abort can end the wait.
        http->SetTimeouts({3000, 1, 3600, 3600000});
        std::thread stopper([this] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            abort = true;
        });
        results[viaHelper] = http->Get(url);
        stopper.join();
    }
    ExpectSame(results[1], results[0], "abort");
    EXPECT_FALSE(results[1].Ok);
    EXPECT_EQ(results[1].Status, 0);
    EXPECT_FALSE(results[1].Error.empty());
    EXPECT_TRUE(Helpers().empty());
    abort = false;
}

TEST_F(HttpHelper, HelperKilledMidRequestFailsCleanlyAndTheNextRequestGetsANewOne) {
    auto http = Client();
    const std::string url = PostUrl(*http);
    const std::vector<pid_t> before = Helpers();
    ASSERT_EQ(before.size(), 1u);
    Form form(codecs::EncodePng(Noise(600, 600)));
    ProgressLog log;
    const THttpResult r = http->Post(url, form.ContentType(), form.Source([&] {
        if (form.reads == 3) ::kill(before[0], SIGKILL);
        return std::size_t{0};
    }),
                                     log.Progress());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Error, kEnded);
    EXPECT_EQ(log.Shape().back(), "send-done");
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "send-done"), 1);

    const THttpResult next = http->Get(Base() + "/uploadparams/");
    EXPECT_TRUE(next.Ok) << next.Error;
    const std::vector<pid_t> after = Helpers();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NE(after[0], before[0]);
}

TEST_F(HttpHelper, AHelperThatCannotServeFailsTheRequest) {
    struct Case {
        std::string program;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"/nonexistent/vornika", "the HTTP helper process cannot be started"},
        {"/bin/true", kEnded},  // ends at once without a word
        {"/bin/echo", "the HTTP helper process sent a malformed answer"},  // answers with text
    };
    for (const Case& c : cases) {
        THttpClient http(platform::THttpTransport{c.program});
        for (int round = 0; round < 2; ++round) {
            const THttpResult r = http.Get(Base() + "/uploadparams/");
            EXPECT_FALSE(r.Ok) << c.program;
            EXPECT_EQ(r.Status, 0) << c.program;
            EXPECT_EQ(r.Error, c.error) << c.program << " round " << round;
        }
    }
    EXPECT_TRUE(Helpers().empty());
}

// A program started with stdin and stdout closed (as some launchers start
// it) still gets its helper: the new pipes then take those descriptors.
TEST_F(HttpHelper, WorksForAProgramWithoutStdinAndStdout) {
    const std::string url = Base() + "/uploadparams/";
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        THttpClient http(platform::THttpTransport{Helper()});
        const THttpResult r = http.Get(url);
        ::_exit(r.Ok && upload::ParseParamsAnswer(r.Body).Usn ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A stand-in proxy records what the helper sends: the credentials came
// through the pipe, and they are in neither its arguments nor its environment.
TEST_F(HttpHelper, ProxyWithBasicAuthenticationKeepsThePasswordOutOfArgumentsAndEnvironment) {
    uploadtest::RawHttpServer proxy([](const uploadtest::RecordedRequest&) { return uploadtest::Reply{200, "usn=up1"}; });
    auto http = Client();
    http->SetProxy({true, "127.0.0.1", proxy.Port(), "user", "s3cret-pass"});
    const THttpResult r = http->Get("http://service.test:8642/uploadparams/");
    ASSERT_TRUE(r.Ok) << r.Error;
    EXPECT_EQ(r.Body, "usn=up1");
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Target, "http://service.test:8642/uploadparams/");
    EXPECT_EQ(requests[0].Header("Proxy-Authorization"), "Basic dXNlcjpzM2NyZXQtcGFzcw==");
    const std::vector<pid_t> helpers = Helpers();
    ASSERT_EQ(helpers.size(), 1u);
    const std::string proc = "/proc/" + std::to_string(helpers[0]);
    EXPECT_EQ(testsupport::ReadFile(proc + "/cmdline").find("s3cret"), std::string::npos);
    EXPECT_EQ(testsupport::ReadFile(proc + "/environ").find("s3cret"), std::string::npos);
}

// The helper side of the exchange, fed by hand: input that is not a whole
// frame of a known type ends it with a failure status and no answer.
TEST(HttpHelperProgram, EndsOnMalformedInputWithoutAnswering) {
    ASSERT_EQ(::access(Helper().c_str(), X_OK), 0) << Helper() << " is not built";
    testsupport::TTempDir dir{"vornika-http-helper-input"};
    auto frame = [](uint32_t type, uint32_t length, const std::string& payload) {
        std::string out;
        for (uint32_t v : {type, length})
            for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return out + payload;
    };
    struct Case {
        std::string what;
        std::string input;
        int status;
    };
    const std::vector<Case> cases = {
        {"nothing", "", 0},
        {"unknown type", frame(99, 0, ""), 1},
        {"a type only the helper sends", frame(18, 0, ""), 1},
        {"oversized length", frame(2, 0x7FFFFFFF, "http://x/"), 1},
        {"truncated frame", frame(2, 20, "http://"), 1},
        {"truncated header", std::string("\x02\x00\x00", 3), 1},
        {"body outside a post", frame(4, 3, "abc"), 1},
        {"malformed settings", frame(1, 3, "abc"), 1},
    };
    for (const Case& c : cases) {
        const std::string in = (dir.Path() / "in").string(), out = (dir.Path() / "out").string();
        std::ofstream(in, std::ios::binary) << c.input;
        // The shell is the helper's parent, as the program is in use.
        const std::string cmd = "sh -c '\"$0\" --http-helper $$ < \"$1\" > \"$2\"; exit $?' '" + Helper() + "' '" +
                                in + "' '" + out + "'";
        const int rc = std::system(cmd.c_str());
        ASSERT_TRUE(WIFEXITED(rc)) << c.what;
        EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.what;
        EXPECT_EQ(testsupport::ReadFile(out), "") << c.what;
    }
}

// The helper never outlives the program that started it, even while its
// input stays open (here a sleep holds the pipe's other end).
TEST(HttpHelperProgram, EndsWithItsParent) {
    ASSERT_EQ(::access(Helper().c_str(), X_OK), 0) << Helper() << " is not built";
    testsupport::Process::Options o;
    o.argv = {"sh", "-c", "sleep 300 | \"$0\" --http-helper $$; sleep 300", Helper()};
    testsupport::Process shell(o);
    std::vector<pid_t> helpers;
    ASSERT_TRUE(testsupport::WaitUntil([&] { return (helpers = Helpers(shell.pid())).size() == 1; }, 5s));
    shell.Signal(SIGKILL);
    // Gone, or ended and not yet reaped by its new parent.
    const std::string stat = "/proc/" + std::to_string(helpers[0]) + "/stat";
    auto ended = [&] {
        const std::string s = testsupport::ReadFile(stat);
        const auto close = s.rfind(')');
        return close == std::string::npos || s.compare(close, 3, ") Z") == 0;
    };
    EXPECT_TRUE(testsupport::WaitUntil(ended, 5s))
        << "the helper " << helpers[0] << " outlived its parent";
}

}  // namespace
