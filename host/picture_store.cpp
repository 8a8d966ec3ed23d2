#include "host/picture_store.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "common/file_io.h"

#include "common/text.h"
#include "host/identifiers.h"

namespace fs = std::filesystem;

namespace {

bool IsStoredExt(std::string_view ext) { return ext == "png" || ext == "jpeg" || ext == "gif"; }

// Index values are single lines.
std::string OneLine(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c == '\r' || c == '\n') c = ' ';
    return out;
}

template <typename T>
bool ReadNumber(const std::string& text, T& value) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

constexpr fs::perms kFolderMode = fs::perms::owner_all;
constexpr fs::perms kFileMode = fs::perms::owner_read | fs::perms::owner_write;

void WriteWhole(const fs::path& path, std::string_view bytes) {
    // A crash leaves the old file or the complete new one, never a torn one;
    // a new file is private from the start.
    const TFileWrite written = ReplaceFileAtomically(Utf8FromPath(path), bytes, kPrivateFileMode);
    if (!written.Ok()) throw std::runtime_error("cannot write " + Utf8FromPath(path) + ": " + std::strerror(written.Error));
}

std::optional<std::string> ReadWhole(const fs::path& path) {
    TFileRead file = ReadWholeFile(Utf8FromPath(path));
    if (!file.Exists || !file.Ok) return std::nullopt;
    return std::move(file.Content);
}

}  // namespace

std::string ContentTypeForExt(std::string_view ext) {
    if (ext == "png") return "image/png";
    if (ext == "jpeg") return "image/jpeg";
    if (ext == "gif") return "image/gif";
    return {};
}

std::string FormatPictureRecord(const TPictureRecord& r) {
    std::string out;
    auto line = [&](const char* key, const std::string& value) {
        out += key;
        out += '=';
        out += OneLine(value);
        out += '\n';
    };
    line("id", r.Id);
    line("owner", r.Owner);
    line("time_us", std::to_string(r.TimeUs));
    line("name", r.Name);
    line("ext", r.Ext);
    line("width", std::to_string(r.Width));
    line("height", std::to_string(r.Height));
    line("preview_ext", r.PreviewExt);
    line("preview_width", std::to_string(r.PreviewWidth));
    line("preview_height", std::to_string(r.PreviewHeight));
    line("caption", r.Caption);
    return out;
}

std::optional<TPictureRecord> ParsePictureRecord(std::string_view text) {
    std::map<std::string, std::string> values;
    for (const std::string& l : SplitLines(text)) {
        auto eq = l.find('=');
        if (eq == std::string::npos) continue;
        values.emplace(l.substr(0, eq), l.substr(eq + 1));
    }
    TPictureRecord r;
    r.Id = values["id"];
    r.Owner = values["owner"];
    r.Name = values["name"];
    r.Ext = values["ext"];
    r.PreviewExt = values["preview_ext"];
    r.Caption = values["caption"];
    if (!IsPictureId(r.Id) || !IsStoredExt(r.Ext)) return std::nullopt;
    if (!r.PreviewExt.empty() && !IsStoredExt(r.PreviewExt)) return std::nullopt;
    if (!r.Owner.empty() && !IsPuid(r.Owner)) return std::nullopt;
    if (!ReadNumber(values["time_us"], r.TimeUs)) return std::nullopt;
    // Sizes are informative; a missing one reads as 0.
    ReadNumber(values["width"], r.Width);
    ReadNumber(values["height"], r.Height);
    ReadNumber(values["preview_width"], r.PreviewWidth);
    ReadNumber(values["preview_height"], r.PreviewHeight);
    return r;
}

