// A worker still running when the program ends is aborted and joined, and
// nothing reaches the application after that.
#include <gtest/gtest.h>

#include <future>

#include "raw_http_server.h"
#include "tests/support/host_process.h"
#include "upload_harness.h"

using namespace uploadtest;

namespace {

TEST(UploadShutdown, RunningWorkerIsAbortedAndNothingIsDeliveredAfterwards) {
    // Where the worker is held when the program ends: inside a stalled
    // request, or waiting for a UI thread that no longer serves it.
    enum class Where { InRequest, WaitingForUi };
    for (const Where where : {Where::InRequest, Where::WaitingForUi}) {
        upload::TServiceIdentity identity;
        std::atomic<bool> reachedServer{false};
        RawHttpServer server([&](const RecordedRequest&) {
            reachedServer = true;
            return where == Where::InRequest ? Reply{200, "", true} : Reply{200, "puid=p\nusn=up1"};
        });
        FakeUiThread ui;
        std::atomic<int> delivered{0};
        std::atomic<bool> closed{false};
        std::atomic<bool> deliveredAfterClose{false};
        std::promise<void> blockUi;
        auto manager = std::make_unique<TUploadManager>(
            identity,
            [&](const std::function<void()>& fn) {
                return ui.RunAndWait([&] {
                    if (closed) deliveredAfterClose = true;
                    ++delivered;
                    fn();
                });
            },
            [&] {
                closed = true;
                ui.Close();
            });
        // Long limits: only the abort can end the stalled request in time.
        manager->SetTimeouts({60000, 1, 600});
        TUploadParams params;
        params.ServiceDomain = "localhost:" + std::to_string(server.Port());
        std::thread busyUi;
        if (where == Where::WaitingForUi) {
            // Keep the UI thread busy so the worker's first hand-off waits.
            auto f = blockUi.get_future().share();
            busyUi = std::thread([&ui, f] { ui.RunAndWait([f] { f.wait(); }); });
        }
        manager->StartUploader([](TObject*, uint32_t, int32_t, int32_t) {}, OnePicJob({1, 2, 3}, true, params), {});
        // A generous limit: a loaded machine may take a while to get there.
        for (int i = 0; i < 4000 && !reachedServer; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(reachedServer);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        auto done = std::async(std::launch::async, [&] { manager.reset(); });
        // A hang guard, not a speed check: without the abort this would wait for minutes.
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
        blockUi.set_value();
        if (busyUi.joinable()) busyUi.join();
        EXPECT_FALSE(deliveredAfterClose);
        EXPECT_EQ(delivered.load(), 0);
        EXPECT_TRUE(identity.Puid.empty());
    }
}

TEST(UploadShutdown, NoWorkerStartsAfterShutdown) {
    FakeUiThread ui;
    upload::TServiceIdentity identity;
    TUploadManager manager(identity, [&](const std::function<void()>& fn) { return ui.RunAndWait(fn); });
    manager.Shutdown();
    bool called = false;
    TUploadParams params;
    const testsupport::ReservedPort nobody;
    params.ServiceDomain = "localhost:" + std::to_string(nobody.Port());
    manager.StartUploader([&](TObject*, uint32_t, int32_t, int32_t) { called = true; },
                          OnePicJob({1, 2, 3}, true, params), {});
    EXPECT_FALSE(manager.Busy());
    EXPECT_FALSE(called);
}

}  // namespace
