#pragma once
// What a post has reported of its progress, shared by the HTTP clients of
// both systems: each new count of bytes sent once, the end of sending once,
// and when the answer's time began (the end of sending).
#include <chrono>
#include <cstdint>

#include "platform/http/http_client.h"

namespace platform {

struct TPostProgressState {
    const THttpPostProgress* Progress = nullptr;
    uint64_t LastSent = 0;
    bool SendDone = false;
    std::chrono::steady_clock::time_point AnswerClock = std::chrono::steady_clock::now();

    void NoteSent(uint64_t sent) {
        if (sent == LastSent) return;
        LastSent = sent;
        if (Progress && Progress->Sent) Progress->Sent(sent);
    }
    void FinishSending() {
        if (SendDone) return;
        SendDone = true;
        AnswerClock = std::chrono::steady_clock::now();
        if (Progress && Progress->SendDone) Progress->SendDone();
    }
};

}  // namespace platform
