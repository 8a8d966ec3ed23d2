#include "app/command_report.h"

#include <algorithm>
#include <utility>

#include "app/command_line.h"
#include "app/command_output.h"
#include "app/links.h"
#include "common/events.h"
#include "common/text.h"

namespace app {
namespace {

constexpr int kBarWidth = 20;

bool IsAddress(const std::string& item) { return item.find("://") != std::string::npos; }

}  // namespace

std::string PrintedLinks(const TUploadAddresses& a, const std::string& BaseAddress) {
    std::string text = "link: " + a.Url + "\n";
    text += "bbcode: " + MakeLinkText(2, a.Url, a.ComUrl, a.PreviewUrl, a.ShortUrl, BaseAddress) + "\n";
    text += "preview: " + MakeLinkText(3, a.Url, a.ComUrl, a.PreviewUrl, a.ShortUrl, BaseAddress) + "\n";
    text += "page: " + a.ComUrl + "\n";
    if (!a.ShortUrl.empty()) text += "short: " + a.ShortUrl + "\n";
    return text;
}

std::string ProgressLine(const std::string& Name, int64_t Sent, int64_t Total) {
    const int64_t percent = Total > 0 ? std::clamp<int64_t>(Sent * 100 / Total, 0, 100) : 0;
    const auto filled = static_cast<std::size_t>(percent * kBarWidth / 100);
    std::string pct = std::to_string(percent);
    pct.insert(0, 3 - pct.size(), ' ');
    return "\r[" + std::string(filled, '#') + std::string(kBarWidth - filled, ' ') + "] " + pct + "% " + Name;
}

std::string TUploadProgress::Event(uint32_t Msg, int32_t wParam, int32_t lParam, const std::string& Name) {
    if (Msg == WM_UPLOADPROGRESS && lParam >= 0) {
        if (wParam == -1) {
            FTotal = lParam;
        } else {
            FShown = true;
            return ProgressLine(Name, lParam, FTotal);
        }
    }
    if (Msg != WM_UPLOADDONE) return {};
    const bool shown = std::exchange(FShown, false);
    FTotal = 0;
    return shown ? "\n" : "";
}

void FinishUploadCommand(const TCommandLine& Command, const std::vector<TUploadResult>& Results,
                         const std::string& BaseAddress, const std::function<void(const std::string&)>& SetClipboard,
                         ICommandOutput& Output) {
    bool failed = false;
    std::vector<std::string> links;
    std::string printed;
    for (const TUploadResult& r : Results) {
        if (!r.Addresses) {
            failed = true;
            Output.Err("vornika: " + r.Item + ": upload failed: " + r.Failure + "\n");
            continue;
        }
        const TUploadAddresses& a = *r.Addresses;
        links.push_back(MakeLinkText(Command.CopyKind, a.Url, a.ComUrl, a.PreviewUrl, a.ShortUrl, BaseAddress));
        printed += (IsAddress(r.Item) ? "address: " : "file: ") + r.Item + "\n" + PrintedLinks(a, BaseAddress);
    }
    if (Command.CopyKind != 0 && !links.empty() && SetClipboard) SetClipboard(JoinLinesCrLf(links));
    if (Command.Print) Output.Out(printed);
    Output.Finish(failed ? kExitUploadFailed : kExitDone);
}

}  // namespace app
