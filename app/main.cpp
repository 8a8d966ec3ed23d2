// Program entry: the command line first (help, version and bad usage need no
// display), then a command, or one copy per user with the controller and the
// event loop.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/command_requests.h"
#include "app/command_run.h"
#include "app/main_form.h"
#include "platform/application.h"
#include "platform/backend.h"
#include "platform/http/http_helper.h"
#include "platform/single_instance.h"
#include "platform/ui_thread.h"

namespace {

int RunTray(int argc, char** argv, const app::TCommandLine& command, const std::vector<std::string>& args) {
    // Checked before the application object, which would abort without a
    // display, and before the lock, which belongs to a copy that can run.
    if (const std::string problem = platform::Backend().DisplayProblem(); !problem.empty()) {
        std::fprintf(stderr, "vornika: %s\n", problem.c_str());
        return app::kExitCancelled;
    }
    auto instance = platform::CreateSingleInstance(app::kSingleInstanceName);
    if (!instance->Acquire()) {
        // A later copy asks the first to show its last window and ends quietly.
        const platform::InstanceAnswer answer = instance->Ask(app::RemoteRequestParts(command, "/", false), {});
        if (answer.reached) return app::kExitDone;
        std::fputs("vornika: another program holds Vornika's single-instance name for this display\n", stderr);
        return app::kExitCancelled;
    }
    platform::Application application(argc, argv);

    int exitCode = 0;
    {
        TFMain form(BackendParts(platform::Backend()));
        app::TCommandRequests requests(form, platform::Backend().Desktop());
        form.OnQuit = [&] { application.Quit(0); };
        application.OnTerminateRequest = [&] { form.N3Click(); };
        // Windows may end the process as soon as the session's end is
        // handled: the windows close (storing their place) there and then,
        // not once the loop has ended. The objects stay until the loop ends,
        // as a modal dialog may still be running on them.
        application.OnSessionEnd = [&] {
            instance->OnRequest = nullptr;
            platform::CloseUiHandOff();
            form.FormClose();
            application.Quit(0);
        };
        instance->OnRequest = [&](std::unique_ptr<platform::IInstanceRequest> request) {
            requests.Handle(std::move(request));
        };
        instance->StartListening();
        form.FormCreate(args);
        exitCode = application.Run();
        instance->OnRequest = nullptr;
        platform::CloseUiHandOff();
        form.FormClose();
        form.FormDestroy();
    }
    return exitCode;
}

}  // namespace

int main(int argc, char** argv) {
    // The upload worker's HTTP helper, started by this program itself: before
    // anything that would look for a display or read the settings.
    if (const std::optional<int> status = platform::RunIfHttpHelper(argc, argv)) return *status;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const app::TCommandLine command = app::ParseCommandLine(args);
    if (const std::string unknown = platform::UnknownRequestedBackend();
        !unknown.empty() && command.Command != app::TCommand::Help && command.Command != app::TCommand::BadUsage)
        std::fprintf(stderr, "vornika: VORNIKA_BACKEND names \"%s\", which this build does not have; using %s\n",
                     unknown.c_str(), platform::Backend().Name().c_str());
    switch (command.Command) {
        case app::TCommand::Help:
            std::fputs(app::HelpText().c_str(), stdout);
            return app::kExitDone;
        case app::TCommand::Version:
            std::fputs(app::VersionText(platform::BuiltBackends(), platform::Backend().Name()).c_str(), stdout);
            return app::kExitDone;
        case app::TCommand::BadUsage:
            std::fprintf(stderr, "vornika: %s\n%s", command.Error.c_str(), app::UsageText().c_str());
            return app::kExitUsage;
        case app::TCommand::Capture:
        case app::TCommand::Upload:
            return app::RunCommand(argc, argv, command);
        case app::TCommand::Tray:
            break;
    }
    return RunTray(argc, argv, command, args);
}
