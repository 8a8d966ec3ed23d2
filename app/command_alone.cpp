// A command carried out by the command itself: the program's settings and
// folders as the tray program uses them, the capture with the same overlay,
// uploads with the same worker and options, and no tray icon or window.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>

#include "app/app_paths.h"
#include "app/capture_command.h"
#include "app/command_output.h"
#include "app/command_report.h"
#include "app/command_run.h"
#include "app/platform_parts.h"
#include "app/service_config.h"
#include "app/setting_keys.h"
#include "app/settings_catalogue.h"
#include "app/upload_settings.h"
#include "app/window_items.h"
#include "capture/capture_state.h"
#include "capture/selection_overlay.h"
#include "platform/application.h"
#include "platform/background.h"
#include "platform/backend.h"
#include "platform/desktop.h"
#include "platform/ui_thread.h"
#include "settings/settings.h"
#include "upload/picture_prep.h"
#include "upload/upload_module.h"
#include "upload/uploader.h"

namespace app {
namespace {

class TStdOutput final : public ICommandOutput {
public:
    explicit TStdOutput(platform::Application& App) : FApp(App) {}
    void Out(const std::string& Text) override { Write(stdout, Text); }
    void Err(const std::string& Text) override { Write(stderr, Text); }
    bool ProgressWanted() const override { return isatty(STDERR_FILENO) == 1; }
    void Finish(int Status) override {
        if (FFinished) return;
        FFinished = true;
        FApp.Quit(Status);
    }

private:
    static void Write(FILE* stream, const std::string& text) {
        std::fwrite(text.data(), 1, text.size(), stream);
        std::fflush(stream);
    }
    platform::Application& FApp;
    bool FFinished = false;
};

// The program's files and options, as the tray program finds them.
struct TAloneSettings {
    explicit TAloneSettings(ICommandOutput& Output) {
        const AppPaths paths = ResolveAppPaths(CurrentExePath());
        CreateAppFolders(paths);
        Capture.ScrShotDir = paths.ScrShotDir;
        Settings = std::make_unique<TSettings>(paths.IniPath);
        Settings->OnWriteError = [&Output](const std::string& message) { Output.Err("vornika: " + message + "\n"); };
        // The catalogue's defaults; the autostart entry is the tray program's business.
        InitSettings(*Settings, {});
        Identity.Puid = Settings->ReadSettingsItemStr(keys::Upload::puid);
        Identity.ServAppVer = Settings->ReadSettingsItemStr(keys::Upload::ServAppVer);
        Service = ReadServiceConfig(*Settings);
    }
    std::unique_ptr<TSettings> Settings;
    ServiceConfig Service;
    upload::TServiceIdentity Identity;
    capture::TCaptureState Capture;
};

// Puts the link on the clipboard; remembers that it did, so the process can
// keep the text alive before it ends.
struct TClipboardUse {
    bool Used = false;
    void Set(const std::string& text) {
        platform::Backend().Desktop().SetClipboardText(text);
        Used = true;
    }
};

// One upload worker at a time, with its addresses or failure kept for the end.
class TOneUpload {
public:
    TOneUpload(TAloneSettings& S, std::function<void(uint32_t, int32_t, int32_t)> OnEvent)
        : FSettings(S),
          FOnEvent(std::move(OnEvent)),
          FManager(S.Identity, platform::RunOnUiThreadAndWait, platform::CloseUiHandOff) {
        FManager.SetFailureReport([this](int32_t, const std::string& reason) { Failure = reason; });
        FManager.SetHttpTransport(UploadHttpTransport());
    }
    // A list entry (a file or an address), or the single picture.
    void Start(int32_t Index, const std::string& PicFileName, upload::TOnePicturePtr OnePic) {
        Addresses.reset();
        Failure.clear();
        TUploadJob job{Index, PicFileName, std::move(OnePic), {}};
        ReadUploadParams(*FSettings.Settings, FSettings.Service.Domain, job.Params);
        FManager.StartUploader([this](TObject*, uint32_t Msg, int32_t w, int32_t l) { FOnEvent(Msg, w, l); },
                               std::move(job), [this](int32_t, const TUploadAddresses& a) { Addresses = a; });
    }
    std::optional<TUploadAddresses> Addresses;
    std::string Failure;

private:
    TAloneSettings& FSettings;
    std::function<void(uint32_t, int32_t, int32_t)> FOnEvent;
    TUploadManager FManager;
};

class TAloneCapture {
public:
    TAloneCapture(const TCommandLine& Command, TAloneSettings& S, ICommandOutput& Output, TClipboardUse& Clipboard)
        : FSettings(S),
          FUpload(S, [this](uint32_t Msg, int32_t, int32_t) { UploadEvent(Msg); }),
          FCommand(Command, Output, Services(Clipboard)),
          FOptions(Command.Area == TCaptureArea::Screen   ? ssoEntireScr
                   : Command.Area == TCaptureArea::Window ? ssoActiveWindow
                                                          : 0),
          FScreen(Command.Screen) {}

    void Start() {
        ReadCaptureSettings(*FSettings.Settings, FSettings.Capture);
        if (FScreen >= 0) FSettings.Capture.Screen = FScreen;
        FOverlay = TMainWindow::Create(
            [this](TObject* Sender, uint32_t Msg, int32_t w, int32_t h) {
                if (Msg != WM_DESTROY) return;
                const bool cancelled = static_cast<TMainWindow*>(Sender)->CancelledByUser();
                FOverlay = nullptr;
                FCommand.ScreenshotDone(w != 0 && h != 0, cancelled, false);
            },
            FOptions, FSettings.Capture);
        if (!FOverlay) FCommand.ScreenshotDone(false, false, false);
    }

