#include "host/host_server.h"

#include <cstdio>
#include <mutex>
#include <system_error>

#include "common/text.h"
#include "host/byte_range.h"
#include "host/fetch.h"
#include "host/http_server.h"
#include "host/identifiers.h"
#include "host/multipart.h"
#include "host/origin_check.h"
#include "host/pages.h"
#include "host/picture_prep.h"
#include "host/picture_store.h"
#include "host/pixel_budget.h"
#include "host/upload_form.h"

namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";
// Pages: no scripts, no frames, nothing loaded but pictures; answers that
// are not pages (pictures, texts) may not even be shown as documents.
constexpr const char* kPagePolicy =
    "default-src 'none'; img-src 'self' http: https:; style-src 'unsafe-inline'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";
constexpr const char* kFilePolicy = "default-src 'none'; sandbox; frame-ancestors 'none'";

bool IsHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':' ||
           c == '[' || c == ']';
}

THttpResponse Text(int status, const std::string& text) {
    THttpResponse res;
    res.Status = status;
    res.Body = text + "\n";
    res.Set("Content-Type", kTextType);
    res.Set("Content-Security-Policy", kFilePolicy);
    return res;
}

THttpResponse Html(int status, std::string html) {
    THttpResponse res;
    res.Status = status;
    res.Body = std::move(html);
    res.Set("Content-Type", kHtmlType);
    res.Set("Content-Security-Policy", kPagePolicy);
    res.Set("Referrer-Policy", "no-referrer");
    return res;
}

THttpResponse NotFound(const std::string& text) { return Html(404, ErrorPageHtml(404, text)); }

// "<id>.<ext>" of a picture address.
bool SplitFileName(const std::string& name, std::string& id, std::string& ext) {
    auto dot = name.find('.');
    if (dot == std::string::npos) return false;
    id = name.substr(0, dot);
    ext = name.substr(dot + 1);
    return IsPictureId(id);
}

// The rest of the path after prefix, without one trailing slash; false when
// the path does not start with prefix or the rest has another slash.
bool PathTail(const std::string& path, std::string_view prefix, std::string& tail) {
    if (!StartsWith(path, prefix)) return false;
    tail = path.substr(prefix.size());
    if (!tail.empty() && tail.back() == '/') tail.pop_back();
    return tail.find('/') == std::string::npos;
}

}  // namespace

std::string PuidFromCookie(std::string_view cookieHeader) {
    std::string_view rest = cookieHeader;
    while (!rest.empty()) {
        auto semicolon = rest.find(';');
        std::string pair = TrimBlanks(rest.substr(0, semicolon));
        rest = semicolon == std::string_view::npos ? std::string_view() : rest.substr(semicolon + 1);
        auto eq = pair.find('=');
        if (eq == std::string::npos || TrimBlanks(pair.substr(0, eq)) != "puid") continue;
        std::string value = TrimBlanks(pair.substr(eq + 1));
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        return IsPuid(value) ? value : std::string();
    }
    return {};
}

std::string DomainFromHostHeader(std::string_view host, std::string_view usn) {
    if (host.empty() || host.size() > 255) return {};
    for (char c : host)
        if (!IsHostChar(c)) return {};
    std::string domain = LowerAscii(host);
    std::string prefix = LowerAscii(usn) + ".";
    if (!usn.empty() && StartsWith(domain, prefix) && domain.size() > prefix.size() &&
        domain[prefix.size()] != ':')
        domain.erase(0, prefix.size());
    return domain;
}

struct THostServer::TImpl {
    THostOptions Options;
    TPictureStore Store;
    TPixelBudget Budget;
    std::mutex LogMutex;
    int Port = -1;
    THttpServer Server;

    explicit TImpl(THostOptions options)
        : Options(std::move(options)),
          Store(Options.DataDir),
          Budget(static_cast<uint64_t>(Options.MaxMegapixels) * 1000 * 1000),
          Server(Limits(Options), Handlers()) {}

    static THttpLimits Limits(const THostOptions& o) {
        THttpLimits limits;
        limits.MaxBodyBytes = o.MaxBody;
        limits.RequestTimeout = std::chrono::seconds(o.RequestTimeout);
        limits.IdleTimeout = std::min(limits.IdleTimeout, limits.RequestTimeout);
        limits.MaxConnectionsPerAddress = o.MaxConnectionsPerAddress;
        return limits;
    }

    THttpHandlers Handlers() {
        THttpHandlers handlers;
        handlers.Early = [this](const THttpRequest& req) { return Early(req); };
        handlers.Handle = [this](const THttpRequest& req) { return Route(req); };
        // Uploads decode pictures and fetch addresses; everything else is
        // answered from memory or streamed from a file.
        handlers.IsSlow = [](const THttpRequest& req) { return req.Method == "POST"; };
        if (!Options.Quiet)
            handlers.Log = [this](const THttpRequest& req, const THttpResponse& res) {
                Log(req.Method + " " + req.Path + " " + std::to_string(res.Status) + " " +
                    std::to_string(res.File.empty() ? res.Body.size() : res.FileLength));
            };
        return handlers;
    }

