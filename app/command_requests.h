#pragma once
// Requests of later copies, carried out by the running program: a plain start
// shows the last window again; "capture" runs exactly what the hotkey runs
// (the pause, the overlay, the one-picture window, the automatic upload) and
// "upload" adds the pictures to the list and uploads them, each answered with
// the command's output and status once done. One command at a time.
#include <map>
#include <memory>
#include <string>

#include "app/command_line.h"
#include "app/command_report.h"

class TFMain;
namespace platform {
class IDesktop;
class IInstanceRequest;
}  // namespace platform

namespace app {

class TCaptureCommand;
class TRequestOutput;

class TCommandRequests {
public:
    // Installs itself as the form's observer for as long as it lives.
    TCommandRequests(TFMain& Form, platform::IDesktop& Desktop);
    // A command still waiting is answered: the program is going away.
    ~TCommandRequests();
    TCommandRequests(const TCommandRequests&) = delete;
    TCommandRequests& operator=(const TCommandRequests&) = delete;

    void Handle(std::unique_ptr<platform::IInstanceRequest> Request);

private:
    bool Busy() const;
    void StartCapture(const TCommandLine& Command);
    void StartUploads(const TCommandLine& Command);
    void ScreenshotDone(bool Captured, bool Cancelled);
    void UploadEvent(uint32_t Msg, int32_t wParam, int32_t lParam);
    void FinishUploads();
    void SetClipboard(const std::string& Text);

    TFMain& FForm;
    platform::IDesktop& FDesktop;
    // The command being carried out, if any.
    std::unique_ptr<TRequestOutput> FOutput;
    TCommandLine FCommand;
    std::unique_ptr<TCaptureCommand> FCapture;
    bool FWaitingForScreenshot = false;
    bool FUploading = false;
    TUploadProgress FProgress;
    std::map<std::string, std::string> FFailures;  // list entry text -> why its upload failed
    std::string FOnePicFailure;
};

}  // namespace app
