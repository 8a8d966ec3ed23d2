#include "platform/http/http_child_transport.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/http/http_frames.h"
#include "platform/http/http_helper.h"
#include "platform/http/http_messages.h"

extern char** environ;

namespace platform {
namespace {

using namespace httpframes;

// libcurl's wording for a request its callbacks ended: an abort reads the
// same whichever transport ran the request.
constexpr const char* kAborted = "Operation was aborted by an application callback";
constexpr const char* kCannotStart = "the HTTP helper process cannot be started";
constexpr const char* kEnded = "the HTTP helper process ended unexpectedly";
constexpr const char* kMalformed = "the HTTP helper process sent a malformed answer";

// How often a wait for the helper looks at the abort flag.
constexpr int kPollMs = 50;

THttpResult Failure(const char* Error) {
    THttpResult r;
    r.Error = Error;
    return r;
}

// Writing to a helper that has died raises SIGPIPE, which would end this
// process: it is held back on this thread while the helper is talked to, and
// one raised meanwhile is taken off again (the write then fails with EPIPE).
class TSigPipeHeld {
public:
    TSigPipeHeld() {
        sigemptyset(&FSet);
        sigaddset(&FSet, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &FSet, &FOld);
        sigset_t pending;
        FWasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    }
    ~TSigPipeHeld() {
        sigset_t pending;
        if (!FWasPending && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1) {
            const timespec none{};
            while (sigtimedwait(&FSet, nullptr, &none) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &FOld, nullptr);
    }
    TSigPipeHeld(const TSigPipeHeld&) = delete;
    TSigPipeHeld& operator=(const TSigPipeHeld&) = delete;

private:
    sigset_t FSet, FOld;
    bool FWasPending = false;
};

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

// One request: what goes to the helper, the body it pulls from the source
// as the pipe takes it, and what has come back.
struct THttpChildTransport::TExchange {
    const std::atomic<bool>* Abort = nullptr;
    std::size_t MaxAnswer = 0;
    std::string Out;  // bytes to write
    std::size_t OutPos = 0;
    const THttpBodySource* Body = nullptr;
    const THttpPostProgress* Progress = nullptr;
    uint64_t Produced = 0;
    bool BodyEnded = false;  // its end frame is in Out
    bool Started = false, SendDone = false;
    bool HaveResult = false;
    THttpResult Result;
    std::string Answer;

    bool Aborted() const { return Abort && Abort->load(); }

    // Queues the next piece of the body (or its end) once the last has gone.
    void Refill() {
        if (!Body || BodyEnded || OutPos < Out.size()) return;
        Out.clear();
        OutPos = 0;
        if (HaveResult) return End(TBodyEnd::Stopped);  // the answer came before the whole body went
        if (Produced >= Body->Size || !Body->Read) return End(TBodyEnd::Complete);
        std::string chunk(static_cast<std::size_t>(std::min<uint64_t>(kChunkBytes, Body->Size - Produced)), '\0');
        const std::size_t got = Body->Read(chunk.data(), chunk.size());
        if (got == THttpBodySource::kReadFailed) return End(TBodyEnd::Failed);
        if (got == 0) return End(TBodyEnd::Complete);
        chunk.resize(std::min(got, chunk.size()));
        Produced += chunk.size();
        Out = EncodeFrame(TFrameType::BodyChunk, chunk);
    }
    void End(TBodyEnd How) {
        Out = EncodeFrame(TFrameType::BodyEnd, EncodeBodyEnd(How));
        BodyEnded = true;
    }
    bool Finished() const { return HaveResult && OutPos == Out.size() && (!Body || BodyEnded); }