    void Log(const std::string& line) {
        if (Options.Quiet) return;
        std::lock_guard lock(LogMutex);
        std::fprintf(stderr, "%s\n", line.c_str());
    }

    std::string BaseAddress(const THttpRequest& req) const {
        if (!Options.Domain.empty()) return "http://" + Options.Domain;
        std::string domain = DomainFromHostHeader(req.Header("host"), Options.Usn);
        if (domain.empty()) {
            std::string host = (Options.Bind == "0.0.0.0" || Options.Bind == "::") ? "localhost" : Options.Bind;
            if (host.find(':') != std::string::npos) host = "[" + host + "]";
            domain = host + ":" + std::to_string(Port);
        }
        return "http://" + domain;
    }

    static std::string RequestPuid(const THttpRequest& req) {
        for (const std::string& cookie : req.HeaderValues("cookie")) {
            std::string puid = PuidFromCookie(cookie);
            if (!puid.empty()) return puid;
        }
        return {};
    }

    std::optional<THttpResponse> Early(const THttpRequest& req) {
        if (req.Method == "GET" || req.Method == "OPTIONS") return std::nullopt;
        if (IsCrossSiteWrite(req.Header("origin"), req.Header("sec-fetch-site"), req.Header("host")))
            return Text(403, "writes from other sites are refused");
        if (req.Method != "POST" || (req.Path != "/uploadpic/" && req.Path != "/uploadpic"))
            return NotFound("Не найдено");
        return std::nullopt;
    }

    THttpResponse UploadParams(const THttpRequest& req) {
        std::string puid = RequestPuid(req);
        if (puid.empty()) puid = NewPuid();
        std::string body = "puid=" + puid + "\r\n";
        if (!Options.NoUsn) body += "usn=" + Options.Usn + "\r\n";
        body += "appver=" + Options.AppVer + "\r\n";
        THttpResponse res;
        res.Body = body;
        res.Set("Content-Type", kTextType);
        res.Set("Set-Cookie", "puid=" + puid + "; Path=/; Max-Age=315360000; HttpOnly; SameSite=Lax");
        res.Set("Cache-Control", "no-store");
        return res;
    }

    THttpResponse UploadPic(const THttpRequest& req) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(Options.RequestTimeout);
        std::vector<TFormPart> parts;
        std::string error;
        if (!ParseMultipartForm(req.Header("content-type"), req.Body, parts, error)) return Text(400, error);
        TUploadForm form;
        if (!ReadUploadForm(parts, form, error)) return Text(400, error);

        std::string fetched;
        if (form.ByAddress) {
            TFetchLimits limits;
            limits.MaxBytes = Options.MaxFetch;
            limits.TimeoutMs = Options.FetchTimeout * 1000;
            limits.AllowPrivate = Options.AllowPrivateFetch;
            TFetchResult fetch = FetchPicture(form.Address, limits);
            if (!fetch.Ok) {
                Log("fetch of " + form.Address + " failed: " + fetch.Reason);
                return Text(502, kFetchFailedText);
            }
            fetched = std::move(fetch.Body);
        }
        const std::string& bytes = form.ByAddress ? fetched : form.FileData;
        TPreparedPicture picture;
        TPrepareResult prepared = PreparePicture(bytes, form, Budget, deadline, picture);
        if (!prepared.Ok) {
            // A fetched address that gave no usable picture fails like any
            // other fetch: what was there is not told.
            if (form.ByAddress) {
                Log("fetch of " + form.Address + " gave no picture: " + prepared.Error);
                return Text(prepared.Status == 503 ? 503 : 502, prepared.Status == 503 ? prepared.Error : kFetchFailedText);
            }
            return Text(prepared.Status, prepared.Error);
        }

        TPictureRecord record;
        record.Owner = RequestPuid(req);
        record.Name = form.ByAddress ? form.Address : form.FileName;
        record.Ext = picture.Ext;
        record.Width = picture.Width;
        record.Height = picture.Height;
        record.PreviewExt = picture.PreviewData.empty() ? std::string() : picture.PreviewExt;
        record.PreviewWidth = picture.PreviewData.empty() ? picture.Width : picture.PreviewWidth;
        record.PreviewHeight = picture.PreviewData.empty() ? picture.Height : picture.PreviewHeight;
        if (form.Caption == TThumbCaption::Size)
            record.Caption = std::to_string(picture.Width) + "x" + std::to_string(picture.Height);
        else if (form.Caption == TThumbCaption::Text)
            record.Caption = form.ThumbText;
        record = Store.Add(std::move(record), picture.Data, picture.PreviewData);

