// One running copy per session: a second process is refused the lock, and
// its request reaches the first copy over the pipe and brings the answer
// back. The second copy is a small program built beside these tests.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/wide_text.h"
#include "platform/popup_gui_app.h"
#include "platform/single_instance.h"
#include "platform/win32/win32_single_instance.h"

namespace {


// The exit code starts at all ones, so a probe whose pipe or start failed matches none of the
// codes the tests expect (0 or 1).
struct ProbeResult {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
};

// Keeps this executable's path up to and including its last backslash or slash, so the probe must
// sit in the same directory; with no separator, find_last_of gives npos, npos + 1 wraps to 0, and
// only the bare file name remains.
std::wstring ProbePath() {
    wchar_t self[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self, n);
    return path.substr(0, path.find_last_of(L"\\/") + 1) + L"win32_instance_probe.exe";
}

// Runs the probe with the arguments while this thread's message loop runs
// (the running copy answers on it); returns its exit code and stdout.
ProbeResult RunProbe(const std::string& args) {
    ProbeResult result;
    // The pipe is created inheritable so the probe gets the write end as its stdout and stderr;
    // the read end is then made non-inheritable, so only the write end passes to the child.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return result;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writeEnd;
    si.hStdError = writeEnd;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi{};
    std::wstring command = L"\"" + ProbePath() + L"\" " + WideFromUtf8(args);
    const bool started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    // This process's copy of the write end is closed at once: when the probe exits, no write
    // handle is left, ReadFile fails or reads 0 bytes, and the reader ends. Left open,
    // reader.join() would wait forever.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        ADD_FAILURE() << "the probe did not start: " << Utf8FromWide(command);
        return result;
    }
    // Stdout is drained on its own thread, so the probe never blocks on a full pipe while this
    // thread is busy pumping messages.
    std::thread reader([&] {
        char buf[4096];
        DWORD n = 0;
        while (ReadFile(readEnd, buf, sizeof buf, &n, nullptr) && n > 0) result.out.append(buf, n);
    });
    // Messages are pumped while the probe handle is polled, for up to 30 seconds; a probe still
    // running then is killed with exit code 99, so a stuck exchange fails the test instead of
    // hanging it.
    const bool ended = platform::ProcessEventsUntil(
        [&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 30000);
    if (!ended) TerminateProcess(pi.hProcess, 99);
    // The infinite wait makes the exit code final, even right after TerminateProcess, before it is
    // read.
    WaitForSingleObject(pi.hProcess, INFINITE);
    GetExitCodeProcess(pi.hProcess, &result.exitCode);
    // The reader is joined before the read end is closed, because it still reads from that handle.
    reader.join();
    CloseHandle(readEnd);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    // Output lines of the probe, without the CR the console runtime may add.
    std::string clean;
    // Every CR is dropped, so "out:x\r\n" becomes "out:x\n" and the tests can compare against text
    // with \n only.
    for (char c : result.out)
        if (c != '\r') clean += c;
    result.out = clean;
    return result;
}

// A name of this test run only, so that no other copy interferes.
std::string UniqueName() { return "VornikaTest-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount64()); }

TEST(Win32SingleInstance, NamesArePerSessionAndPerUser) {
    EXPECT_EQ(platform::win32::InstanceMutexName("VRmqvRWxToK8URPlOxBh"), L"Local\\VRmqvRWxToK8URPlOxBh");
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    const std::wstring pipe = platform::win32::InstancePipeName("VRmqvRWxToK8URPlOxBh");
    const std::wstring prefix = L"\\\\.\\pipe\\VRmqvRWxToK8URPlOxBh-S-1-5-";
    EXPECT_EQ(pipe.substr(0, prefix.size()), prefix) << Utf8FromWide(pipe);
    // The part from the last '-' must be '-' followed by this process's session number; for
    // session 1 that is "-1".
    EXPECT_EQ(pipe.substr(pipe.rfind(L'-')), L"-" + std::to_wstring(session)) << Utf8FromWide(pipe);
}

TEST(Win32SingleInstance, SecondProcessIsRefusedTheLockUntilTheFirstEnds) {
    platform::EnsureGuiApplication();
    const std::string name = UniqueName();
    // The acquire probe exits with 0 when it gets the lock and with 1 when it is refused.
    EXPECT_EQ(RunProbe("acquire " + name).exitCode, 0u) << "nobody holds the lock yet";
    {
        // Holding first in an inner scope releases the lock when the scope closes, before the last
        // probe runs.
        auto first = platform::CreateSingleInstance(name);
        ASSERT_TRUE(first->Acquire());
        EXPECT_EQ(RunProbe("acquire " + name).exitCode, 1u);
    }
    EXPECT_EQ(RunProbe("acquire " + name).exitCode, 0u) << "the lock ends with its holder";
}

TEST(Win32SingleInstance, RequestReachesTheRunningCopyAndItsAnswerComesBack) {
    platform::EnsureGuiApplication();
    const std::string name = UniqueName();
    auto first = platform::CreateSingleInstance(name);
    ASSERT_TRUE(first->Acquire());
    std::vector<std::string> heard;
    DWORD heardOn = 0;
    // The handler writes to both streams and finishes with 7; the probe prints them as "out:" and
    // "err:" lines, then reached=1 status=7.
    first->OnRequest = [&](std::unique_ptr<platform::IInstanceRequest> request) {
        heard = request->Parts();
        heardOn = GetCurrentThreadId();
        request->Write(platform::AnswerStream::Out, "готово");
        request->Write(platform::AnswerStream::Err, "warning");
        request->Finish(7);
    };
    // Listening starts only after Acquire and after OnRequest is set, so the first request already
    // has a handler.
    first->StartListening();
    // RunProbe pumps this thread's messages during the run, so the handler runs here before
    // RunProbe returns.
    const ProbeResult probe = RunProbe("ask " + name + " show /tmp");
    EXPECT_EQ(heard, (std::vector<std::string>{"show", "/tmp"}));
    EXPECT_EQ(heardOn, GetCurrentThreadId()) << "requests are heard on the UI thread";
    EXPECT_EQ(probe.out, "out:готово\nerr:warning\nreached=1 status=7\n");
}

TEST(Win32SingleInstance, RequestDroppedUnansweredReachesButBringsNoStatus) {
    platform::EnsureGuiApplication();
    const std::string name = UniqueName();
    auto first = platform::CreateSingleInstance(name);
    ASSERT_TRUE(first->Acquire());
    int requests = 0;
    // The request is dropped without Finish, so the probe gets no status.
    first->OnRequest = [&](std::unique_ptr<platform::IInstanceRequest>) { ++requests; };
    first->StartListening();
    EXPECT_EQ(RunProbe("ask " + name + " capture").out, "reached=1 status=none\n");
    // The channel goes on after a dropped request.
    EXPECT_EQ(RunProbe("ask " + name + " again").out, "reached=1 status=none\n");
    // Both dropped requests reached the handler.
    EXPECT_EQ(requests, 2);
}

TEST(Win32SingleInstance, AskWithoutARunningCopyReachesNobody) {
    platform::EnsureGuiApplication();
    // No copy acquired this fresh name, so the probe reaches nobody.
    EXPECT_EQ(RunProbe("ask " + UniqueName() + " show").out, "reached=0 status=none\n");
}

}  // namespace
