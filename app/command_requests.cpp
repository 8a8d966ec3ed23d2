#include "app/command_requests.h"

#include "app/capture_command.h"
#include "app/command_output.h"
#include "app/command_report.h"
#include "app/app_windows.h"
#include "app/main_form.h"
#include "app/pic_list_window.h"
#include "app/screenshot_flow.h"
#include "app/uploads.h"
#include "app/pic_list_rows.h"
#include "common/text.h"
#include "platform/desktop.h"
#include "platform/single_instance.h"
#include "popup/popup_wnd.h"
#include "upload/uploader.h"

namespace app {

// The answer of one request: text and status go back to the copy that asked.
class TRequestOutput final : public ICommandOutput {
public:
    TRequestOutput(std::unique_ptr<platform::IInstanceRequest> Request, bool Progress)
        : FRequest(std::move(Request)), FProgress(Progress) {}
    void Out(const std::string& Text) override { FRequest->Write(platform::AnswerStream::Out, Text); }
    void Err(const std::string& Text) override { FRequest->Write(platform::AnswerStream::Err, Text); }
    bool ProgressWanted() const override { return FProgress; }
    void Finish(int Status) override {
        if (FFinished) return;
        FFinished = true;
        FRequest->Finish(Status);
    }
    bool Finished() const { return FFinished; }

private:
    std::unique_ptr<platform::IInstanceRequest> FRequest;
    bool FProgress;
    bool FFinished = false;
};

namespace {

TScrShotOptions OptionsFor(TCaptureArea area) {
    switch (area) {
        case TCaptureArea::Screen: return ssoEntireScr;
        case TCaptureArea::Window: return ssoActiveWindow;
        case TCaptureArea::Region: return 0;
    }
    return 0;
}

const TPicListEntry* ListEntry(const TPicList& list, const std::string& text) {
    for (const TPicListEntry& e : list)
        if (SameTextNoCase(e.Text, text)) return &e;
    return nullptr;
}

}  // namespace

TCommandRequests::TCommandRequests(TFMain& Form, platform::IDesktop& Desktop) : FForm(Form), FDesktop(Desktop) {
    FForm.OnScreenshotDone = [this](bool captured, bool cancelled) { ScreenshotDone(captured, cancelled); };
    FForm.OnUploadEventHandled = [this](uint32_t msg, int32_t w, int32_t l) { UploadEvent(msg, w, l); };
    FForm.OnUploadFailed = [this](int32_t index, const std::string& reason) {
        if (index == SinglePicIndex)
            FOnePicFailure = reason;
        else if (index >= 0 && static_cast<std::size_t>(index) < FForm.State.PicList.size())
            FFailures[FForm.State.PicList[static_cast<std::size_t>(index)].Text] = reason;
    };
}

TCommandRequests::~TCommandRequests() {
    FForm.OnScreenshotDone = nullptr;
    FForm.OnUploadEventHandled = nullptr;
    FForm.OnUploadFailed = nullptr;
    if (FOutput && !FOutput->Finished()) {
        FOutput->Err("vornika: Vornika was closed before the command ended\n");
        FOutput->Finish(FCommand.Command == TCommand::Capture ? kExitCaptureFailed : kExitUploadFailed);
    }
}

bool TCommandRequests::Busy() const {
    return (FOutput && !FOutput->Finished()) || FForm.Screenshots().isScreenshot || FForm.Uploads().isUpload || FForm.Screenshots().Overlay;
}

void TCommandRequests::Handle(std::unique_ptr<platform::IInstanceRequest> Request) {
    const std::optional<TRemoteRequest> remote = ParseRemoteRequest(Request->Parts());
    if (!remote) {
        Request->Write(platform::AnswerStream::Err, "vornika: the running Vornika does not understand this request\n");
        Request->Finish(kExitUsage);
        return;
    }
    const TCommandLine& command = remote->Command;
    const bool capture = command.Command == TCommand::Capture;
    if (command.Command == TCommand::Tray) {
        FForm.RestoreLastWindow();
        Request->Finish(kExitDone);
        return;
    }
    if (!capture && command.Command != TCommand::Upload) {
        Request->Finish(kExitUsage);
        return;
    }
    if (Busy()) {
        Request->Write(platform::AnswerStream::Err,
                       "vornika: the running Vornika is busy with a capture or an upload; try again when it is done\n");
        Request->Finish(capture ? kExitCaptureFailed : kExitUploadFailed);
        return;
    }
    FCapture.reset();
    FOutput = std::make_unique<TRequestOutput>(std::move(Request), remote->ErrIsTerminal);
    FCommand = command;
    if (capture)
        StartCapture(command);
    else
        StartUploads(command);
}

void TCommandRequests::StartCapture(const TCommandLine& Command) {
    TCaptureCommand::TServices services;
    services.ScreenshotFile = FForm.State.Capture.ScrShotPath();
    services.BaseAddress = FForm.Service().BaseAddress();
    services.StartUpload = [this] {
        FOnePicFailure.clear();
        FForm.Screenshots().UploadNewScreenshot();
        return FForm.Uploads().isUpload;
    };
    services.SetClipboard = [this](const std::string& text) { SetClipboard(text); };
    FCapture = std::make_unique<TCaptureCommand>(Command, *FOutput, std::move(services));

    FOnePicFailure.clear();
    FWaitingForScreenshot = true;
    FForm.Screenshots().StartScreenshot(OptionsFor(Command.Area), false, Command.Screen);
    if (!FForm.Screenshots().isScreenshot && FWaitingForScreenshot) {
        FWaitingForScreenshot = false;
        FOutput->Err("vornika: the capture could not start\n");
        FOutput->Finish(kExitCaptureFailed);
    }
}

void TCommandRequests::ScreenshotDone(bool Captured, bool Cancelled) {
    if (!FWaitingForScreenshot || !FCapture) return;
    FWaitingForScreenshot = false;
    FCapture->ScreenshotDone(Captured, Cancelled, FForm.Uploads().isUpload);
}

void TCommandRequests::StartUploads(const TCommandLine& Command) {
    FFailures.clear();
    FProgress = {};
    // As files dropped on a window: into the list, the list window shown, and
    // with the automatic setting the run starts by itself.
    FForm.List().AddPictures(JoinLinesCrLf(Command.Items));
    if (!FForm.Uploads().isUpload && FForm.Windows().pwListPics)
        if (TPopupWndItem* upload = FForm.Windows().pwListPics->ItemByName("Btn2"))
            FForm.MainEventProc(upload, WM_LBUTTONUP, -1, -1);
    FUploading = FForm.Uploads().isUpload;
    // Nothing waited to be sent: every picture was in the list already.
    if (!FUploading) FinishUploads();
}

void TCommandRequests::UploadEvent(uint32_t Msg, int32_t wParam, int32_t lParam) {
    if (FCapture && FCapture->WaitingForUpload() && Msg == WM_UPLOADDONE && wParam == SinglePicIndex) {
        if (FForm.State.OnePicUrl.empty()) {
            FCapture->UploadDone(std::nullopt, FOnePicFailure.empty() ? "no links came back" : FOnePicFailure);
        } else {
            const app::TAppState& s = FForm.State;
            FCapture->UploadDone(
                TUploadAddresses{s.OnePicUrl, s.OnePicComUrl, s.OnePicPreviewUrl, s.OnePicShortUrl}, "");
        }
        return;
    }
    if (!FUploading || !FOutput) return;
    const TPicList& list = FForm.State.PicList;
    const bool listIndex = wParam >= 0 && static_cast<std::size_t>(wParam) < list.size();
    const std::string text =
        FProgress.Event(Msg, wParam, lParam, listIndex ? list[static_cast<std::size_t>(wParam)].Text : "");
    if (FOutput->ProgressWanted()) FOutput->Err(text);
    if (Msg == WM_UPLOADDONE && !FForm.Uploads().isUpload) FinishUploads();
}

void TCommandRequests::FinishUploads() {
    FUploading = false;
    std::vector<TUploadResult> results;
    for (const std::string& item : FCommand.Items) {
        TUploadResult r{item, std::nullopt, {}};
        const TPicListEntry* e = ListEntry(FForm.State.PicList, item);
        if (e && e->Item.UploadState == TUploadState::usOK && !e->Item.Url.empty()) {
            r.Addresses = TUploadAddresses{e->Item.Url, e->Item.ComUrl, e->Item.PreviewUrl, e->Item.ShortUrl};
        } else if (auto it = e ? FFailures.find(e->Text) : FFailures.end(); it != FFailures.end()) {
            r.Failure = it->second;
        } else {
            r.Failure = e ? "the list entry of this picture failed before" : "the list did not take it";
        }
        results.push_back(std::move(r));
    }
    FinishUploadCommand(FCommand, results, FForm.Service().BaseAddress(),
                        [this](const std::string& text) { SetClipboard(text); }, *FOutput);
}

void TCommandRequests::SetClipboard(const std::string& Text) { FDesktop.SetClipboardText(Text); }

}  // namespace app
