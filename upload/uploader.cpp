#include "upload/uploader.h"

#include <filesystem>
#include <span>

#include "common/file_io.h"
#include "common/text.h"
#include "upload/picture_prep.h"
#include "upload/upload_answer.h"
#include "upload/upload_form.h"

namespace {

std::string WithoutLineBreaks(const std::string& s) {
    std::string out;
    for (const char c : s)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

int32_t Low32(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v & 0xFFFFFFFFu)); }

bool IsExistingFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::path(path), ec);
}

}  // namespace

TUploader::TUploader(TEventProc EventProc_, TUploadJob Job, TUploadStoreProc Store, TWorkerContext Context)
    : PicFileName(std::move(Job.PicFileName)),
      UploadIndex(Job.UploadIndex),
      EventProc(std::move(EventProc_)),
      UploadParams(std::move(Job.Params)),
      FOnePic(std::move(Job.OnePic)),
      FCookiePuid(Context.Identity ? WithoutLineBreaks(Context.Identity->Puid) : std::string()),
      FStore(std::move(Store)),
      FContext(std::move(Context)) {}

bool TUploader::Deliver(const std::function<void()>& fn) {
    if (FCutOff || (FContext.Abort && FContext.Abort->load())) {
        FCutOff = true;
        return false;
    }
    if (!FContext.HandOff || !FContext.HandOff(fn)) {
        FCutOff = true;
        return false;
    }
    return true;
}

bool TUploader::Event(uint32_t Msg, int32_t wParam, int32_t lParam) {
    if (!EventProc) return !FCutOff;
    TObject* sender = IdHttp.get();
    return Deliver([&] { EventProc(sender, Msg, wParam, lParam); });
}

void TUploader::Execute() {
    try {
        IdHttp = std::make_unique<platform::THttpClient>();
        Run();
    } catch (...) {
        // Whatever went wrong, the application still gets its WM_UPLOADDONE.
    }
    if (!IdHttp) {
        try {
            IdHttp = std::make_unique<platform::THttpClient>();
        } catch (...) {
        }
    }
    Event(WM_UPLOADDONE, UploadIndex, -1);
    IdHttp.reset();
}

