#include "upload_harness.h"

#include <algorithm>
#include <cstdlib>


namespace uploadtest {

FakeUiThread::FakeUiThread() {
    FThread = std::thread([this] {
        std::unique_lock lock(FMutex);
        while (true) {
            FChanged.wait(lock, [&] { return FStop || !FQueue.empty(); });
            if (FStop) return;
            Job* job = FQueue.front();
            FQueue.pop_front();
            job->Running = true;
            lock.unlock();
            (*job->Fn)();
            lock.lock();
            job->Done = true;
            FChanged.notify_all();
        }
    });
}

FakeUiThread::~FakeUiThread() {
    {
        std::lock_guard lock(FMutex);
        FStop = true;
        FClosed = true;
    }
    FChanged.notify_all();
    FThread.join();
}

bool FakeUiThread::RunAndWait(const std::function<void()>& fn) {
    Job job{&fn};
    std::unique_lock lock(FMutex);
    if (FClosed) return false;
    FQueue.push_back(&job);
    FChanged.notify_all();
    FChanged.wait(lock, [&] { return job.Done || FClosed; });
    if (!job.Done && job.Running) FChanged.wait(lock, [&] { return job.Done; });
    if (!job.Done) {
        // Closed before it ran: it must never run later.
        FQueue.erase(std::find(FQueue.begin(), FQueue.end(), &job));
    }
    return job.Done;
}

void FakeUiThread::Close() {
    std::lock_guard lock(FMutex);
    FClosed = true;
    FChanged.notify_all();
}

TUploadJob ListJob(const std::string& PicFileName, int32_t Index, const TUploadParams& Params) {
    return TUploadJob{Index, PicFileName, nullptr, Params};
}

TUploadJob OnePicJob(std::vector<uint8_t> Bytes, bool IsPng, const TUploadParams& Params) {
    return TUploadJob{SinglePicIndex, "",
                      std::make_shared<const upload::TOnePicture>(upload::TOnePicture{std::move(Bytes), IsPng}),
                      Params};
}

Outcome RunUpload(TUploadJob Job, upload::TServiceIdentity& Identity, platform::THttpTimeouts Timeouts,
                  std::chrono::milliseconds Limit) {
    Outcome out;
    FakeUiThread ui;
    {
        TUploadManager manager(
            Identity, [&ui](const std::function<void()>& fn) { return ui.RunAndWait(fn); }, [&ui] { ui.Close(); });
        manager.SetTimeouts(Timeouts);
        manager.SetFailureReport([&](int32_t, const std::string& reason) { out.Failure = reason; });
        const std::thread::id uiId = ui.Id();
        std::string lastPuid = Identity.Puid, lastVer = Identity.ServAppVer;
        auto proc = [&](TObject* Sender, uint32_t Msg, int32_t w, int32_t l) {
            if (std::this_thread::get_id() != uiId) out.AllOnUiThread = false;
            if (!IsUploadSender(Sender)) out.SenderIsHttpClient = false;
            if (Identity.Puid != lastPuid) out.Trace.push_back("puid");
            if (Identity.ServAppVer != lastVer) out.Trace.push_back("appver");
            lastPuid = Identity.Puid;
            lastVer = Identity.ServAppVer;
            out.Events.push_back({Msg, w, l});
            out.Trace.push_back("event:" + std::to_string(Msg));
        };
        auto store = [&](int32_t index, const TUploadAddresses& a) {
            if (std::this_thread::get_id() != uiId) out.AllOnUiThread = false;
            out.Stored = true;
            out.StoredIndex = index;
            out.Addresses = a;
            out.Trace.push_back("store");
        };
        manager.StartUploader(proc, std::move(Job), store);
        const auto deadline = std::chrono::steady_clock::now() + Limit;
        while (std::chrono::steady_clock::now() < deadline) {
            bool busy = true;
            ui.RunAndWait([&] { busy = manager.Busy(); });
            if (!busy) {
                out.Finished = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return out;
}

}  // namespace uploadtest
