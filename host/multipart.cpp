#include "host/multipart.h"

#include "common/text.h"

namespace {

// The value of a parameter (name=value or name="value") in a header value
// made of ';'-separated items; quoted values may hold ';'. found tells
// whether the parameter is there; quoted whether its value was quoted.
std::string Parameter(std::string_view header, std::string_view name, bool& found, bool& quoted) {
    found = quoted = false;
    std::size_t at = header.find(';');
    while (at != std::string_view::npos && at < header.size()) {
        ++at;
        while (at < header.size() && (header[at] == ' ' || header[at] == '\t')) ++at;
        std::size_t eq = header.find('=', at);
        if (eq == std::string_view::npos) return {};
        std::string key = LowerAscii(TrimBlanks(header.substr(at, eq - at)));
        std::size_t valueAt = eq + 1;
        std::string value;
        bool isQuoted = valueAt < header.size() && header[valueAt] == '"';
        std::size_t next;
        if (isQuoted) {
            std::size_t close = header.find('"', valueAt + 1);
            if (close == std::string_view::npos) return {};
            value = std::string(header.substr(valueAt + 1, close - valueAt - 1));
            next = header.find(';', close);
        } else {
            next = header.find(';', valueAt);
            value = TrimBlanks(header.substr(valueAt, next == std::string_view::npos ? std::string_view::npos : next - valueAt));
        }
        if (key == name) {
            found = true;
            quoted = isQuoted;
            return value;
        }
        at = next;
    }
    return {};
}

// Reads the headers of one part (up to the blank line) from text at pos.
bool ReadPartHeaders(std::string_view body, std::size_t& pos, TFormPart& part, std::string& error) {
    if (body.substr(pos, 2) == "\r\n") {
        error = "a form part has no Content-Disposition";
        return false;
    }
    std::size_t end = body.find("\r\n\r\n", pos);
    if (end == std::string_view::npos) {
        error = "a form part's headers do not end";
        return false;
    }
    bool hasDisposition = false;
    for (const std::string& line : SplitLines(body.substr(pos, end - pos))) {
        auto colon = line.find(':');
        if (colon == std::string::npos) {
            error = "a form part has a malformed header";
            return false;
        }
        std::string name = LowerAscii(TrimBlanks(std::string_view(line).substr(0, colon)));
        std::string value = TrimBlanks(std::string_view(line).substr(colon + 1));
        if (name == "content-disposition") {
            if (!StartsWith(LowerAscii(value), "form-data")) {
                error = "a form part is not form-data";
                return false;
            }
            bool found = false, quoted = false;
            part.Name = Parameter(value, "name", found, quoted);
            if (!found || !quoted || part.Name.empty()) {
                error = "a form part has no quoted name";
                return false;
            }
            part.FileName = Parameter(value, "filename", found, quoted);
            hasDisposition = true;
        } else if (name == "content-type") {
            part.ContentType = value;
        }
    }
    if (!hasDisposition) {
        error = "a form part has no Content-Disposition";
        return false;
    }
    pos = end + 4;
    return true;
}

}  // namespace

std::string FormBoundary(std::string_view contentType) {
    std::string type = LowerAscii(TrimBlanks(contentType.substr(0, contentType.find(';'))));
    if (type != "multipart/form-data") return {};
    bool found = false, quoted = false;
    std::string boundary = Parameter(contentType, "boundary", found, quoted);
    if (boundary.size() > 200) return {};
    return boundary;
}

bool ParseMultipartForm(std::string_view contentType, std::string_view body, std::vector<TFormPart>& parts,
                        std::string& error) {
    std::string boundary = FormBoundary(contentType);
    if (boundary.empty()) {
        error = "not a multipart/form-data body with a boundary";
        return false;
    }
    const std::string first = "--" + boundary;
    const std::string delimiter = "\r\n--" + boundary;
    std::size_t pos;
    if (StartsWith(body, first)) {
        pos = first.size();
    } else {
        // Anything before the first delimiter is a preamble and is skipped.
        pos = body.find(delimiter);
        if (pos == std::string_view::npos) {
            error = "the form's boundary is not in the body";
            return false;
        }
        pos += delimiter.size();
    }
    std::vector<TFormPart> result;
    while (true) {
        if (body.substr(pos, 2) == "--") break;  // closing delimiter
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) ++pos;
        if (body.substr(pos, 2) != "\r\n") {
            error = "malformed form delimiter";
            return false;
        }
        pos += 2;
        if (result.size() == kMaxFormParts) {
            error = "too many form parts";
            return false;
        }
        TFormPart part;
        if (!ReadPartHeaders(body, pos, part, error)) return false;
        std::size_t end = body.find(delimiter, pos);
        if (end == std::string_view::npos) {
            error = "the form ends inside a part";
            return false;
        }
        part.Data = std::string(body.substr(pos, end - pos));
        result.push_back(std::move(part));
        pos = end + delimiter.size();
    }
    parts = std::move(result);
    return true;
}
