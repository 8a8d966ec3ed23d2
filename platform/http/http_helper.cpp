/*
 * Runs the helper side of the frame exchange. RunIfHttpHelper checks the arguments and the parent,
 * moves the frame channel onto descriptors of its own and starts THelper. THelper's Run reads one
 * request frame at a time from the input and answers on the output. Settings frames replace the
 * settings kept for later requests. Get and Post run on one in-process libcurl transport, and a
 * post's body is pulled frame by frame from the input while libcurl sends it. Progress frames,
 * answer chunks and a final result frame go back in the order they happen.
 */
#include "platform/http/http_helper.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/http/curl_transport.h"
#include "platform/http/http_frames.h"
#include "platform/http/http_messages.h"

namespace platform {
namespace {

using namespace httpframes;

enum class TRead { Frame, End, Bad };

class THelper {
public:
    THelper(int In, int Out)
        : FIn(In),
          FOut(Out),
          FReader({TFrameType::Settings, TFrameType::Get, TFrameType::Post, TFrameType::BodyChunk,
                   TFrameType::BodyEnd}) {}

    // A clean end of input between frames gives exit status 0. A bad frame, a payload that fails
    // to decode or an output that can no longer be written gives 1.
    int Run() {
        for (;;) {
            TFrame frame;
            const TRead got = Read(frame);
            if (got == TRead::End) return 0;
            if (got == TRead::Bad || !Handle(frame)) return 1;
        }
    }

private:
    bool Handle(const TFrame& F) {
        switch (F.Type) {
            case TFrameType::Settings: return DecodeSettings(F.Payload, FSettings);
            case TFrameType::Get: return Answer(FCurl.Get(FSettings, nullptr, F.Payload));
            case TFrameType::Post: return Post(F.Payload);
            default: return false;  // body frames outside a post
        }
    }

    bool Post(const std::string& Payload) {
        TPostHead head;
        if (!DecodePostHead(Payload, head)) return false;
        // These fields outlive a request, so each post starts from an empty chunk and an unended
        // body.
        FChunk.clear();
        FChunkPos = 0;
        FBodyEnded = false;
        FBodyEnd = TBodyEnd::Complete;
        FBroken = false;
        THttpBodySource body;
        body.Size = head.Size;
        body.Read = [this](char* dest, std::size_t size) { return ReadBody(dest, size); };
        THttpPostProgress progress;
        progress.Start = [this](uint64_t total) { Progress(TProgressKind::Start, total); };
        progress.Sent = [this](uint64_t sent) { Progress(TProgressKind::Sent, sent); };
        progress.SendDone = [this] { Progress(TProgressKind::SendDone, 0); };
        progress.ReceiveDone = [this] { Progress(TProgressKind::ReceiveDone, 0); };
        const THttpResult r = FCurl.Post(FSettings, nullptr, head.Url, head.ContentType, body, progress);
        if (!Answer(r)) return false;
        // The client stops sending the body once it has the answer: what is
        // still on the way is passed over up to the body's end.
        while (!FBodyEnded) NextBodyFrame();
        // A body that ended with an unexpected or undecodable frame leaves the stream out of step,
        // so the helper stops.
        return !FBroken;
    }

    // Feeds libcurl from the current chunk and reads the next body frame only when that chunk is
    // used up. Returns 0 only after a Complete end, and kReadFailed after a Failed or Stopped one,
    // so the post is given up rather than sent short.
    std::size_t ReadBody(char* dest, std::size_t size) {
        while (FChunkPos == FChunk.size()) {
            if (FBodyEnded) return FBodyEnd == TBodyEnd::Complete ? 0 : THttpBodySource::kReadFailed;
            NextBodyFrame();
        }
        const std::size_t n = std::min(size, FChunk.size() - FChunkPos);
        std::memcpy(dest, FChunk.data() + FChunkPos, n);
        FChunkPos += n;
        return n;
    }

