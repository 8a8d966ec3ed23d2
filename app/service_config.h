#pragma once
// The hosting service the program talks to: INI section [Service]. Not in the
// settings dialog; a user points the program at another service by editing
// the INI file.
#include <string>

#include "app/links.h"

class TSettings;

struct ServiceConfig {
    std::string Domain;  // host[:port]; the upload server is "<usn>." + Domain
    TShareHosts ShareHosts;
    std::string BaseAddress() const { return "http://" + Domain; }
};

inline constexpr const char* kDefaultServiceDomain = "localhost:8642";

ServiceConfig ReadServiceConfig(TSettings& Settings);
