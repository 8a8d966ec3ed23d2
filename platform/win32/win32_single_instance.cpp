// One running copy per session: the named mutex is the lock. The running copy
// hears later copies' requests on a named pipe that only its own user may
// open, from this machine only; the messages are those of the other systems'
// channel (common/instance_messages.h). A listener thread takes each
// connection and its request and hands the request to the UI thread, which
// answers it.
#include <windows.h>
#include <sddl.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "common/instance_messages.h"
#include "common/wide_text.h"
#include "platform/single_instance.h"
#include "platform/ui_thread.h"
#include "platform/win32/win32_handle.h"
#include "platform/win32/win32_single_instance.h"

namespace platform::win32 {
namespace {

namespace msg = instance_messages;

// A later copy that connects but does not finish its request in this time is dropped.
constexpr DWORD kRequestDeadlineMs = 5000;
// An asker that stops reading its answer does not hold up the running copy longer.
constexpr DWORD kAnswerWriteTimeoutMs = 2000;
// How long a later copy looks for the channel of a copy that is still starting.
constexpr int kConnectAttempts = 30;
constexpr DWORD kConnectPauseMs = 100;
constexpr DWORD kPipeBufferBytes = 64 * 1024;

std::vector<BYTE> TokenUser(HANDLE process) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &raw)) return {};
    const UniqueHandle token(raw);
    DWORD size = 0;
    GetTokenInformation(raw, ::TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size == 0 || !GetTokenInformation(raw, ::TokenUser, buffer.data(), size, &size)) return {};
    return buffer;
}

PSID SidOf(std::vector<BYTE>& tokenUser) {
    return tokenUser.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(tokenUser.data())->User.Sid;
}

std::wstring CurrentUserSid() {
    std::vector<BYTE> user = TokenUser(GetCurrentProcess());
    LPWSTR text = nullptr;
    if (!SidOf(user) || !ConvertSidToStringSidW(SidOf(user), &text)) return {};
    std::wstring sid(text);
    LocalFree(text);
    return sid;
}

// The user who runs the other end of a pipe is ours.
bool ServerIsSameUser(HANDLE pipe) {
    ULONG pid = 0;
    if (!GetNamedPipeServerProcessId(pipe, &pid)) return false;
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!Valid(process)) return false;
    std::vector<BYTE> theirs = TokenUser(process.get());
    std::vector<BYTE> ours = TokenUser(GetCurrentProcess());
    return SidOf(theirs) && SidOf(ours) && EqualSid(SidOf(theirs), SidOf(ours));
}

// Waits for an overlapped operation on handle, up to timeoutMs or until stop
// is set; cancels it otherwise. Returns the bytes moved, or -1.
long long Finish(HANDLE handle, OVERLAPPED& ov, BOOL started, DWORD timeoutMs, HANDLE stop = nullptr) {
    DWORD moved = 0;
    if (!started) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return -1;
        const HANDLE events[] = {ov.hEvent, stop};
        const DWORD woke = WaitForMultipleObjects(stop ? 2 : 1, events, FALSE, timeoutMs);
        if (woke != WAIT_OBJECT_0) {
            CancelIoEx(handle, &ov);
            GetOverlappedResult(handle, &ov, &moved, TRUE);
            return -1;
        }
    }
    if (!GetOverlappedResult(handle, &ov, &moved, FALSE)) return -1;
    return moved;
}

bool WriteAllTimed(HANDLE pipe, const std::string& bytes) {
    const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        OVERLAPPED ov{};
        ov.hEvent = event.get();
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - sent, kPipeBufferBytes));
        const BOOL ok = WriteFile(pipe, bytes.data() + sent, chunk, nullptr, &ov);
        const long long n = Finish(pipe, ov, ok, kAnswerWriteTimeoutMs);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// The answering side of one request; owns the connection from now on. Closing
// the handle keeps what the asker has not read yet.
class Win32InstanceRequest final : public IInstanceRequest {
public:
    Win32InstanceRequest(std::shared_ptr<void> pipe, std::vector<std::string> parts)
        : FPipe(std::move(pipe)), FParts(std::move(parts)) {}

    const std::vector<std::string>& Parts() const override { return FParts; }

