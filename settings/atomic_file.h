#pragma once
// Whole-file reads and crash-safe whole-file replacement.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

struct TFileRead {
    bool Exists = false;   // false: there is no such file
    bool Ok = false;       // the content was read (or the file does not exist)
    std::string Content;
};

TFileRead ReadWholeFile(const std::string& Path);

// Replaces (or creates) Path with Content so that the file is at every moment
// either the old one or the new one: a temporary file in the same folder is
// written, flushed to disk and renamed over Path. A symbolic link is followed
// and its target replaced. An existing file keeps its mode (and, where
// allowed, its owner); a new one gets NewFileMode. Returns false when any step
// fails; the temporary file is then removed and Path is untouched.
bool ReplaceFileAtomically(const std::string& Path, std::string_view Content, mode_t NewFileMode);