    // False when the frame is not a well-formed part of an answer.
    bool Take(const TFrame& F) {
        if (HaveResult) return false;
        switch (F.Type) {
            case TFrameType::Progress: return Relay(F.Payload);
            case TFrameType::AnswerChunk:
                if (Answer.size() + F.Payload.size() > MaxAnswer) return false;
                Answer += F.Payload;
                return true;
            case TFrameType::Result:
                if (!DecodeResult(F.Payload, Result)) return false;
                if (Result.Ok) Result.Body = std::move(Answer);
                HaveResult = true;
                return true;
            default: return false;
        }
    }
    bool Relay(const std::string& Payload) {
        TProgress p;
        if (!Progress || !DecodeProgress(Payload, p)) return false;
        switch (p.Kind) {
            case TProgressKind::Start:
                Started = true;
                if (Progress->Start) Progress->Start(p.Count);
                break;
            case TProgressKind::Sent:
                if (Progress->Sent) Progress->Sent(p.Count);
                break;
            case TProgressKind::SendDone:
                SendDone = true;
                if (Progress->SendDone) Progress->SendDone();
                break;
            case TProgressKind::ReceiveDone:
                if (Progress->ReceiveDone) Progress->ReceiveDone();
                break;
        }
        return true;
    }
    // A post that ends without the helper's word still reports what the
    // in-process client always reports: its start and the end of sending.
    void CloseProgress() {
        if (!Progress) return;
        if (!Started && Progress->Start) Progress->Start(Body ? Body->Size : 0);
        Started = true;
        if (!SendDone && Progress->SendDone) Progress->SendDone();
        SendDone = true;
    }
};

THttpChildTransport::THttpChildTransport(std::string Program) : FProgram(std::move(Program)) {}

THttpChildTransport::~THttpChildTransport() { Stop(false); }

bool THttpChildTransport::Start(std::string& Error) {
    if (FPid > 0) return true;
    int toHelper[2], fromHelper[2];
    if (::pipe2(toHelper, O_CLOEXEC) != 0) return Error = kCannotStart, false;
    if (::pipe2(fromHelper, O_CLOEXEC) != 0) {
        ::close(toHelper[0]);
        ::close(toHelper[1]);
        return Error = kCannotStart, false;
    }
    // Only the two pipes go to the helper, as its stdin and stdout; stderr
    // stays for its messages. Signals come back to their defaults there.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, toHelper[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&files, fromHelper[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&files, STDERR_FILENO + 1);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // The parent's id lets the helper tell whether it was orphaned before it
    // could ask to end with its parent.
    const std::string parent = std::to_string(::getpid());
    std::string arg0 = FProgram, arg1 = kHttpHelperArgument;
    char* argv[] = {arg0.data(), arg1.data(), const_cast<char*>(parent.c_str()), nullptr};
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, FProgram.c_str(), &files, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attr);
    ::close(toHelper[0]);
    ::close(fromHelper[1]);
    if (rc != 0) {
        ::close(toHelper[1]);
        ::close(fromHelper[0]);
        return Error = kCannotStart, false;
    }
    FPid = pid;
    FToHelper = toHelper[1];
    FFromHelper = fromHelper[0];
    ::fcntl(FToHelper, F_SETFL, ::fcntl(FToHelper, F_GETFL) | O_NONBLOCK);
    ::fcntl(FFromHelper, F_SETFL, ::fcntl(FFromHelper, F_GETFL) | O_NONBLOCK);
    return true;
}

void THttpChildTransport::Stop(bool Kill) {
    if (FPid <= 0) return;
    // An idle helper ends on the end of its input; one that does not is killed.
    CloseFd(FToHelper);
    if (Kill) ::kill(FPid, SIGKILL);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        const pid_t got = ::waitpid(FPid, nullptr, WNOHANG);
        if (got == FPid || (got < 0 && errno != EINTR)) break;
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(FPid, SIGKILL);
            while (::waitpid(FPid, nullptr, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    CloseFd(FFromHelper);
    FPid = -1;
}

THttpResult THttpChildTransport::Run(TExchange& X) {
    TSigPipeHeld held;
    TFrameReader reader({TFrameType::Progress, TFrameType::AnswerChunk, TFrameType::Result});
    auto fail = [&](const char* error) {
        Stop(true);
        X.CloseProgress();
        return Failure(error);
    };
    char buffer[kChunkBytes];
    // Once the helper takes no more input, what it said before it went is
    // still read: its last words tell a malformed answer from a silent end.
    bool writable = true;
    while (!X.Finished()) {
        if (X.Aborted()) return fail(kAborted);
        if (writable) X.Refill();
        pollfd fds[2] = {{FFromHelper, POLLIN, 0}, {FToHelper, POLLOUT, 0}};
        const nfds_t count = writable && X.OutPos < X.Out.size() ? 2 : 1;
        const int ready = ::poll(fds, count, kPollMs);
        if (ready < 0 && errno != EINTR) return fail(kEnded);
        if (ready <= 0) continue;
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(FToHelper, X.Out.data() + X.OutPos, X.Out.size() - X.OutPos);
            if (n > 0)
                X.OutPos += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR)
                writable = false;
        }
        if (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) {
            const ssize_t n = ::read(FFromHelper, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (n <= 0) return fail(kEnded);
            reader.Feed(buffer, static_cast<std::size_t>(n));
            TFrame frame;
            TFrameReader::TStatus status;
            while ((status = reader.Next(frame)) == TFrameReader::TStatus::Frame)
                if (!X.Take(frame)) return fail(kMalformed);
            if (status == TFrameReader::TStatus::Bad) return fail(kMalformed);
        }
    }
    if (!writable) return fail(kEnded);
    // Nothing may follow the result before the next request.
    if (reader.Partial()) return fail(kMalformed);
    return std::move(X.Result);
}

THttpResult THttpChildTransport::Request(const THttpSettings& Settings, const std::atomic<bool>* Abort,
                                         const std::string& Head, const THttpBodySource* Body,
                                         const THttpPostProgress* Progress) {
    if (Abort && Abort->load()) return {};
    std::string error;
    if (!Start(error)) return Failure(error.c_str());
    TExchange x;
    x.Abort = Abort;
    x.MaxAnswer = Settings.MaxAnswerBytes;
    x.Body = Body;
    x.Progress = Progress;
    x.Out = EncodeFrame(TFrameType::Settings, EncodeSettings(Settings)) + Head;
    return Run(x);
}

THttpResult THttpChildTransport::Get(const THttpSettings& Settings, const std::atomic<bool>* Abort,
                                     const std::string& Url) {
    return Request(Settings, Abort, EncodeFrame(TFrameType::Get, Url), nullptr, nullptr);
}

THttpResult THttpChildTransport::Post(const THttpSettings& Settings, const std::atomic<bool>* Abort,
                                      const std::string& Url, const std::string& ContentType,
                                      const THttpBodySource& Body, const THttpPostProgress& Progress) {
    return Request(Settings, Abort, EncodeFrame(TFrameType::Post, EncodePostHead({Url, ContentType, Body.Size})),
                   &Body, &Progress);
}

}  // namespace platform
