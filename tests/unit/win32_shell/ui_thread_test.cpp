// The UI thread of the Windows backend: hand-off from workers and the
// one-shot timer, both driven by the thread's own message loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/one_shot_timer.h"
#include "platform/popup_gui_app.h"
#include "platform/ui_thread.h"
#include "platform/win32/win32_parts.h"

namespace {

using Clock = std::chrono::steady_clock;

class UiThreadTest : public testing::Test {
protected:
    void SetUp() override {
        platform::EnsureGuiApplication();
        platform::OpenUiHandOff();
    }
    void TearDown() override { platform::OpenUiHandOff(); }
};

TEST_F(UiThreadTest, WorkerHandOffRunsOnTheUiThreadAndWaitsForIt) {
    const DWORD uiThread = GetCurrentThreadId();
    DWORD ranOn = 0;
    bool finishedBeforeReturn = false;
    std::atomic<bool> returned{false};
    bool result = false;
    std::thread worker([&] {
        bool ranFully = false;
        result = platform::RunOnUiThreadAndWait([&] {
            ranOn = GetCurrentThreadId();
            Sleep(50);  // the worker must still be waiting meanwhile
            ranFully = true;
        });
        finishedBeforeReturn = ranFully;
        returned = true;
    });
    EXPECT_TRUE(platform::ProcessEventsUntil([&] { return returned.load(); }, 10000));
    worker.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(ranOn, uiThread);
    EXPECT_TRUE(finishedBeforeReturn);
}

TEST_F(UiThreadTest, OnTheUiThreadItselfTheHandOffRunsAtOnce) {
    bool ran = false;
    EXPECT_TRUE(platform::RunOnUiThreadAndWait([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

TEST_F(UiThreadTest, ClosedHandOffRefusesAndReleasesWaitingWorkers) {
    // A worker already waiting when the hand-off closes is let go without
    // its task ever running, even once the loop runs again.
    std::atomic<bool> ran{false};
    std::atomic<int> result{-1};
    std::thread waiting([&] { result = platform::RunOnUiThreadAndWait([&] { ran = true; }) ? 1 : 0; });
    Sleep(100);  // no loop runs here: the worker is waiting
    platform::CloseUiHandOff();
    waiting.join();
    EXPECT_EQ(result.load(), 0);
    platform::ProcessEventsFor(50);
    EXPECT_FALSE(ran);

    // A later request is refused at once.
    std::thread later([&] { result = platform::RunOnUiThreadAndWait([&] { ran = true; }) ? 1 : 0; });
    later.join();
    EXPECT_EQ(result.load(), 0);
    platform::ProcessEventsFor(50);
    EXPECT_FALSE(ran);
}

TEST_F(UiThreadTest, PostedTasksRunLaterInOrder) {
    std::vector<int> order;
    platform::PostToUiThread([&] { order.push_back(1); });
    std::thread([&] { platform::PostToUiThread([&] { order.push_back(2); }); }).join();
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(platform::ProcessEventsUntil([&] { return order.size() == 2; }, 5000));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(UiThreadTest, TimerFiresOnceAndNotBeforeItsTime) {
    const auto timer = platform::win32::CreateWin32OneShotTimer();
    int fired = 0;
    Clock::time_point firedAt;
    timer->OnTimer = [&] {
        ++fired;
        firedAt = Clock::now();
    };
    const int intervalMs = 120;
    const Clock::time_point start = Clock::now();
    timer->Start(intervalMs);
    EXPECT_TRUE(timer->Enabled());
    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return fired > 0; }, 10000));
    EXPECT_GE(firedAt - start, std::chrono::milliseconds(intervalMs));
    EXPECT_FALSE(timer->Enabled());
    platform::ProcessEventsFor(3 * intervalMs);
    EXPECT_EQ(fired, 1);
}

TEST_F(UiThreadTest, StoppedTimerDoesNotFire) {
    const auto timer = platform::win32::CreateWin32OneShotTimer();
    int fired = 0;
    timer->OnTimer = [&] { ++fired; };
    timer->Start(30);
    timer->Stop();
    EXPECT_FALSE(timer->Enabled());
    platform::ProcessEventsFor(150);
    EXPECT_EQ(fired, 0);
    // Started again, it fires again.
    timer->Start(30);
    EXPECT_TRUE(platform::ProcessEventsUntil([&] { return fired == 1; }, 10000));
}

}  // namespace
