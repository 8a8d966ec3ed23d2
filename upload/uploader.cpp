#include "upload/uploader.h"

#include <filesystem>
#include <span>

#include "common/file_io.h"
#include "common/text.h"
#include "upload/picture_prep.h"
#include "upload/upload_answer.h"
#include "upload/upload_form.h"

namespace {

int32_t Low32(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v & 0xFFFFFFFFu)); }

bool IsExistingFile(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(PathFromUtf8(path), ec);
}

}  // namespace

TUploader::TUploader(TEventProc EventProc_, TUploadJob Job, TUploadStoreProc Store, TWorkerContext Context)
    : PicFileName(std::move(Job.PicFileName)),
      UploadIndex(Job.UploadIndex),
      EventProc(std::move(EventProc_)),
      UploadParams(std::move(Job.Params)),
      FOnePic(std::move(Job.OnePic)),
      FCookiePuid(Context.Identity && upload::IsPuid(Context.Identity->Puid) ? Context.Identity->Puid : std::string()),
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
        IdHttp = std::make_unique<platform::THttpClient>(FContext.Http);
        Run();
    } catch (...) {
        // Whatever went wrong, the application still gets its WM_UPLOADDONE.
        Failed("the upload stopped on an internal error");
    }
    if (!IdHttp) {
        try {
            IdHttp = std::make_unique<platform::THttpClient>(FContext.Http);
        } catch (...) {
        }
    }
    if (!FStored && FContext.Fail)
        Deliver([&] { FContext.Fail(UploadIndex, FFailure.empty() ? "the upload did not finish" : FFailure); });
    Event(WM_UPLOADDONE, UploadIndex, -1);
    IdHttp.reset();
    // The finished worker is reaped only when the next one starts: the
    // picture's bytes (megabytes for a large screen) go now.
    FOnePic.reset();
}

void TUploader::Run() {
    const TUploadParams& P = UploadParams;
    platform::THttpClient& http = *IdHttp;
    http.SetAbortFlag(FContext.Abort);
    http.SetTimeouts(FContext.Timeouts);
    http.SetUserAgent(kUploadUserAgent);
    http.SetProxy({P.Proxy, P.ProxyServer, P.ProxyPort, P.ProxyUserName, P.ProxyPassword});
    const std::vector<std::string> headers = {
        "Accept: text/html, application/xml;q=0.9, application/xhtml+xml, image/png, image/jpeg, image/gif, "
        "image/x-xbitmap, */*;q=0.1",
        "Accept-Language: ru-RU,ru;q=0.9,en;q=0.8",
        "Accept-Charset: iso-8859-1, utf-8, utf-16, *;q=0.1",
    };
    auto withCookie = [&headers](const std::string& puid) {
        std::vector<std::string> lines = headers;
        if (!puid.empty()) lines.push_back("Cookie: puid=" + puid);
        return lines;
    };
    http.SetHeaders(withCookie(FCookiePuid));

    // First request: where to post, and who we are.
    const platform::THttpResult params = http.Get("http://" + P.ServiceDomain + "/uploadparams/");
    if (!params.Ok) return Failed("the service " + P.ServiceDomain + " did not answer: " + params.Error);
    const upload::TParamsAnswer first = upload::ParseParamsAnswer(params.Body);
    upload::TServiceIdentity* identity = FContext.Identity;
    if (!first.Puid.empty() && identity && !Deliver([&] { identity->Puid = first.Puid; })) return;
    if (!first.Usn) return Failed("the service " + P.ServiceDomain + " named no usable upload server");
    if (first.AppVer && identity && !Deliver([&] { identity->ServAppVer = *first.AppVer; })) return;
    // The post belongs to the user the service has just named: a new user's
    // first picture is stored as theirs.
    if (!first.Puid.empty()) http.SetHeaders(withCookie(first.Puid));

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
            if (!FOnePic) return Failed("no picture was prepared");
            const bool png = FOnePic->OnePicIsPng;
            body.AddFile(line.Name, png ? "1.png" : "1.jpeg", png ? "image/png" : "image/jpeg",
                         std::span<const uint8_t>(FOnePic->OnePicStream));
            continue;
        }
        const std::string path = line.Value.substr(upload::kFileMarker.size());
        if (!IsExistingFile(path)) continue;  // vanished (or an address): the form goes without a file
        const upload::TPicKind kind = upload::PicKindByName(path);
        const std::string ext(upload::PicExtName(kind));
        const bool limited = P.MaxSize_H > 0 || P.MaxSize_V > 0;
        if (kind != upload::TPicKind::pkJpeg || !limited) {
            // Sent from disk as it goes out: a large file never sits in memory.
            if (!body.AddFileFromDisk(line.Name, "1." + ext, "image/" + ext, path))
                return Failed("cannot read " + path);
            continue;
        }
        // A JPEG that may have to be reduced is decoded anyway: read it whole.
        if (!ReadWholeFile(path, fileBytes)) return Failed("cannot read " + path);
        bool delivered = true;
        const auto result = upload::ShrinkJpeg(fileBytes, P.MaxSize_H, P.MaxSize_V, [&] {
            delivered = Event(WM_UPLOADRESIZING, UploadIndex, -1);
        });
        if (result == upload::TShrinkResult::Failed) return Failed(path + " is not a readable JPEG picture");
        if (!delivered) return;
        body.AddFile(line.Name, "1." + ext, "image/" + ext, std::span<const uint8_t>(fileBytes));
    }
    body.Close();

    // Second request, to the upload server named by the service.
    platform::THttpBodySource source;
    source.Size = body.Size();
    source.Read = [&body](char* dest, std::size_t size) {
        const std::size_t n = body.Read(dest, size);
        return n == upload::TMultipartBody::kReadFailed ? platform::THttpBodySource::kReadFailed : n;
    };
    platform::THttpPostProgress progress;
    progress.Start = [&](uint64_t total) { Event(WM_UPLOADPROGRESS, -1, Low32(total)); };
    progress.Sent = [&](uint64_t sent) { Event(WM_UPLOADPROGRESS, UploadIndex, Low32(sent)); };
    progress.SendDone = [&] { Event(WM_UPLOADPROGRESS, -1, -1); };
    progress.ReceiveDone = [&] { Event(WM_UPLOADPROGRESS, -1, -1); };
    const platform::THttpResult answer =
        http.Post("http://" + *first.Usn + "." + P.ServiceDomain + "/uploadpic/", body.ContentType(), source, progress);
    if (FCutOff) return;
    if (!answer.Ok)
        return Failed("the upload server " + *first.Usn + "." + P.ServiceDomain + " did not take the picture: " +
                      answer.Error);

    // Only an answer of web addresses is an uploaded picture; anything else
    // stores nothing, and the upload shows as failed.
    const std::optional<TUploadAddresses> addresses = upload::ParsePicAnswer(answer.Body);
    if (!addresses) return Failed("the upload server's answer holds no links");
    FStored = true;
    if (FStore) Deliver([&] { FStore(UploadIndex, *addresses); });
}

TUploadManager::TUploadManager(upload::TServiceIdentity& Identity, TUiHandOff HandOff,
                               std::function<void()> CloseHandOff)
    : FContext{&Identity, std::move(HandOff), {}, &FAbort, {}, {}}, FCloseHandOff(std::move(CloseHandOff)) {}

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
