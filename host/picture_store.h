#pragma once
// Pictures kept by the host, with a small text index so that pages survive a
// restart. Layout of the data folder:
//   pictures/<id>.<ext>          the picture as served
//   pictures/<id>.preview.<ext>  its preview (absent: the picture is its own preview)
//   index/<id>.txt               one "key=value" line per field of the record
// File names are built only from identifiers and extensions the host itself
// made, never from anything a client sent. Folders are the owner's alone
// (0700), files too (0600): the index names every picture's owner.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TPictureRecord {
    std::string Id;
    std::string Owner;        // puid of the uploader, may be empty
    int64_t TimeUs = 0;       // microseconds since the epoch, unique within a store
    std::string Name;         // file name or address the picture came from (display only)
    std::string Ext;          // "png", "jpeg" or "gif"
    int Width = 0, Height = 0;
    std::string PreviewExt;   // empty: the picture itself serves as preview
    int PreviewWidth = 0, PreviewHeight = 0;
    std::string Caption;      // preview caption shown on the picture page
};

// Text form of a record for the index, and back. Parse fails on a record
// whose identifier or extensions the host would not have made.
std::string FormatPictureRecord(const TPictureRecord& record);
std::optional<TPictureRecord> ParsePictureRecord(std::string_view text);

// "png" -> "image/png" and so on; empty for an extension the host never stores.
std::string ContentTypeForExt(std::string_view ext);

class TPictureStore {
public:
    // Creates the folders when missing and loads the index. Throws
    // std::runtime_error when the folder cannot be created or read.
    explicit TPictureStore(std::filesystem::path dir);

    // Stores the files, then the index entry (so an entry never points at a
    // missing file). Gives the record with its new Id and TimeUs. Throws
    // std::runtime_error when a file cannot be written.
    TPictureRecord Add(TPictureRecord record, std::string_view picture, std::string_view preview);

    std::optional<TPictureRecord> Find(std::string_view id) const;

    // The owner's pictures, newest first.
    std::vector<TPictureRecord> ListByOwner(std::string_view owner) const;

    // Bytes of the picture (or of its preview, which falls back to the
    // picture). Nothing when the file is gone.
    std::optional<std::string> Read(const TPictureRecord& record, bool preview) const;

    // Where the picture (or its preview, falling back to the picture) lies.
    std::filesystem::path FilePath(const TPictureRecord& record, bool preview) const;

    const std::filesystem::path& Dir() const { return Dir_; }

private:

    std::filesystem::path Dir_;
    mutable std::mutex Mutex_;
    std::map<std::string, TPictureRecord, std::less<>> Records_;
    int64_t LastTimeUs_ = 0;
};