    void NextBodyFrame() {
        TFrame f;
        // Anything but a body chunk ends the body. On end of input or a bad frame, f keeps its
        // default type and so also counts as broken.
        if (Read(f) == TRead::Frame && f.Type == TFrameType::BodyChunk) {
            FChunk = std::move(f.Payload);
            FChunkPos = 0;
            return;
        }
        FBodyEnded = true;
        if (f.Type == TFrameType::BodyEnd && DecodeBodyEnd(f.Payload, FBodyEnd)) return;
        FBroken = true;
        FBodyEnd = TBodyEnd::Failed;
    }

    void Progress(TProgressKind Kind, uint64_t Count) {
        // Each progress callback becomes one frame, written at once while the request is still
        // running.
        Write(EncodeFrame(TFrameType::Progress, EncodeProgress({Kind, Count})));
    }

    bool Answer(const THttpResult& R) {
        // The answer's body goes first, in pieces of at most kChunkBytes: a 150 KiB body becomes
        // chunks of 64, 64 and 22 KiB, followed by the result frame. A failed result sends no
        // chunks.
        if (R.Ok)
            for (std::size_t at = 0; at < R.Body.size(); at += kChunkBytes)
                Write(EncodeFrame(TFrameType::AnswerChunk, std::string_view(R.Body).substr(at, kChunkBytes)));
        Write(EncodeFrame(TFrameType::Result, EncodeResult(R)));
        // Returns false once any write has failed; later writes are skipped.
        return FWritable;
    }

    void Write(const std::string& Bytes) {
        std::size_t at = 0;
        // Loops over partial writes and retries on EINTR. Any other error marks the output
        // unwritable for good.
        while (FWritable && at < Bytes.size()) {
            const ssize_t n = ::write(FOut, Bytes.data() + at, Bytes.size() - at);
            if (n > 0)
                at += static_cast<std::size_t>(n);
            else if (n < 0 && errno != EINTR)
                FWritable = false;
        }
    }

    TRead Read(TFrame& Out) {
        for (;;) {
            switch (FReader.Next(Out)) {
                case TFrameReader::TStatus::Frame: return TRead::Frame;
                case TFrameReader::TStatus::Bad: return TRead::Bad;
                case TFrameReader::TStatus::NeedMore: break;
            }
            char buffer[kChunkBytes];
            const ssize_t n = ::read(FIn, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            // End of input is clean only when no partial frame is waiting. Otherwise, or on a read
            // error, the result is Bad.
            if (n <= 0) return FReader.Partial() || n < 0 ? TRead::Bad : TRead::End;
            FReader.Feed(buffer, static_cast<std::size_t>(n));
        }
    }

    int FIn, FOut;
    TFrameReader FReader;
    TCurlTransport FCurl;
    THttpSettings FSettings;
    std::string FChunk;
    std::size_t FChunkPos = 0;
    bool FBodyEnded = false;
    TBodyEnd FBodyEnd = TBodyEnd::Complete;
    bool FBroken = false;
    bool FWritable = true;
};

}  // namespace

std::optional<int> RunIfHttpHelper(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], kHttpHelperArgument) != 0) return std::nullopt;
    if (argc != 3) {
        std::fprintf(stderr, "vornika: %s is started by the program itself\n", kHttpHelperArgument);
        return 2;
    }
    // Never outlive the program that asked for the helper; if it is already
    // gone, there is no one to answer.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The death signal is set before this check. If the parent died before prctl, the helper has
    // already been reparented and the ids differ, so it exits instead of waiting for a signal that
    // never comes.
    if (std::to_string(::getppid()) != argv[2]) return 1;
    // The frames get descriptors of their own: stray output of a library on
    // stdout goes to stderr instead of into the answers.
    const int in = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    // Both copies get descriptors 3 or above with close-on-exec, taken before stdin and stdout are
    // redirected below.
    const int out = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (in < 0 || out < 0) return 1;
    if (const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC); null >= 0) {
        ::dup2(null, STDIN_FILENO);
        ::close(null);
    }
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return THelper(in, out).Run();
}

}  // namespace platform
