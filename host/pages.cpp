#include "host/pages.h"

#include <ctime>

#include "common/local_time.h"

namespace {

std::string Page(const std::string& title, const std::string& body) {
    return "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
           "<title>" + HtmlEscape(title) + "</title>"
           "<style>body{font-family:sans-serif;margin:2em;max-width:60em}"
           "img{max-width:100%}input{width:100%}"
           ".pics{display:flex;flex-wrap:wrap;gap:1em;list-style:none;padding:0}"
           ".pics li{border:1px solid #ccc;padding:.5em}</style></head><body>\n" +
           body + "\n<p><small><a href=\"/\">vornika-host</a></small></p></body></html>\n";
}

std::string FormatTime(int64_t timeUs) {
    const std::tm parts = LocalTime(static_cast<std::time_t>(timeUs / 1000000));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
    return text;
}

std::string LinkField(const std::string& label, const std::string& value) {
    return "<p>" + HtmlEscape(label) + "<br><input readonly value=\"" + HtmlEscape(value) + "\"></p>\n";
}

}  // namespace

TPictureLinks MakePictureLinks(const std::string& base, const TPictureRecord& record) {
    TPictureLinks links;
    links.Url = base + "/i/" + record.Id + "." + record.Ext;
    links.PageUrl = base + "/p/" + record.Id;
    links.PreviewUrl = base + "/t/" + record.Id + "." + (record.PreviewExt.empty() ? record.Ext : record.PreviewExt);
    links.ShortUrl = base + "/s/" + record.Id;
    return links;
}

std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

std::string PicturePageHtml(const std::string& base, const TPictureRecord& record) {
    TPictureLinks links = MakePictureLinks(base, record);
    std::string body = "<h1>Изображение " + HtmlEscape(record.Id) + "</h1>\n";
    body += "<p><a href=\"" + HtmlEscape(links.Url) + "\"><img src=\"" + HtmlEscape(links.Url) + "\" alt=\"" +
            HtmlEscape(record.Name) + "\"></a></p>\n";
    body += "<p>" + std::to_string(record.Width) + "&times;" + std::to_string(record.Height) + ", " +
            HtmlEscape(record.Ext) + ", " + FormatTime(record.TimeUs);
    if (!record.Name.empty()) body += ", " + HtmlEscape(record.Name);
    body += "</p>\n";
    if (!record.Caption.empty()) body += "<p>Подпись превью: " + HtmlEscape(record.Caption) + "</p>\n";
    body += LinkField("Ссылка на изображение", links.Url);
    body += LinkField("Превью", links.PreviewUrl);
    body += LinkField("BBCode", "[URL=" + links.PageUrl + "][IMG]" + links.PreviewUrl + "[/IMG][/URL]");
    body += LinkField("Короткая ссылка", links.ShortUrl);
    return Page("Изображение " + record.Id, body);
}

std::string MyPicturesPageHtml(const std::string& base, const std::string& puid,
                               const std::vector<TPictureRecord>& records) {
    std::string body = "<h1>Загруженные изображения</h1>\n<p>Пользователь " + HtmlEscape(puid) + "</p>\n";
    if (records.empty()) {
        body += "<p>Изображений пока нет.</p>\n";
    } else {
        body += "<ul class=\"pics\">\n";
        for (const TPictureRecord& record : records) {
            TPictureLinks links = MakePictureLinks(base, record);
            body += "<li id=\"pic-" + HtmlEscape(record.Id) + "\"><a href=\"" + HtmlEscape(links.PageUrl) +
                    "\"><img src=\"" + HtmlEscape(links.PreviewUrl) + "\" alt=\"" + HtmlEscape(record.Id) +
                    "\"></a><br>" + FormatTime(record.TimeUs) + "</li>\n";
        }
        body += "</ul>\n";
    }
    return Page("Загруженные изображения", body);
}

std::string MyPicturesNoUserHtml(const std::string& knownPuid) {
    std::string body =
        "<h1>Загруженные изображения</h1>\n"
        "<p>Здесь появятся изображения, загруженные из Vornika. Загрузите снимок экрана "
        "или картинку, и программа откроет страницу со своими изображениями.</p>\n";
    if (!knownPuid.empty())
        body += "<p><a href=\"/my/" + HtmlEscape(knownPuid) + "\">Мои изображения</a></p>\n";
    return Page("Загруженные изображения", body);
}

std::string AboutPageHtml(const std::string& appVer) {
    std::string body =
        "<h1>Vornika</h1>\n"
        "<p>Vornika делает снимки экрана и загружает изображения на хостинг. "
        "Print Screen снимает весь экран, Alt+Print Screen активное окно, Ctrl+Print Screen "
        "открывает выбор области с лупой.</p>\n"
        "<p>Снимок можно сохранить в PNG или JPEG или загрузить; ссылка на изображение, "
        "BBCode картинки или превью копируется в буфер обмена.</p>\n"
        "<p>Актуальная версия программы: " + HtmlEscape(appVer) + "</p>\n"
        "<p>Этот сервер — локальный хостинг изображений для Vornika (vornika-host).</p>\n";
    return Page("О программе Vornika", body);
}

std::string HomePageHtml() {
    std::string body =
        "<h1>vornika-host</h1>\n"
        "<p>Локальный хостинг изображений для Vornika.</p>\n"
        "<ul><li><a href=\"/my/\">Загруженные изображения</a></li>"
        "<li><a href=\"/screenshot\">О программе</a></li></ul>\n";
    return Page("vornika-host", body);
}

std::string ErrorPageHtml(int status, const std::string& text) {
    return Page("Ошибка " + std::to_string(status), "<h1>Ошибка " + std::to_string(status) + "</h1>\n<p>" +
                                                     HtmlEscape(text) + "</p>\n");
}