    // Ctrl+C or SIGTERM: a running selection ends as Escape ends it.
    bool Cancel() {
        if (!FOverlay) return false;
        FOverlay->Cancel();
        return true;
    }

private:
    TCaptureCommand::TServices Services(TClipboardUse& Clipboard) {
        TCaptureCommand::TServices s;
        s.ScreenshotFile = FSettings.Capture.ScrShotPath();
        s.BaseAddress = FSettings.Service.BaseAddress();
        s.StartUpload = [this] {
            // The format the one-picture window would send it in.
            const bool asPng = IsPngExt(FSettings.Settings->ReadSettingsItemStr(keys::OnePic::PicExt));
            upload::TOnePicturePtr picture = upload::PrepareOnePicture(FSettings.Capture.ScrShotPath(), asPng);
            if (!picture) return false;
            FUpload.Start(SinglePicIndex, "", std::move(picture));
            return true;
        };
        s.SetClipboard = [&Clipboard](const std::string& text) { Clipboard.Set(text); };
        return s;
    }

    void UploadEvent(uint32_t Msg) {
        if (Msg != WM_UPLOADDONE) return;
        if (FUpload.Addresses) WriteServiceIdentity(*FSettings.Settings, FSettings.Identity);
        FCommand.UploadDone(FUpload.Addresses, FUpload.Failure);
    }

    TAloneSettings& FSettings;
    TOneUpload FUpload;
    TCaptureCommand FCommand;
    TScrShotOptions FOptions;
    int FScreen;
    TMainWindow* FOverlay = nullptr;
};

class TAloneUploads {
public:
    TAloneUploads(const TCommandLine& Command, TAloneSettings& S, ICommandOutput& Output, TClipboardUse& Clipboard)
        : FCommandLine(Command),
          FSettings(S),
          FOutput(Output),
          FClipboard(Clipboard),
          FUpload(S, [this](uint32_t Msg, int32_t w, int32_t l) { UploadEvent(Msg, w, l); }) {}

    void Start() { Next(); }

private:
    void Next() {
        if (FResults.size() < FCommandLine.Items.size()) {
            FUpload.Start(static_cast<int32_t>(FResults.size()), FCommandLine.Items[FResults.size()], nullptr);
            return;
        }
        WriteServiceIdentity(*FSettings.Settings, FSettings.Identity);
        FinishUploadCommand(FCommandLine, FResults, FSettings.Service.BaseAddress(),
                            [this](const std::string& text) { FClipboard.Set(text); }, FOutput);
    }

    void UploadEvent(uint32_t Msg, int32_t wParam, int32_t lParam) {
        const std::string& item = FCommandLine.Items[FResults.size()];
        const std::string progress = FProgress.Event(Msg, wParam, lParam, item);
        if (FOutput.ProgressWanted()) FOutput.Err(progress);
        if (Msg != WM_UPLOADDONE) return;
        FResults.push_back({item, FUpload.Addresses, FUpload.Failure});
        Next();
    }

    const TCommandLine& FCommandLine;
    TAloneSettings& FSettings;
    ICommandOutput& FOutput;
    TClipboardUse& FClipboard;
    TOneUpload FUpload;
    std::vector<TUploadResult> FResults;
    TUploadProgress FProgress;
};

}  // namespace

int RunCommandAlone(int& argc, char** argv, const TCommandLine& Command) {
    const bool capture = Command.Command == TCommand::Capture;
    const int failed = capture ? kExitCaptureFailed : kExitUploadFailed;
    const bool needsDisplay = capture || Command.CopyKind != 0;
    if (needsDisplay) {
        if (const std::string problem = platform::Backend().DisplayProblem(); !problem.empty()) {
            std::fprintf(stderr, "vornika: %s\n", problem.c_str());
            return failed;
        }
    }
    // An X11 clipboard's text lives as long as its owner: the caller gets its
    // answer while this process stays on for the text.
    std::unique_ptr<platform::IForegroundRelease> foreground;
    if (Command.CopyKind != 0) foreground = platform::ContinueInBackground();

    int status = failed;
    TClipboardUse clipboard;
    {
        platform::Application application(
            argc, argv, needsDisplay ? platform::Application::Kind::Desktop : platform::Application::Kind::NoDisplay);
        TStdOutput output(application);
        TAloneSettings settings(output);
        if (capture) {
            TAloneCapture run(Command, settings, output, clipboard);
            application.OnTerminateRequest = [&] {
                if (!run.Cancel()) application.Quit(kExitCancelled);
            };
            platform::PostToUiThread([&run] { run.Start(); });
            status = application.Run();
        } else {
            TAloneUploads run(Command, settings, output, clipboard);
            application.OnTerminateRequest = [&] { application.Quit(failed); };
            platform::PostToUiThread([&run] { run.Start(); });
            status = application.Run();
        }
        application.OnTerminateRequest = [&] { application.Quit(status); };
        if (foreground) {
            foreground->Release(status);
            if (clipboard.Used) platform::Backend().KeepClipboard(std::chrono::seconds(kKeepClipboardSeconds));
        }
    }
    return status;
}

}  // namespace app
