#include "app/command_run.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "app/upload_items.h"
#include "common/file_io.h"
#include "platform/single_instance.h"

namespace app {
namespace {

void Write(FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

std::string WorkingFolder() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    return ec ? std::string("/") : Utf8FromPath(cwd);
}

}  // namespace

int RunCommand(int& argc, char** argv, const TCommandLine& Command) {
    TCommandLine command = Command;
    const std::string cwd = WorkingFolder();

    // Bad entries are named and left out; the others still go.
    bool rejected = false;
    if (command.Command == TCommand::Upload) {
        command.Items.clear();
        for (const TUploadItem& item : CheckUploadItems(Command.Items, cwd)) {
            if (item.Problem.empty()) {
                command.Items.push_back(item.Text);
            } else {
                rejected = true;
                Write(stderr, "vornika: " + item.Given + ": " + item.Problem + "\n");
            }
        }
        if (command.Items.empty()) return kExitUploadFailed;
    }

    if (command.DelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(command.DelayMs));

    const auto instance = platform::CreateSingleInstance(kSingleInstanceName);
    const platform::InstanceAnswer answer =
        instance->Ask(RemoteRequestParts(command, cwd, isatty(STDERR_FILENO) == 1),
                      [](platform::AnswerStream stream, const std::string& text) {
                          Write(stream == platform::AnswerStream::Out ? stdout : stderr, text);
                      });
    const int failed = command.Command == TCommand::Capture ? kExitCaptureFailed : kExitUploadFailed;
    int status = 0;
    if (!answer.reached) {
        status = RunCommandAlone(argc, argv, command);
    } else if (answer.status) {
        status = *answer.status;
    } else {
        Write(stderr, "vornika: the running Vornika ended before the command was done\n");
        status = failed;
    }
    return rejected && status == kExitDone ? kExitUploadFailed : status;
}

}  // namespace app
