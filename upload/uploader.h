#pragma once
// The upload worker: one thread per upload, two HTTP requests, events and
// state writes handed to the UI thread.
//
// The application owns one TUploadManager for its whole run and starts every
// worker through it. The manager's destructor (or Shutdown) aborts running
// workers and joins them, so no worker outlives the objects its events reach.
//
//   TUploadManager Uploads(platform::RunOnUiThreadAndWait, platform::CloseUiHandOff);
//   Uploads.StartUploader(EventProc, PicFileName, UploadIndex, Params,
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
#include "upload/upload_params.h"

// The four addresses the service returns for an uploaded picture.
struct TUploadAddresses {
    std::string Url;         // the picture file
    std::string ComUrl;      // the picture's page
    std::string PreviewUrl;  // the preview picture
    std::string ShortUrl;    // short address; empty when the answer had three lines
};

// Stores the addresses of entry UploadIndex (or of the single picture when
// it is SinglePicIndex). Called on the UI thread, before WM_UPLOADDONE, and
// only when the answer carried at least three lines.
using TUploadStoreProc = std::function<void(int32_t UploadIndex, const TUploadAddresses& Addresses)>;

// Runs fn on the UI thread and returns after it ran (true), or returns false
// without running it once the hand-off is closed. Production code passes
// platform::RunOnUiThreadAndWait.
using TUiHandOff = std::function<bool(const std::function<void()>& fn)>;

// The sender of every upload event is the worker's HTTP client.
inline bool IsUploadSender(TObject* Sender) { return dynamic_cast<platform::THttpClient*>(Sender) != nullptr; }

inline constexpr const char* kUploadUserAgent = "Vornika (ver. " VORNIKA_VERSION ")";

class TUploader {
public:
    TUploader(TEventProc EventProc, std::string PicFileName, int32_t UploadIndex, const TUploadParams& Params,
              std::string Puid, TUploadStoreProc Store, TUiHandOff HandOff, platform::THttpTimeouts Timeouts,
              const std::atomic<bool>* Abort);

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

    std::string FCookiePuid;  // Puid when the worker started: the Cookie line's value
    TUploadStoreProc FStore;
    TUiHandOff FHandOff;
    platform::THttpTimeouts FTimeouts;
    const std::atomic<bool>* FAbort;
    bool FCutOff = false;  // the UI is gone: nothing more is delivered
};

class TUploadManager {
public:
    // CloseHandOff, when given, is called by Shutdown before joining so a
    // worker waiting for the UI thread is released (platform::CloseUiHandOff).
    explicit TUploadManager(TUiHandOff HandOff, std::function<void()> CloseHandOff = {});
    ~TUploadManager();
    TUploadManager(const TUploadManager&) = delete;
    TUploadManager& operator=(const TUploadManager&) = delete;

    // Starts a worker for the single picture (UploadIndex = SinglePicIndex,
    // PicFileName empty, bytes in upload::OnePicStream) or for list entry
    // UploadIndex (PicFileName: its file path or picture address). Returns
    // at once. Puid is read here, on the UI thread: the Cookie line is fixed
    // for both requests. Call on the UI thread.
    void StartUploader(TEventProc EventProc, const std::string& PicFileName, int32_t UploadIndex,
                       const TUploadParams& Params, TUploadStoreProc Store);

    // Connect and stall limits of the workers started from now on.
    void SetTimeouts(const platform::THttpTimeouts& Timeouts) { FTimeouts = Timeouts; }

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

    TUiHandOff FHandOff;
    std::function<void()> FCloseHandOff;
    platform::THttpTimeouts FTimeouts;
    std::atomic<bool> FAbort{false};
    std::list<Worker> FWorkers;
};
