#pragma once
// Command line of vornika-host.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/version.h"

struct THostOptions {
    int Port = 8642;                  // 0 picks a free port
    std::string Bind = "127.0.0.1";   // listen address
    std::filesystem::path DataDir;    // pictures and index
    std::string Domain;               // empty: taken from each request's Host header
    std::string Usn = "up1";          // upload server label handed out by /uploadparams/
    std::string AppVer = kAppVersion; // newest program version announced
    std::size_t MaxBody = 32u << 20;  // largest request body, bytes
    std::size_t MaxFetch = 32u << 20; // largest picture fetched from an address, bytes
    int FetchTimeout = 20;            // seconds for fetching a picture address, all of it
    bool AllowPrivateFetch = false;   // also fetch from loopback, private and link-local addresses
    int RequestTimeout = 30;          // seconds for a request to arrive, headers and body
    int MaxConnectionsPerAddress = 16;
    int MaxMegapixels = 80;           // pixels all decodes in flight may hold together
    bool ShortAnswer = false;         // /uploadpic/ answers three lines (no short address)
    bool NoUsn = false;               // /uploadparams/ leaves out the usn line
    bool Quiet = false;               // no request log on stderr
};

enum class THostCommand { Run, Help, Error };

// Parses the arguments after the program name. On Error, message says what
// was wrong; on Help, message is the usage text.
THostCommand ParseHostOptions(const std::vector<std::string>& args, THostOptions& options,
                              std::string& message);

// $XDG_DATA_HOME/vornika-host, or ~/.local/share/vornika-host when unset.
std::filesystem::path DefaultHostDataDir();

std::string HostUsage();

// "123", "64k", "32M", "1G" (binary multiples). False for anything else,
// zero, or a value that does not fit.
bool ParseByteSize(const std::string& text, std::size_t& bytes);