TPictureStore::TPictureStore(fs::path dir) : Dir_(std::move(dir)) {
    std::error_code ec;
    fs::create_directories(Dir_ / "pictures", ec);
    if (ec) throw std::runtime_error("cannot create " + Utf8FromPath(Dir_ / "pictures") + ": " + ec.message());
    fs::create_directories(Dir_ / "index", ec);
    if (ec) throw std::runtime_error("cannot create " + Utf8FromPath(Dir_ / "index") + ": " + ec.message());
    // Folders and files made by earlier versions may be open to others.
    for (const fs::path& folder : {Dir_, Dir_ / "pictures", Dir_ / "index"}) {
        fs::permissions(folder, kFolderMode, fs::perm_options::replace, ec);
        if (ec) throw std::runtime_error("cannot restrict " + Utf8FromPath(folder) + ": " + ec.message());
    }
    for (const fs::path& folder : {Dir_ / "pictures", Dir_ / "index"})
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
            if (entry.is_regular_file(ec)) fs::permissions(entry.path(), kFileMode, fs::perm_options::replace, ec);
    fs::directory_iterator it(Dir_ / "index", ec);
    if (ec) throw std::runtime_error("cannot read " + Utf8FromPath(Dir_ / "index") + ": " + ec.message());
    for (const fs::directory_entry& entry : it) {
        if (entry.path().extension() != ".txt") continue;
        auto text = ReadWhole(entry.path());
        if (!text) continue;
        auto record = ParsePictureRecord(*text);
        // An entry must be named after its own identifier and its picture
        // must still be there; anything else is left over from a crash or
        // edited by hand, and is skipped rather than served.
        if (!record || entry.path().stem() != record->Id) continue;
        if (!fs::exists(FilePath(*record, false), ec)) continue;
        LastTimeUs_ = std::max(LastTimeUs_, record->TimeUs);
        Records_.emplace(record->Id, std::move(*record));
    }
}

fs::path TPictureStore::FilePath(const TPictureRecord& record, bool preview) const {
    if (preview && !record.PreviewExt.empty())
        return Dir_ / "pictures" / (record.Id + ".preview." + record.PreviewExt);
    return Dir_ / "pictures" / (record.Id + "." + record.Ext);
}

TPictureRecord TPictureStore::Add(TPictureRecord record, std::string_view picture, std::string_view preview) {
    if (!IsStoredExt(record.Ext) || (!record.PreviewExt.empty() && !IsStoredExt(record.PreviewExt)))
        throw std::runtime_error("unknown picture type");
    if (!record.Owner.empty() && !IsPuid(record.Owner)) record.Owner.clear();
    std::lock_guard lock(Mutex_);
    do {
        record.Id = NewPictureId();
    } while (Records_.count(record.Id) != 0);
    int64_t now = std::chrono::duration_cast<std::chrono::microseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    // Strictly increasing, so "newest first" is well defined even for two
    // uploads within one clock tick or after the clock went back.
    record.TimeUs = std::max(now, LastTimeUs_ + 1);
    WriteWhole(FilePath(record, false), picture);
    if (!record.PreviewExt.empty()) WriteWhole(FilePath(record, true), preview);
    WriteWhole(Dir_ / "index" / (record.Id + ".txt"), FormatPictureRecord(record));
    LastTimeUs_ = record.TimeUs;
    Records_.emplace(record.Id, record);
    return record;
}

std::optional<TPictureRecord> TPictureStore::Find(std::string_view id) const {
    std::lock_guard lock(Mutex_);
    auto it = Records_.find(id);
    if (it == Records_.end()) return std::nullopt;
    return it->second;
}

std::vector<TPictureRecord> TPictureStore::ListByOwner(std::string_view owner) const {
    std::vector<TPictureRecord> list;
    {
        std::lock_guard lock(Mutex_);
        for (const auto& [id, record] : Records_)
            if (record.Owner == owner) list.push_back(record);
    }
    std::sort(list.begin(), list.end(),
              [](const TPictureRecord& a, const TPictureRecord& b) { return a.TimeUs > b.TimeUs; });
    return list;
}

std::optional<std::string> TPictureStore::Read(const TPictureRecord& record, bool preview) const {
    return ReadWhole(FilePath(record, preview));
}