        TPictureLinks links = MakePictureLinks(BaseAddress(req), record);
        std::string body = links.Url + "\r\n" + links.PageUrl + "\r\n" + links.PreviewUrl + "\r\n";
        if (!Options.ShortAnswer) body += links.ShortUrl + "\r\n";
        THttpResponse res;
        res.Body = body;
        res.Set("Content-Type", kTextType);
        res.Set("Cache-Control", "no-store");
        return res;
    }

    THttpResponse ServeFile(const THttpRequest& req, const std::string& name, bool preview) {
        std::string id, ext;
        std::optional<TPictureRecord> record;
        if (SplitFileName(name, id, ext)) record = Store.Find(id);
        std::string storedExt = record ? (preview && !record->PreviewExt.empty() ? record->PreviewExt : record->Ext) : "";
        if (!record || ext != storedExt) return NotFound("Нет такого изображения.");
        std::filesystem::path path = Store.FilePath(*record, preview);
        std::error_code ec;
        uint64_t size = std::filesystem::file_size(path, ec);
        if (ec) return NotFound("Файл изображения пропал.");
        THttpResponse res;
        res.Set("Content-Type", ContentTypeForExt(storedExt));
        res.Set("Content-Security-Policy", kFilePolicy);
        res.Set("Cache-Control", "public, max-age=86400");
        res.Set("Accept-Ranges", "bytes");
        TByteRange range = ChooseRange(req.Header("range"), size);
        if (range.Kind == TRangeKind::Unsatisfiable) {
            res.Status = 416;
            res.Set("Content-Range", "bytes */" + std::to_string(size));
            return res;
        }
        if (range.Kind == TRangeKind::Part) {
            res.Status = 206;
            res.Set("Content-Range", "bytes " + std::to_string(range.Offset) + "-" +
                                         std::to_string(range.Offset + range.Length - 1) + "/" + std::to_string(size));
        }
        res.File = path;
        res.FileOffset = range.Offset;
        res.FileLength = range.Length;
        return res;
    }

    std::optional<TPictureRecord> FindById(const std::string& id) {
        return IsPictureId(id) ? Store.Find(id) : std::nullopt;
    }

    THttpResponse Route(const THttpRequest& req) {
        THttpResponse res = Answer(req);
        if (res.Get("Content-Security-Policy").empty()) res.Set("Content-Security-Policy", kFilePolicy);
        return res;
    }

    THttpResponse Answer(const THttpRequest& req) {
        const std::string& path = req.Path;
        std::string tail;
        if (req.Method == "POST") return UploadPic(req);  // the only write Early lets through
        if (req.Method != "GET") return NotFound("Не найдено");
        if (path == "/uploadparams/" || path == "/uploadparams") return UploadParams(req);
        if (PathTail(path, "/i/", tail) && !tail.empty()) return ServeFile(req, tail, false);
        if (PathTail(path, "/t/", tail) && !tail.empty()) return ServeFile(req, tail, true);
        if (PathTail(path, "/p/", tail) && !tail.empty()) {
            auto record = FindById(tail);
            if (!record) return NotFound("Нет такого изображения.");
            return Html(200, PicturePageHtml(BaseAddress(req), *record));
        }
        if (PathTail(path, "/s/", tail) && !tail.empty()) {
            auto record = FindById(tail);
            if (!record) return NotFound("Нет такого изображения.");
            THttpResponse res = Text(302, "");
            res.Set("Location", MakePictureLinks(BaseAddress(req), *record).PageUrl);
            return res;
        }
        if (path == "/my" || path == "/my/") return Html(200, MyPicturesNoUserHtml(RequestPuid(req)));
        if (PathTail(path, "/my/", tail)) {
            if (!IsPuid(tail)) return NotFound("Нет такого пользователя.");
            return Html(200, MyPicturesPageHtml(BaseAddress(req), tail, Store.ListByOwner(tail)));
        }
        if (path == "/screenshot" || path == "/screenshot/") return Html(200, AboutPageHtml(Options.AppVer));
        if (path == "/") return Html(200, HomePageHtml());
        return NotFound("Не найдено");
    }
};

THostServer::THostServer(THostOptions options) : Impl_(std::make_unique<TImpl>(std::move(options))) {}

THostServer::~THostServer() { Stop(); }

int THostServer::Bind() {
    Impl_->Port = Impl_->Server.Bind(Impl_->Options.Bind, Impl_->Options.Port);
    return Impl_->Port;
}

bool THostServer::Run() { return Impl_->Server.Run(); }

void THostServer::Stop() { Impl_->Server.Stop(); }
