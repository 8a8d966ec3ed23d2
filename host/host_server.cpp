#include "host/host_server.h"

#include <httplib.h>

#include <cstdio>
#include <mutex>

#include "common/text.h"
#include "host/fetch.h"
#include "host/identifiers.h"
#include "host/pages.h"
#include "host/picture_prep.h"
#include "host/picture_store.h"
#include "host/upload_form.h"

namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";
constexpr const char* kHtmlType = "text/html; charset=utf-8";

bool IsHostChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':' ||
           c == '[' || c == ']';
}

void SetText(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", kTextType);
}

void SetHtml(httplib::Response& res, int status, const std::string& html) {
    res.status = status;
    res.set_content(html, kHtmlType);
}

const char* ReasonText(int status) {
    switch (status) {
        case 400: return "Неверный запрос";
        case 404: return "Не найдено";
        case 413: return "Слишком большой запрос";
        case 415: return "Это не изображение";
        default: return "Ошибка сервера";
    }
}

// "<id>.<ext>" of a picture address.
bool SplitFileName(const std::string& name, std::string& id, std::string& ext) {
    auto dot = name.find('.');
    if (dot == std::string::npos) return false;
    id = name.substr(0, dot);
    ext = name.substr(dot + 1);
    return IsPictureId(id);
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
    httplib::Server Server;
    int Port = -1;
    std::mutex LogMutex;

    explicit TImpl(THostOptions options) : Options(std::move(options)), Store(Options.DataDir) { Routes(); }

    std::string BaseAddress(const httplib::Request& req) const {
        if (!Options.Domain.empty()) return "http://" + Options.Domain;
        std::string domain = DomainFromHostHeader(req.get_header_value("Host"), Options.Usn);
        if (domain.empty()) {
            std::string host = (Options.Bind == "0.0.0.0" || Options.Bind == "::") ? "localhost" : Options.Bind;
            if (host.find(':') != std::string::npos) host = "[" + host + "]";
            domain = host + ":" + std::to_string(Port);
        }
        return "http://" + domain;
    }

    static std::string RequestPuid(const httplib::Request& req) {
        for (std::size_t i = 0, n = req.get_header_value_count("Cookie"); i < n; ++i) {
            std::string puid = PuidFromCookie(req.get_header_value("Cookie", i));
            if (!puid.empty()) return puid;
        }
        return {};
    }

    void UploadParams(const httplib::Request& req, httplib::Response& res) {
        std::string puid = RequestPuid(req);
        if (puid.empty()) puid = NewPuid();
        std::string body = "puid=" + puid + "\r\n";
        if (!Options.NoUsn) body += "usn=" + Options.Usn + "\r\n";
        body += "appver=" + Options.AppVer + "\r\n";
        res.set_header("Set-Cookie", "puid=" + puid + "; Path=/; Max-Age=315360000");
        res.set_header("Cache-Control", "no-store");
        res.set_content(body, kTextType);
    }

    void UploadPic(const httplib::Request& req, httplib::Response& res) {
        std::vector<TFormPart> parts;
        for (const auto& [name, item] : req.files)
            parts.push_back(TFormPart{item.name, item.filename, item.content_type, item.content});
        TUploadForm form;
        std::string error;
        if (!ReadUploadForm(parts, form, error)) return SetText(res, 400, error);

        std::string fetched;
        if (form.ByAddress) {
            TFetchResult fetch = FetchHttp(form.Address, Options.MaxFetch, Options.FetchTimeout);
            switch (fetch.Outcome) {
                case TFetchOutcome::Ok: break;
                case TFetchOutcome::BadAddress: return SetText(res, 400, fetch.Error);
                case TFetchOutcome::TooLarge: return SetText(res, 413, fetch.Error);
                case TFetchOutcome::TimedOut: return SetText(res, 504, fetch.Error);
                default: return SetText(res, 502, fetch.Error);
            }
            fetched = std::move(fetch.Body);
        }
        const std::string& bytes = form.ByAddress ? fetched : form.FileData;
        TPreparedPicture picture;
        TPrepareResult prepared = PreparePicture(bytes, form, picture);
        if (!prepared.Ok) return SetText(res, prepared.Status, prepared.Error);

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
        res.set_header("Cache-Control", "no-store");
        res.set_content(body, kTextType);
    }

    void ServeFile(const httplib::Request& req, httplib::Response& res, bool preview) {
        std::string id, ext;
        std::optional<TPictureRecord> record;
        if (SplitFileName(req.matches[1], id, ext)) record = Store.Find(id);
        std::string storedExt = record ? (preview && !record->PreviewExt.empty() ? record->PreviewExt : record->Ext) : "";
        if (!record || ext != storedExt) return SetHtml(res, 404, ErrorPageHtml(404, "Нет такого изображения."));
        std::optional<std::string> bytes = Store.Read(*record, preview);
        if (!bytes) return SetHtml(res, 404, ErrorPageHtml(404, "Файл изображения пропал."));
        res.set_header("Cache-Control", "public, max-age=86400");
        res.set_content(std::move(*bytes), ContentTypeForExt(storedExt).c_str());
    }

    std::optional<TPictureRecord> FindById(const std::string& id) {
        return IsPictureId(id) ? Store.Find(id) : std::nullopt;
    }

    void Routes() {
        using httplib::Request;
        using httplib::Response;
        Server.set_payload_max_length(Options.MaxBody);
        // The library's default also sets SO_REUSEPORT, which would let a
        // second host start on a busy port and silently take half of the
        // connections, each process with its own view of the index.
        Server.set_socket_options([](socket_t sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        Server.Get(R"(/uploadparams/?)", [this](const Request& req, Response& res) { UploadParams(req, res); });
        Server.Post(R"(/uploadpic/?)", [this](const Request& req, Response& res) { UploadPic(req, res); });
        Server.Get(R"(/i/([^/]+))", [this](const Request& req, Response& res) { ServeFile(req, res, false); });
        Server.Get(R"(/t/([^/]+))", [this](const Request& req, Response& res) { ServeFile(req, res, true); });
        Server.Get(R"(/p/([^/]+))", [this](const Request& req, Response& res) {
            auto record = FindById(req.matches[1]);
            if (!record) return SetHtml(res, 404, ErrorPageHtml(404, "Нет такого изображения."));
            SetHtml(res, 200, PicturePageHtml(BaseAddress(req), *record));
        });
        Server.Get(R"(/s/([^/]+))", [this](const Request& req, Response& res) {
            auto record = FindById(req.matches[1]);
            if (!record) return SetHtml(res, 404, ErrorPageHtml(404, "Нет такого изображения."));
            res.set_redirect(MakePictureLinks(BaseAddress(req), *record).PageUrl);
        });
        Server.Get(R"(/my/?)", [](const Request& req, Response& res) {
            SetHtml(res, 200, MyPicturesNoUserHtml(RequestPuid(req)));
        });
        Server.Get(R"(/my/([^/]+)/?)", [this](const Request& req, Response& res) {
            std::string puid = req.matches[1];
            if (!IsPuid(puid)) return SetHtml(res, 404, ErrorPageHtml(404, "Нет такого пользователя."));
            SetHtml(res, 200, MyPicturesPageHtml(BaseAddress(req), puid, Store.ListByOwner(puid)));
        });
        Server.Get(R"(/screenshot/?)", [this](const Request&, Response& res) {
            SetHtml(res, 200, AboutPageHtml(Options.AppVer));
        });
        Server.Get("/", [](const Request&, Response& res) { SetHtml(res, 200, HomePageHtml()); });

        Server.set_error_handler(httplib::Server::HandlerWithResponse([](const Request&, Response& res) {
            if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
            SetHtml(res, res.status, ErrorPageHtml(res.status, ReasonText(res.status)));
            return httplib::Server::HandlerResponse::Handled;
        }));
        Server.set_exception_handler([](const Request&, Response& res, std::exception_ptr error) {
            std::string text = "internal error";
            try {
                if (error) std::rethrow_exception(error);
            } catch (const std::exception& e) {
                text = e.what();
            } catch (...) {
            }
            SetText(res, 500, text);
        });
        if (!Options.Quiet) {
            Server.set_logger([this](const Request& req, const Response& res) {
                std::lock_guard lock(LogMutex);
                std::fprintf(stderr, "%s %s %d %zu\n", req.method.c_str(), req.path.c_str(), res.status,
                             res.body.size());
            });
        }
    }
};

THostServer::THostServer(THostOptions options) : Impl_(std::make_unique<TImpl>(std::move(options))) {}

THostServer::~THostServer() { Stop(); }

int THostServer::Bind() {
    if (Impl_->Options.Port == 0)
        Impl_->Port = Impl_->Server.bind_to_any_port(Impl_->Options.Bind);
    else
        Impl_->Port = Impl_->Server.bind_to_port(Impl_->Options.Bind, Impl_->Options.Port) ? Impl_->Options.Port : -1;
    return Impl_->Port;
}

bool THostServer::Run() { return Impl_->Server.listen_after_bind(); }

void THostServer::Stop() { Impl_->Server.stop(); }
