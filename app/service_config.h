#pragma once
// The hosting service the program talks to: INI section [Service]. Not in the
// settings dialog; a user points the program at another service by editing
// the INI file.
#include <cstdint>
#include <string>

#include "app/links.h"

class TSettings;

inline constexpr int32_t kDefaultAnswerTimeoutSeconds = 120;

struct ServiceConfig {
    std::string Domain;  // host[:port]; the upload server is "<usn>." + Domain
    TShareHosts ShareHosts;
    // Seconds the service has to send its whole answer once a request is out
    // ("AnswerTimeout"; 0 or less means the default).
    int32_t AnswerTimeoutSeconds = kDefaultAnswerTimeoutSeconds;
    std::string BaseAddress() const { return "http://" + Domain; }
};

inline constexpr const char* kDefaultServiceDomain = "localhost:8642";

ServiceConfig ReadServiceConfig(TSettings& Settings);
