#pragma once
// Runs upload workers the way the application does: a thread standing in for
// the UI thread, the worker's hand-off to it, and a record of what reached
// it (events and stored addresses) in order.
#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/events.h"
#include "tests/support/temp_dir.h"
#include "upload/uploader.h"

namespace uploadtest {

class FakeUiThread {
public:
    FakeUiThread();
    ~FakeUiThread();
    bool RunAndWait(const std::function<void()>& fn);
    void Close();
    std::thread::id Id() const { return FThread.get_id(); }

private:
    struct Job {
        const std::function<void()>* Fn;
        bool Running = false;
        bool Done = false;
    };
    std::mutex FMutex;
    std::condition_variable FChanged;
    std::deque<Job*> FQueue;
    bool FClosed = false;
    bool FStop = false;
    std::thread FThread;
};

struct SeenEvent {
    uint32_t Msg;
    int32_t wParam;
    int32_t lParam;
    bool operator==(const SeenEvent&) const = default;
};

struct Outcome {
    std::vector<SeenEvent> Events;
    std::vector<std::string> Trace;  // "event:<msg>", "store", "puid:<v>"... in arrival order
    bool Stored = false;
    int32_t StoredIndex = -1;
    TUploadAddresses Addresses;
    bool AllOnUiThread = true;
    bool SenderIsHttpClient = true;
    bool Finished = false;  // the worker ended within the time limit
    std::string Failure;    // why it brought no addresses, as the worker told
};

// Starts one worker on Job and waits (up to limit) until it has ended.
// Identity stands for the application's service identity: the worker reads
// its Puid and updates it on the stand-in UI thread.
Outcome RunUpload(TUploadJob Job, upload::TServiceIdentity& Identity, platform::THttpTimeouts Timeouts = {2000, 1, 2},
                  std::chrono::milliseconds Limit = std::chrono::seconds(30));

// A list entry's job: its file path or address at position Index.
TUploadJob ListJob(const std::string& PicFileName, int32_t Index, const TUploadParams& Params);
// The single picture's job with these bytes.
TUploadJob OnePicJob(std::vector<uint8_t> Bytes, bool IsPng, const TUploadParams& Params);

using testsupport::WriteBytes;

// Whether two pixels have the same alpha and colour channels within tol.
inline bool Near(uint32_t a, uint32_t b, int tol) {
    for (int s = 0; s < 24; s += 8)
        if (std::abs(int((a >> s) & 0xFF) - int((b >> s) & 0xFF)) > tol) return false;
    return (a >> 24) == (b >> 24);
}

}  // namespace uploadtest