    void Write(AnswerStream stream, const std::string& text) override {
        if (FFinished || FGone || text.empty()) return;
        FGone = !WriteAllTimed(FPipe.get(),
                               msg::EncodeText(stream == AnswerStream::Out ? msg::TKind::Out : msg::TKind::Err, text));
    }

    void Finish(int status) override {
        if (FFinished) return;
        FFinished = true;
        if (!FGone) WriteAllTimed(FPipe.get(), msg::EncodeExit(status));
        FPipe.reset();
    }

private:
    std::shared_ptr<void> FPipe;
    std::vector<std::string> FParts;
    bool FFinished = false;
    bool FGone = false;
};

class Win32SingleInstance final : public ISingleInstance {
public:
    explicit Win32SingleInstance(const std::string& name)
        : FMutexName(InstanceMutexName(name)), FPipeName(InstancePipeName(name)),
          FStop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    ~Win32SingleInstance() override {
        SetEvent(FStop.get());
        if (FListener.joinable()) FListener.join();
    }

    bool Acquire() override {
        FMutex.reset(CreateMutexW(nullptr, TRUE, FMutexName.c_str()));
        if (!Valid(FMutex)) return true;  // cannot tell: run rather than refuse to start
        if (GetLastError() == ERROR_ALREADY_EXISTS) {
            FMutex.reset();
            return false;
        }
        // Ready at once: a later copy that comes before the loop runs waits
        // in the pipe until the running copy listens.
        FFirstPipe = CreatePipe(true);
        return true;
    }

    InstanceAnswer Ask(const std::vector<std::string>& parts,
                       const std::function<void(AnswerStream, const std::string&)>& onText) override {
        InstanceAnswer answer;
        const std::optional<std::string> request = msg::EncodeRequest(parts);
        if (!request) return answer;
        const UniqueHandle pipe = Connect();
        if (!Valid(pipe)) {
            // A running copy that does not listen (it holds the lock, yet no
            // channel answers): its window is brought back directly.
            answer.reached = LockHeld() && RestoreRunningWindow();
            return answer;
        }
        if (!ServerIsSameUser(pipe.get())) return answer;
        // The running copy may bring its window to the front for us.
        ULONG pid = 0;
        if (GetNamedPipeServerProcessId(pipe.get(), &pid)) AllowSetForegroundWindow(pid);
        DWORD written = 0;
        if (!WriteFile(pipe.get(), request->data(), static_cast<DWORD>(request->size()), &written, nullptr) ||
            written != request->size())
            return answer;
        answer.reached = true;
        msg::TAnswerReader reader([&](msg::TKind kind, const std::string& text) {
            if (onText) onText(kind == msg::TKind::Out ? AnswerStream::Out : AnswerStream::Err, text);
        });
        char buf[16384];
        while (!reader.Ended()) {
            DWORD n = 0;
            if (!ReadFile(pipe.get(), buf, sizeof buf, &n, nullptr) && GetLastError() != ERROR_MORE_DATA) break;
            if (n > 0 && !reader.Feed(std::string_view(buf, n))) break;
        }
        answer.status = reader.Status();
        return answer;
    }