void TUploader::Run() {
    const TUploadParams& P = UploadParams;
    platform::THttpClient& http = *IdHttp;
    http.SetAbortFlag(FContext.Abort);
    http.SetTimeouts(FContext.Timeouts);
    http.SetUserAgent(kUploadUserAgent);
    http.SetProxy({P.Proxy, P.ProxyServer, P.ProxyPort, P.ProxyUserName, P.ProxyPassword});
    std::vector<std::string> headers = {
        "Accept: text/html, application/xml;q=0.9, application/xhtml+xml, image/png, image/jpeg, image/gif, "
        "image/x-xbitmap, */*;q=0.1",
        "Accept-Language: ru-RU,ru;q=0.9,en;q=0.8",
        "Accept-Charset: iso-8859-1, utf-8, utf-16, *;q=0.1",
    };
    // Fixed for both requests, even when the first answer brings a new identifier.
    if (!FCookiePuid.empty()) headers.push_back("Cookie: puid=" + FCookiePuid);
    http.SetHeaders(headers);

    // First request: where to post, and who we are.
    const platform::THttpResult params = http.Get("http://" + P.ServiceDomain + "/uploadparams/");
    const std::vector<std::string> lines = SplitLines(params.Ok ? upload::DecodeAnswerText(params.Body) : "");
    upload::TServiceIdentity* identity = FContext.Identity;
    const std::string puid = upload::AnswerValue(lines, "puid").value_or("");
    if (!puid.empty() && identity && !Deliver([&] { identity->Puid = puid; })) return;
    const auto usn = upload::AnswerValue(lines, "usn");
    if (!usn || !upload::IsUploadServerName(*usn)) return;
    const std::string appver = upload::AnswerValue(lines, "appver").value_or("");
    if (identity && !Deliver([&] { identity->ServAppVer = appver; })) return;

    // The form. Only the file field may carry a local file; the marker in any
    // other value is plain text.
    upload::TMultipartBody body(upload::MakeBoundary(std::chrono::system_clock::now()));
    std::vector<uint8_t> fileBytes;
    for (const upload::TFormLine& line : upload::MakeFormLines(PicFileName, UploadIndex, P)) {
        const bool filePart = line.Name == upload::kFieldFile && StartsWith(line.Value, upload::kFileMarker);
        if (!filePart) {
            body.AddText(line.Name, line.Value);
            continue;
        }
        if (UploadIndex == SinglePicIndex) {
            if (!FOnePic) return;  // nothing was prepared: no upload
            const bool png = FOnePic->OnePicIsPng;
            body.AddFile(line.Name, png ? "1.png" : "1.jpeg", png ? "image/png" : "image/jpeg",
                         std::span<const uint8_t>(FOnePic->OnePicStream));
            continue;
        }
        const std::string path = line.Value.substr(upload::kFileMarker.size());
        if (!IsExistingFile(path)) continue;  // vanished (or an address): the form goes without a file
        if (!ReadWholeFile(path, fileBytes)) return;
        const upload::TPicKind kind = upload::PicKindByName(path);
        if (kind == upload::TPicKind::pkJpeg) {
            bool delivered = true;
            const auto result = upload::ShrinkJpeg(fileBytes, P.MaxSize_H, P.MaxSize_V, [&] {
                delivered = Event(WM_UPLOADRESIZING, UploadIndex, -1);
            });
            if (!delivered || result == upload::TShrinkResult::Failed) return;
        }
        const std::string ext(upload::PicExtName(kind));
        body.AddFile(line.Name, "1." + ext, "image/" + ext, std::span<const uint8_t>(fileBytes));
    }
    body.Close();

    // Second request, to the upload server named by the service.
    platform::THttpBodySource source;
    source.Size = body.Size();
    source.Read = [&body](char* dest, std::size_t size) { return body.Read(dest, size); };
    platform::THttpPostProgress progress;
    progress.Start = [&](uint64_t total) { Event(WM_UPLOADPROGRESS, -1, Low32(total)); };
    progress.Sent = [&](uint64_t sent) { Event(WM_UPLOADPROGRESS, UploadIndex, Low32(sent)); };
    progress.SendDone = [&] { Event(WM_UPLOADPROGRESS, -1, -1); };
    progress.ReceiveDone = [&] { Event(WM_UPLOADPROGRESS, -1, -1); };
    const platform::THttpResult answer =
        http.Post("http://" + *usn + "." + P.ServiceDomain + "/uploadpic/", body.ContentType(), source, progress);
    if (FCutOff) return;

    const std::vector<std::string> urls = SplitLines(answer.Ok ? upload::DecodeAnswerText(answer.Body) : "");
    if (urls.size() < 3) return;
    TUploadAddresses a{urls[0], urls[1], urls[2], urls.size() > 3 ? urls[3] : std::string()};
    if (FStore) Deliver([&] { FStore(UploadIndex, a); });
}

TUploadManager::TUploadManager(upload::TServiceIdentity& Identity, TUiHandOff HandOff,
                               std::function<void()> CloseHandOff)
    : FContext{&Identity, std::move(HandOff), {}, &FAbort}, FCloseHandOff(std::move(CloseHandOff)) {}

TUploadManager::~TUploadManager() { Shutdown(); }

void TUploadManager::StartUploader(TEventProc EventProc, TUploadJob Job, TUploadStoreProc Store) {
    ReapFinished();
    if (FAbort.load()) return;
    Worker& w = FWorkers.emplace_back();
    w.Uploader = std::make_unique<TUploader>(std::move(EventProc), std::move(Job), std::move(Store), FContext);
    Worker* self = &w;
    w.Thread = std::thread([self] {
        self->Uploader->Execute();
        self->Finished.store(true);
    });
}

bool TUploadManager::Busy() {
    ReapFinished();
    return !FWorkers.empty();
}

void TUploadManager::ReapFinished() {
    for (auto it = FWorkers.begin(); it != FWorkers.end();) {
        if (it->Finished.load()) {
            if (it->Thread.joinable()) it->Thread.join();
            it = FWorkers.erase(it);
        } else {
            ++it;
        }
    }
}

void TUploadManager::Shutdown() {
    FAbort.store(true);
    if (FCloseHandOff && !FWorkers.empty()) FCloseHandOff();
    for (auto& w : FWorkers)
        if (w.Thread.joinable()) w.Thread.join();
    FWorkers.clear();
}
