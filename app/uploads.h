#pragma once
// The uploads of the application: the screenshot and the list, one worker at
// a time. Starts the workers with options read afresh from the settings,
// stores what they bring back and shows their progress and results in the
// one-picture window and the list window.
#include <cstdint>
#include <memory>

#include "app/app_context.h"

class TAppWindows;
class TPicListWindow;
class TUploadManager;
struct TUploadAddresses;
struct TUploadParams;

class TUploads {
public:
    // Manager runs the workers; Uploads owns it from now on.
    TUploads(const TAppContext& Context, TAppWindows& Windows, TPicListWindow& List,
             std::unique_ptr<TUploadManager> Manager);
    ~TUploads();
    TUploads(const TUploads&) = delete;
    TUploads& operator=(const TUploads&) = delete;

    // The options of the next worker.
    void ReadUploadParams(TUploadParams& Params);
    // The current screenshot in the format chosen in the one-picture window
    // (or stored, without that window). An unreadable file ends at once as
    // a failed upload.
    void StartOnePicUpload();
    // A list run: every waiting entry, one after the other.
    void StartListUpload();
    // The next waiting list entry, or the end of the run.
    void StartNextListUpload();
    // Progress, reduction and end events of the workers.
    void UploadEvent(uint32_t Msg, int32_t wParam, int32_t lParam);

    // Aborts and joins a running worker; nothing is delivered afterwards.
    void Shutdown();
    // Whether a worker thread has not ended yet.
    bool Busy();

    // At most one upload runs; screenshots, the settings and the list's
    // commands wait while it does.
    bool isUpload = false;

private:
    // The one-picture window's look after its upload ended (links or the error).
    void OnePicUploadFinished();
    void StoreUploadAddresses(int32_t UploadIndex, const TUploadAddresses& Addresses);
    // The identity the service gave is kept in the INI file.
    void WriteServiceIdentity();

    TAppContext FContext;
    TAppWindows& FWindows;
    TPicListWindow& FList;
    std::unique_ptr<TUploadManager> FManager;
};
