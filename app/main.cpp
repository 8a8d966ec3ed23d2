// Program entry: one copy per user, then the controller and the event loop.
#include <string>
#include <vector>

#include "app/main_form.h"
#include "platform/application.h"
#include "platform/backend.h"
#include "platform/single_instance.h"
#include "platform/ui_thread.h"

int main(int argc, char** argv) {
    auto instance = platform::CreateSingleInstance("VRmqvRWxToK8URPlOxBh");
    // A second copy asks the first to show its last window and ends quietly.
    if (!instance->Acquire()) return 0;

    platform::Application application(argc, argv);
    std::vector<std::string> args(argv + 1, argv + argc);

    int exitCode = 0;
    {
        TFMain form(platform::Backend().Desktop());
        form.OnQuit = [&] { application.Quit(0); };
        application.OnTerminateRequest = [&] { form.N3Click(); };
        instance->OnRestoreRequest = [&] { form.RestoreLastWindow(); };
        instance->StartListening();
        form.FormCreate(args);
        exitCode = application.Run();
        platform::CloseUiHandOff();
        form.FormClose();
        form.FormDestroy();
        instance->OnRestoreRequest = nullptr;
    }
    return exitCode;
}
