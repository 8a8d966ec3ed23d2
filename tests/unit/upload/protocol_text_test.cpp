// Texts of the upload exchange, checked without a network: the multipart
// boundary made from a time point, and which upload server names the worker
// accepts from the service's first answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>
#include <string>

#include "upload/upload_answer.h"
#include "tests/support/env_var.h"
#include "upload/upload_form.h"

namespace {

using namespace std::chrono;

// The local time zone of the process for one test, restored afterwards.
class TTimeZone {
public:
    explicit TTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) FOld = old;
        testsupport::SetEnv("TZ", zone);
        ::tzset();
    }
    ~TTimeZone() {
        if (FOld)
            testsupport::SetEnv("TZ", *FOld);
        else
            testsupport::UnsetEnv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> FOld;
};

// 2026-03-07 09:05:04.067 UTC.
const system_clock::time_point kSaturdayMorning = system_clock::time_point(seconds(1772874304)) + milliseconds(67);

struct BoundaryCase {
    const char* zone;  // POSIX TZ text: no time zone database needed
    system_clock::time_point when;
    const char* boundary;
};

void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.zone << " " << c.boundary; }

class Boundary : public ::testing::TestWithParam<BoundaryCase> {};

// Eight dashes, then month, day, two-digit year, hour (24-hour clock),
// minute, second and milliseconds of the local time, each zero-padded.
TEST_P(Boundary, IsTheLocalTimeOfItsTimePoint) {
    TTimeZone zone(GetParam().zone);
    EXPECT_EQ(upload::MakeBoundary(GetParam().when), GetParam().boundary);
}

INSTANTIATE_TEST_SUITE_P(
    Times, Boundary,
    ::testing::Values(BoundaryCase{"UTC0", kSaturdayMorning, "--------030726090504067"},
                      // Nine hours east: the afternoon of the same day.
                      BoundaryCase{"JST-9", kSaturdayMorning, "--------030726180504067"},
                      // Ten hours west: still the evening before, in the other month.
                      BoundaryCase{"HST10", kSaturdayMorning - days(6), "--------022826230504067"},
                      BoundaryCase{"UTC0", kSaturdayMorning + milliseconds(932), "--------030726090504999"},
                      BoundaryCase{"UTC0", system_clock::time_point(seconds(946684800)), "--------010100000000000"},
                      // A millisecond before the epoch: the end of a day, not a negative field.
                      BoundaryCase{"UTC0", system_clock::time_point(milliseconds(-1)), "--------123169235959999"}));

TEST(Boundary, ABodyIsFramedByItsBoundary) {
    upload::TMultipartBody body(upload::MakeBoundary(kSaturdayMorning));
    body.AddText("status", "2");
    body.Close();
    EXPECT_EQ(body.ContentType(), "multipart/form-data; boundary=" + body.Boundary());
    std::string all(body.Size(), '\0');
    ASSERT_EQ(body.Read(all.data(), all.size()), all.size());
    EXPECT_EQ(all, "--" + body.Boundary() + "\r\nContent-Disposition: form-data; name=\"status\"\r\n\r\n2\r\n--" +
                       body.Boundary() + "--\r\n");
}

struct NameCase {
    const char* name;
    bool accepted;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << '"' << c.name << '"'; }

class UploadServerName : public ::testing::TestWithParam<NameCase> {};

// The name becomes the leftmost label of the post's host: anything that
// could name another host, a port, a path or user info is refused.
TEST_P(UploadServerName, OnlyOneHostLabelIsAccepted) {
    EXPECT_EQ(upload::IsUploadServerName(GetParam().name), GetParam().accepted) << '"' << GetParam().name << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Names, UploadServerName,
    ::testing::Values(NameCase{"up1", true}, NameCase{"UP-2", true}, NameCase{"a", true},
                      NameCase{"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijk", true},  // 63
                      NameCase{"abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcdefghijkl", false},  // 64
                      NameCase{"", false}, NameCase{"a:b", false}, NameCase{"a.b", false}, NameCase{"a..b", false},
                      NameCase{".", false}, NameCase{".a", false}, NameCase{"a.", false}, NameCase{"a/b", false},
                      NameCase{"a@b", false}, NameCase{"a b", false}, NameCase{"a?b", false}, NameCase{"a#b", false},
                      NameCase{"a\\b", false}, NameCase{"a%2eb", false}, NameCase{"\xD0\xB0", false}));

}  // namespace
