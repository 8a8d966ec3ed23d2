#include "app/capture_command.h"

#include "app/command_output.h"
#include "app/command_report.h"
#include "app/links.h"
#include "app/save_picture_file.h"

namespace app {

TCaptureCommand::TCaptureCommand(TCommandLine Command, ICommandOutput& Output, TServices Services)
    : FCommand(std::move(Command)), FOutput(Output), FServices(std::move(Services)) {}

void TCaptureCommand::ScreenshotDone(bool Captured, bool Cancelled, bool UploadRunning) {
    if (!Captured) {
        if (Cancelled) {
            FOutput.Err("vornika: the capture was cancelled\n");
            FOutput.Finish(kExitCancelled);
        } else {
            FOutput.Err("vornika: the capture failed: the screen could not be read or " + FServices.ScreenshotFile +
                        " could not be written\n");
            FOutput.Finish(kExitCaptureFailed);
        }
        return;
    }
    if (!FCommand.Output.empty()) {
        std::string error;
        if (!SaveScreenshotAs(FServices.ScreenshotFile, FCommand.Output, FCommand.OutputIsPng(), error)) {
            FOutput.Err("vornika: cannot write " + FCommand.Output + ": " + error + "\n");
            FOutput.Finish(kExitCaptureFailed);
            return;
        }
    }
    if (!UploadRunning && !FCommand.Upload) {
        Complete(std::nullopt);
        return;
    }
    FWaitingForUpload = true;
    if (!UploadRunning && !(FServices.StartUpload && FServices.StartUpload()))
        UploadDone(std::nullopt, "the screenshot could not be prepared for sending");
}

void TCaptureCommand::UploadDone(const std::optional<TUploadAddresses>& Addresses, const std::string& Failure) {
    if (!FWaitingForUpload) return;
    FWaitingForUpload = false;
    if (!Addresses) {
        if (FCommand.Print) FOutput.Out(FileLines());
        FOutput.Err("vornika: upload failed: " + Failure + "\n");
        FOutput.Finish(kExitUploadFailed);
        return;
    }
    Complete(Addresses);
}

std::string TCaptureCommand::FileLines() const {
    std::string text = "file: " + FServices.ScreenshotFile + "\n";
    if (!FCommand.Output.empty()) text += "output: " + FCommand.Output + "\n";
    return text;
}

void TCaptureCommand::Complete(const std::optional<TUploadAddresses>& Addresses) {
    if (Addresses && FCommand.CopyKind != 0 && FServices.SetClipboard) {
        const TUploadAddresses& a = *Addresses;
        FServices.SetClipboard(
            MakeLinkText(FCommand.CopyKind, a.Url, a.ComUrl, a.PreviewUrl, a.ShortUrl, FServices.BaseAddress));
    }
    if (FCommand.Print) FOutput.Out(FileLines() + (Addresses ? PrintedLinks(*Addresses, FServices.BaseAddress) : ""));
    FOutput.Finish(kExitDone);
}

}  // namespace app
