#pragma once
// The upload worker: one thread per upload, two HTTP requests, events and
// state writes handed to the UI thread.
//
// The application owns one TUploadManager for its whole run and starts every
// worker through it. The manager's destructor (or Shutdown) aborts running
// workers and joins them, so no worker outlives the objects its events reach.
//
//   TUploadManager Uploads(State.Identity, platform::RunOnUiThreadAndWait, platform::CloseUiHandOff);
//   Uploads.StartUploader(EventProc, {UploadIndex, PicFileName, OnePic, Params},
//       [](int32_t UploadIndex, const TUploadAddresses& a) { /* store a */ });
#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "common/events.h"
#include "common/version.h"
#include "platform/http/http_client.h"
#include "upload/upload_answer.h"
#include "upload/upload_module.h"
#include "upload/upload_params.h"

// Stores the addresses of entry UploadIndex (or of the single picture when
// it is SinglePicIndex). Called on the UI thread, before WM_UPLOADDONE, and
// only when the answer was a list of addresses (upload::ParsePicAnswer).
using TUploadStoreProc = std::function<void(int32_t UploadIndex, const TUploadAddresses& Addresses)>;

// Why an upload brought no addresses, in a few words for the user. Called on
// the UI thread, before WM_UPLOADDONE, only for such an upload.
using TUploadFailProc = std::function<void(int32_t UploadIndex, const std::string& Reason)>;

// Runs fn on the UI thread and returns after it ran (true), or returns false
// without running it once the hand-off is closed. Production code passes
// platform::RunOnUiThreadAndWait.
using TUiHandOff = std::function<bool(const std::function<void()>& fn)>;

// The sender of every upload event is the worker's HTTP client.
inline bool IsUploadSender(TObject* Sender) { return dynamic_cast<platform::THttpClient*>(Sender) != nullptr; }

inline constexpr const char* kUploadUserAgent = "Vornika (ver. " VORNIKA_VERSION ")";

// What one worker uploads, with the options it uses; copied into the worker.
struct TUploadJob {
    int32_t UploadIndex = SinglePicIndex;  // list position, or SinglePicIndex
    std::string PicFileName;               // list entry: its file path or picture address
    upload::TOnePicturePtr OnePic;         // the single picture; unused for list entries
    TUploadParams Params;
};

// What every worker of one manager shares: the way to the UI thread, the
// service identity it updates there, its time limits and the abort flag.
struct TWorkerContext {
    upload::TServiceIdentity* Identity = nullptr;
    TUiHandOff HandOff;
    platform::THttpTimeouts Timeouts;
    const std::atomic<bool>* Abort = nullptr;
    TUploadFailProc Fail;  // told why an upload failed; may be empty
    platform::THttpTransport Http;  // where the workers' requests run
};

class TUploader {
public:
    // Constructed on the UI thread: the Cookie line's identifier is read here.
    TUploader(TEventProc EventProc, TUploadJob Job, TUploadStoreProc Store, TWorkerContext Context);

    // The thread body: always ends with WM_UPLOADDONE (unless aborted at exit).
    void Execute();

    std::unique_ptr<platform::THttpClient> IdHttp;
    std::string PicFileName;
    int32_t UploadIndex;
    TEventProc EventProc;
    TUploadParams UploadParams;

private:
    bool Deliver(const std::function<void()>& fn);
    bool Event(uint32_t Msg, int32_t wParam, int32_t lParam);
    void Run();
    // Notes why the upload ends without addresses.
    void Failed(std::string Reason) { FFailure = std::move(Reason); }

    upload::TOnePicturePtr FOnePic;
    std::string FCookiePuid;  // Puid when the worker started (when usable): the first Cookie line's value
    TUploadStoreProc FStore;
    TWorkerContext FContext;
    bool FCutOff = false;  // the UI is gone: nothing more is delivered
    std::string FFailure;
    bool FStored = false;
};

class TUploadManager {
public:
    // Identity: the service identity the workers read (the Cookie line) and
    // update on the UI thread; it must outlive the manager. CloseHandOff, when
    // given, is called by Shutdown before joining so a worker waiting for the
    // UI thread is released (platform::CloseUiHandOff).
    TUploadManager(upload::TServiceIdentity& Identity, TUiHandOff HandOff, std::function<void()> CloseHandOff = {});
    ~TUploadManager();
    TUploadManager(const TUploadManager&) = delete;
    TUploadManager& operator=(const TUploadManager&) = delete;

    // Starts a worker for the single picture (UploadIndex = SinglePicIndex,
    // its bytes in Job.OnePic) or for list entry UploadIndex (PicFileName: its
    // file path or picture address). Returns at once. Puid is read here, on
    // the UI thread: the first request's Cookie line; the post carries the
    // identifier the first answer hands out, if any. Call on the UI thread.
    void StartUploader(TEventProc EventProc, TUploadJob Job, TUploadStoreProc Store);

    // Told why an upload failed, for the workers started from now on.
    void SetFailureReport(TUploadFailProc Fail) { FContext.Fail = std::move(Fail); }

    // Connect and stall limits of the workers started from now on.
    void SetTimeouts(const platform::THttpTimeouts& Timeouts) { FContext.Timeouts = Timeouts; }

    // Where the requests of the workers started from now on run (in this
    // process unless told otherwise).
    void SetHttpTransport(const platform::THttpTransport& Http) { FContext.Http = Http; }

    // Whether a worker thread has not yet ended.
    bool Busy();

    // Aborts every running worker, releases those waiting for the UI thread
    // and joins them. Later StartUploader calls start nothing.
    void Shutdown();

private:
    struct Worker {
        std::unique_ptr<TUploader> Uploader;
        std::thread Thread;
        std::atomic<bool> Finished{false};
    };
    void ReapFinished();

    std::atomic<bool> FAbort{false};
    TWorkerContext FContext;
    std::function<void()> FCloseHandOff;
    std::list<Worker> FWorkers;
};
