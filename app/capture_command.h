#pragma once
// What "vornika capture" does once its screenshot request has ended, the
// same whether the running copy or the command itself took the picture: the
// copy under --output, the upload, the link on the clipboard, the printed
// lines and the status.
#include <functional>
#include <optional>
#include <string>

#include "app/command_line.h"
#include "upload/uploader.h"

namespace app {

class ICommandOutput;

class TCaptureCommand {
public:
    struct TServices {
        std::string ScreenshotFile;
        std::string BaseAddress;
        // Starts the upload of the screenshot; false when none could start.
        // Its end comes to UploadDone.
        std::function<bool()> StartUpload;
        std::function<void(const std::string&)> SetClipboard;
    };

    TCaptureCommand(TCommandLine Command, ICommandOutput& Output, TServices Services);

    // The screenshot request ended: a picture was written, or the user
    // cancelled, or it failed. UploadRunning: its upload started by itself
    // (the automatic upload setting of the running copy).
    void ScreenshotDone(bool Captured, bool Cancelled, bool UploadRunning);
    // The upload ended, with the addresses or why not.
    void UploadDone(const std::optional<TUploadAddresses>& Addresses, const std::string& Failure);

    bool WaitingForUpload() const { return FWaitingForUpload; }

private:
    void Complete(const std::optional<TUploadAddresses>& Addresses);
    // --print's lines of the files written.
    std::string FileLines() const;

    TCommandLine FCommand;
    ICommandOutput& FOutput;
    TServices FServices;
    bool FWaitingForUpload = false;
};

}  // namespace app
