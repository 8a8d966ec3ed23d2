#pragma once
// What commands write: the labelled lines of --print, the text --copy puts
// on the clipboard, the progress bar on a terminal, and the end of an upload
// command that turns per-picture results into output and a status.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "upload/uploader.h"

namespace app {

class ICommandOutput;
struct TCommandLine;

// "link: ", "bbcode: ", "preview: ", "page: ", "short: " lines of an uploaded
// picture; the short address only when the service gave one.
std::string PrintedLinks(const TUploadAddresses& Addresses, const std::string& BaseAddress);

// One line of a progress bar, drawn over itself with a carriage return:
// "\r[##########          ]  50% name".
std::string ProgressLine(const std::string& Name, int64_t Sent, int64_t Total);

// The progress bar of an upload command, fed with the upload worker's
// events: a line drawn over itself while a picture is sent, ended with a
// line break when its upload is done.
class TUploadProgress {
public:
    // The text for stderr of one event (often none); Name: the picture being sent.
    std::string Event(uint32_t Msg, int32_t wParam, int32_t lParam, const std::string& Name);

private:
    int64_t FTotal = 0;
    bool FShown = false;
};

// The result of one picture of an upload command.
struct TUploadResult {
    std::string Item;  // the file's absolute path or the address
    std::optional<TUploadAddresses> Addresses;
    std::string Failure;  // why not, when there are no addresses
};

// Ends an upload command: each failure named on stderr, with --print each
// uploaded picture's "file:" (or "address:") line and links, with --copy the
// chosen link of every uploaded picture (one per line) through SetClipboard.
// Status 4 when any picture failed, else 0.
void FinishUploadCommand(const TCommandLine& Command, const std::vector<TUploadResult>& Results,
                         const std::string& BaseAddress, const std::function<void(const std::string&)>& SetClipboard,
                         ICommandOutput& Output);

}  // namespace app
