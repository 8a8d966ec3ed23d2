// libcurl is in the process only while uploads run: the last worker to end
// unloads it with what it brought in, and the next upload loads it again.
// A request given up on the way keeps it loaded for good.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "raw_http_server.h"
#include "upload_harness.h"

using namespace uploadtest;

namespace {

bool CurlMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("/libcurl") != std::string::npos) return true;
    return false;
}

class CurlLibrary : public ::testing::Test {
protected:
    Outcome Upload(platform::THttpTimeouts Timeouts = {2000, 1, 2}) {
        RawHttpServer server([this](const RecordedRequest& r) {
            if (r.Method == "GET") return paramsReply;
            return Reply{200, "http://i.example/a.png\r\nhttp://example/p/a\r\nhttp://i.example/a_t.png"};
        });
        TUploadParams params;
        params.ServiceDomain = "localhost:" + std::to_string(server.Port());
        return RunUpload(OnePicJob({0x89, 'P', 'N', 'G'}, true, params), identity, Timeouts, std::chrono::seconds(20));
    }
    Reply paramsReply{200, "usn=up1"};
    upload::TServiceIdentity identity;
};

}  // namespace

TEST_F(CurlLibrary, LoadedOnlyWhileUploadsRun) {
    ASSERT_FALSE(CurlMapped());
    for (int round = 0; round < 2; ++round) {
        const Outcome o = Upload();
        ASSERT_TRUE(o.Finished) << round;
        EXPECT_TRUE(o.Stored) << round << ": " << o.Failure;
        EXPECT_FALSE(CurlMapped()) << round;
    }
}

TEST_F(CurlLibrary, StaysAfterARequestGivenUp) {
    paramsReply = {200, "", true};  // the service never answers: the stall limit ends the request
    const Outcome given = Upload({2000, 1, 1, 1500});
    ASSERT_TRUE(given.Finished);
    EXPECT_FALSE(given.Stored);
    EXPECT_TRUE(CurlMapped());
    // And it still serves the next upload.
    paramsReply = {200, "usn=up1"};
    const Outcome next = Upload();
    ASSERT_TRUE(next.Finished);
    EXPECT_TRUE(next.Stored) << next.Failure;
    EXPECT_TRUE(CurlMapped());
}