    void StartListening() override {
        if (!Valid(FFirstPipe) || FListener.joinable()) return;
        FListener = std::thread([this, first = std::move(FFirstPipe), alive = std::weak_ptr<int>(FAlive)]() mutable {
            Listen(std::move(first), std::move(alive));
        });
    }

private:
    UniqueHandle CreatePipe(bool first) const {
        // Only this user may open the pipe; nobody from another machine.
        const std::wstring sddl = L"D:P(A;;GA;;;" + CurrentUserSid() + L")";
        PSECURITY_DESCRIPTOR descriptor = nullptr;
        if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                  nullptr))
            return {};
        SECURITY_ATTRIBUTES sa{sizeof sa, descriptor, FALSE};
        UniqueHandle pipe(CreateNamedPipeW(
            FPipeName.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, PIPE_UNLIMITED_INSTANCES,
            kPipeBufferBytes, kPipeBufferBytes, 0, &sa));
        LocalFree(descriptor);
        return Valid(pipe) ? std::move(pipe) : UniqueHandle();
    }

    UniqueHandle Connect() const {
        for (int attempt = 0; attempt < kConnectAttempts; ++attempt) {
            UniqueHandle pipe(CreateFileW(FPipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                          0, nullptr));
            if (Valid(pipe)) return pipe;
            if (GetLastError() == ERROR_PIPE_BUSY)
                WaitNamedPipeW(FPipeName.c_str(), kConnectPauseMs);
            else
                Sleep(kConnectPauseMs);
        }
        return {};
    }

    bool LockHeld() const {
        return Valid(UniqueHandle(OpenMutexW(SYNCHRONIZE, FALSE, FMutexName.c_str())));
    }

    static bool RestoreRunningWindow() {
        const HWND window = FindWindowW(L"class.PopupWnd", nullptr);
        if (!window) return false;
        ShowWindow(window, SW_RESTORE);
        SetForegroundWindow(window);
        return true;
    }

    // On the listener thread: one connection after another; a fresh instance
    // of the pipe waits for the next copy while a request is read.
    void Listen(UniqueHandle pipe, std::weak_ptr<int> alive) {
        const UniqueHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        while (Valid(pipe)) {
            OVERLAPPED ov{};
            ov.hEvent = event.get();
            ResetEvent(event.get());
            const BOOL ok = ConnectNamedPipe(pipe.get(), &ov);
            const bool connected = (!ok && GetLastError() == ERROR_PIPE_CONNECTED) ||
                                   Finish(pipe.get(), ov, ok, INFINITE, FStop.get()) >= 0;
            if (WaitForSingleObject(FStop.get(), 0) == WAIT_OBJECT_0) return;
            UniqueHandle next = CreatePipe(false);
            if (connected) {
                if (std::optional<std::vector<std::string>> parts = ReadRequest(pipe.get(), event.get()))
                    Hand(std::shared_ptr<void>(pipe.release(), HandleCloser()), std::move(*parts), alive);
            }
            pipe = std::move(next);
        }
    }

    std::optional<std::vector<std::string>> ReadRequest(HANDLE pipe, HANDLE event) const {
        msg::TFrameReader reader({msg::TKind::Request});
        const ULONGLONG deadline = GetTickCount64() + kRequestDeadlineMs;
        char buf[4096];
        while (true) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline) return std::nullopt;
            OVERLAPPED ov{};
            ov.hEvent = event;
            ResetEvent(event);
            const BOOL ok = ReadFile(pipe, buf, sizeof buf, nullptr, &ov);
            const long long n = Finish(pipe, ov, ok, static_cast<DWORD>(deadline - now), FStop.get());
            if (n < 0) return std::nullopt;
            if (!reader.Feed(std::string_view(buf, static_cast<std::size_t>(n)))) return std::nullopt;
            std::vector<msg::TFrame> frames = reader.Take();
            if (!frames.empty()) return msg::DecodeRequest(frames.front().Payload);
        }
    }

    void Hand(std::shared_ptr<void> pipe, std::vector<std::string> parts, std::weak_ptr<int> alive) {
        PostToUiThread([this, pipe, parts, alive] {
            auto request = std::make_unique<Win32InstanceRequest>(pipe, parts);
            // Gone meanwhile: the asker learns that no status came.
            if (alive.expired()) return;
            if (OnRequest)
                OnRequest(std::move(request));
            else
                request->Finish(0);
        });
    }

    std::wstring FMutexName;
    std::wstring FPipeName;
    UniqueHandle FStop;
    UniqueHandle FMutex;
    UniqueHandle FFirstPipe;
    // Tasks posted to the UI thread check it before they reach this object.
    std::shared_ptr<int> FAlive = std::make_shared<int>(0);
    std::thread FListener;
};

}  // namespace

std::wstring InstanceMutexName(const std::string& name) { return L"Local\\" + WideFromUtf8(name); }

std::wstring InstancePipeName(const std::string& name) {
    std::wstring user = CurrentUserSid();
    if (user.empty()) {
        wchar_t buf[257] = {};
        DWORD size = 257;
        if (GetUserNameW(buf, &size)) user = buf;
    }
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    return L"\\\\.\\pipe\\" + WideFromUtf8(name) + L"-" + user + L"-" + std::to_wstring(session);
}

}  // namespace platform::win32

namespace platform {

std::unique_ptr<ISingleInstance> CreateSingleInstance(const std::string& name) {
    return std::make_unique<win32::Win32SingleInstance>(name);
}

}  // namespace platform
