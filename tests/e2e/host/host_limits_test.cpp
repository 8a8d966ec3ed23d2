// The real vornika-host under the requests an attacker on the network would
// send (all from loopback): each must get a clean answer within bounded
// memory and time, and the host must keep answering everyone else.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/text.h"
#include "host_fixture.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "raw_client.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Connections that misbehave come from here, the test's own requests from
// 127.0.0.1, so a cap on one address does not hide what the host does.
const std::string kAttacker = "127.0.0.2";
const std::string kBoundary = "----limits";
const std::string kFailedFetch = "the address could not be fetched\n";

std::string Str(const std::vector<uint8_t>& v) { return {v.begin(), v.end()}; }
std::string PngOf(int w, int h) { return Str(codecs::EncodePng(Image(w, h, 0xFF2060A0u))); }

std::string UploadForm(const std::string& file, const std::string& address = "") {
    std::string body;
    if (!file.empty())
        body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"a.png\"\r\n\r\n" +
                file + "\r\n";
    body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"files\"\r\n\r\n" + address + "\r\n";
    body += "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"send\"\r\n\r\n" +
            std::string(address.empty() ? "1" : "2") + "\r\n";
    return body + "--" + kBoundary + "--\r\n";
}

class HostLimits : public THostTest {
protected:
    std::string Host() const { return "localhost:" + std::to_string(port_); }
    httplib::Result Get(const std::string& path, httplib::Headers headers = {}) {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(20, 0);
        headers.emplace("Host", Host());
        return client.Get(path, headers);
    }
    httplib::Result Upload(const std::string& body, httplib::Headers headers = {}) {
        httplib::Client client("127.0.0.1", port_);
        client.set_read_timeout(60, 0);
        if (headers.find("Host") == headers.end()) headers.emplace("Host", Host());
        return client.Post("/uploadpic/", headers, body, ("multipart/form-data; boundary=" + kBoundary).c_str());
    }
    // The home page answers: the host is still there for everyone.
    bool Answers() {
        auto r = Get("/");
        return r && r->status == 200;
    }
    long PeakKb() { return ProcStatusKb(host_->Pid(), "VmHWM"); }
    // Picture address of a stored upload (its first answer line).
    std::string StoredPicture(const std::string& file, const std::string& cookie = "") {
        httplib::Headers headers;
        if (!cookie.empty()) headers.emplace("Cookie", "puid=" + cookie);
        auto up = Upload(UploadForm(file), headers);
        EXPECT_TRUE(up && up->status == 200) << (up ? up->body : httplib::to_string(up.error()));
        if (!up || up->status != 200) return {};
        return SplitLines(up->body)[0];
    }
    std::string PathOf(const std::string& address) {
        std::string prefix = "http://" + Host();
        return StartsWith(address, prefix) ? address.substr(prefix.size()) : address;
    }

};

// Sends up to total bytes of filler after the head, stopping when the host
// closes; gives the host's answer.
std::string Flood(int port, const std::string& head, const std::string& piece, std::size_t total) {
    TSocket s(ConnectFrom(kAttacker, port));
    if (s.Fd() < 0) return "no connection";
    SendAll(s.Fd(), head);
    for (std::size_t sent = 0; sent < total; sent += piece.size())
        if (Readable(s.Fd(), 0ms) || !SendAll(s.Fd(), piece)) break;
    return ReadUntilClosed(s.Fd(), 10s);
}

TEST_F(HostLimits, OversizedBodiesAreRefusedWhateverTheFramingWithMemoryBounded) {
    Start({"--max-body", "1M"});
    long before = PeakKb();
    ASSERT_GT(before, 0);
    // 256 MB offered in 64 KB chunks; the host must stop at its 1 MB limit.
    std::string chunk(64 * 1024, 'x');
    std::string chunked = "10000\r\n" + chunk + "\r\n";
    std::string answer = Flood(port_,
                               "POST /uploadpic/ HTTP/1.1\r\nHost: " + Host() +
                                   "\r\nContent-Type: multipart/form-data; boundary=" + kBoundary +
                                   "\r\nTransfer-Encoding: chunked\r\n\r\n",
                               chunked, 256u << 20);
    EXPECT_TRUE(StartsWith(answer, "HTTP/1.1 413")) << answer.substr(0, 200);
    // A declared length over the limit is refused before any of it is read.
    std::string declared = Flood(port_,
                                 "POST /uploadpic/ HTTP/1.1\r\nHost: " + Host() +
                                     "\r\nContent-Length: 268435456\r\n\r\n",
                                 chunk, 256u << 20);
    EXPECT_TRUE(StartsWith(declared, "HTTP/1.1 413")) << declared.substr(0, 200);
    EXPECT_LT(PeakKb() - before, 48 * 1024) << "peak memory grew by more than 48 MB";
    EXPECT_TRUE(Answers());
}

TEST_F(HostLimits, EndlessRequestLineAndHugeHeadersAre431WithMemoryBounded) {
    Start();
    long before = PeakKb();
    std::string filler(1 << 20, 'a');
    std::string line = Flood(port_, "GET /", filler, 256u << 20);
    EXPECT_TRUE(StartsWith(line, "HTTP/1.1 431")) << line.substr(0, 200);
    std::string header = "X-Filler: " + std::string(1000, 'b') + "\r\n";
    std::string headers = Flood(port_, "GET / HTTP/1.1\r\nHost: x\r\n", header, 64u << 20);
    EXPECT_TRUE(StartsWith(headers, "HTTP/1.1 431")) << headers.substr(0, 200);
    EXPECT_LT(PeakKb() - before, 48 * 1024) << "peak memory grew by more than 48 MB";
    EXPECT_TRUE(Answers());
}

TEST_F(HostLimits, ManyRangesGiveTheWholeFileOneRangeItsPart) {
    Start();
    std::string png = PngOf(300, 200);
    std::string path = PathOf(StoredPicture(png));
    ASSERT_FALSE(path.empty());
    std::string many = "bytes=0-";
    for (int i = 0; i < 2600; ++i) many += ",0-";
    struct Case {
        std::string range;
        int status;
        std::string body;
        std::string contentRange;
    };
    std::string size = std::to_string(png.size());
    for (const Case& c : {Case{many, 200, png, ""},
                          Case{"bytes=0-9,20-29", 200, png, ""},
                          Case{"bytes=10-19", 206, png.substr(10, 10), "bytes 10-19/" + size},
                          Case{"bytes=-5", 206, png.substr(png.size() - 5), "bytes " + std::to_string(png.size() - 5) + "-" + std::to_string(png.size() - 1) + "/" + size},
                          Case{"bytes=" + size + "-", 416, "", "bytes */" + size}}) {
        SCOPED_TRACE(c.range.substr(0, 40));
        auto r = Get(path, {{"Range", c.range}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->body, c.body);
        EXPECT_EQ(r->get_header_value("Content-Range"), c.contentRange);
    }
}

TEST_F(HostLimits, SlowSendersAreCutOffWith408WhileOthersAreServed) {
    Start({"--request-timeout", "2"});
    // Ten connections: half trickle their headers, half a body they announced.
    std::vector<TSocket> slow;
    for (int i = 0; i < 10; ++i) {
        slow.emplace_back(ConnectFrom(kAttacker, port_));
        ASSERT_GE(slow.back().Fd(), 0);
        std::string start = i % 2 ? "POST /uploadpic/ HTTP/1.1\r\nHost: x\r\nContent-Length: 100000\r\n\r\n"
                                  : "GET / HTTP/1.1\r\nHost: x\r\n";
        ASSERT_TRUE(SendAll(slow.back().Fd(), start));
    }
    std::vector<std::string> answers(slow.size());
    std::vector<bool> closed(slow.size(), false);
    int served = 0;
    // A byte from each every 300 ms, for at most 15 s: the host must end them first.
    auto stop = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < stop &&
           std::count(closed.begin(), closed.end(), true) < static_cast<long>(slow.size())) {
        for (std::size_t i = 0; i < slow.size(); ++i) {
            if (closed[i]) continue;
            if (Readable(slow[i].Fd(), 0ms)) {
                answers[i] = ReadUntilClosed(slow[i].Fd(), 3s);
                closed[i] = true;
            } else if (!SendAll(slow[i].Fd(), i % 2 ? "z" : "X")) {
                closed[i] = true;
            }
        }
        if (Answers()) ++served;
        std::this_thread::sleep_for(300ms);
    }
    for (std::size_t i = 0; i < slow.size(); ++i) {
        EXPECT_TRUE(closed[i]) << "connection " << i << " is still open";
        EXPECT_TRUE(StartsWith(answers[i], "HTTP/1.1 408")) << i << ": " << answers[i].substr(0, 100);
    }
    EXPECT_GT(served, 3) << "the home page kept answering meanwhile";
    EXPECT_TRUE(Answers());
}

TEST_F(HostLimits, OneAddressHoldsAtMostItsShareOfConnections) {
    Start({"--max-connections-per-address", "4"});
    std::vector<TSocket> held;
    for (int i = 0; i < 4; ++i) held.emplace_back(ConnectFrom(kAttacker, port_));
    TSocket extra(ConnectFrom(kAttacker, port_));
    ASSERT_GE(extra.Fd(), 0);
    std::string refused = ReadUntilClosed(extra.Fd(), 5s);
    EXPECT_TRUE(StartsWith(refused, "HTTP/1.1 503")) << refused;
    EXPECT_TRUE(Answers()) << "another address is not affected";
    for (const TSocket& s : held) EXPECT_FALSE(Readable(s.Fd(), 0ms)) << "held connections stay open";
    // Once one is given back, the address may connect again.
    held.pop_back();
    std::string again;
    for (int attempt = 0; attempt < 50 && !StartsWith(again, "HTTP/1.1 200"); ++attempt) {
        std::this_thread::sleep_for(20ms);
        TSocket s(ConnectFrom(kAttacker, port_));
        SendAll(s.Fd(), "GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        again = ReadUntilClosed(s.Fd(), 5s);
    }
    EXPECT_TRUE(StartsWith(again, "HTTP/1.1 200")) << again.substr(0, 100);
}

TEST_F(HostLimits, ParallelDecodeBombsShareOnePixelBudget) {
    // 3000 x 3000 pixels decode to 36 MB each; the budget holds one at a time.
    Start({"--max-megapixels", "10"});
    const std::string bomb = Str(codecs::EncodeJpeg(Image(3000, 3000, 0xFF808080u), 5));
    const long oneDecodeKb = 3000L * 3000 * 4 / 1024;
    ASSERT_TRUE(Answers());
    long before = PeakKb();
    std::vector<std::future<int>> uploads;
    for (int i = 0; i < 8; ++i)
        uploads.push_back(std::async(std::launch::async, [&] {
            auto r = Upload(UploadForm(bomb));
            return r ? r->status : -1;
        }));
    for (auto& u : uploads) {
        int status = u.get();
        EXPECT_TRUE(status == 200 || status == 503) << status;
    }
    EXPECT_LT(PeakKb() - before, oneDecodeKb * 5 / 2) << "eight decodes held more than one budget";
    // A picture over the whole budget is refused before decoding.
    auto over = Upload(UploadForm(Str(codecs::EncodeJpeg(Image(3500, 3500, 0xFF808080u), 5))));
    ASSERT_TRUE(over);
    EXPECT_EQ(over->status, 413);
    EXPECT_TRUE(Answers());
}

// A picture source on loopback that counts the requests it gets.
class TSource {
public:
    explicit TSource(std::string png) {
        server_.Get("/pic.png", [this, png](const httplib::Request&, httplib::Response& res) {
            ++hits_;
            res.set_content(png, "image/png");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~TSource() {
        server_.stop();
        thread_.join();
    }
    int Port() const { return port_; }
    int Hits() const { return hits_; }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<int> hits_{0};
};

std::vector<std::string> LoopbackSpellings(int port) {
    std::string p = ":" + std::to_string(port) + "/pic.png";
    return {"http://127.0.0.1" + p,  "http://127.1" + p,         "http://2130706433" + p,
            "http://0x7f000001" + p, "http://0177.0.0.1" + p,    "http://127.000.000.001" + p,
            "http://localhost" + p,  "http://LOCALHOST." + p,    "http://[::1]" + p,
            "http://[::ffff:127.0.0.1]" + p, "https://127.0.0.1" + p, "http://0.0.0.0" + p};
}

TEST_F(HostLimits, AddressesOnThisMachineAreRefusedWithOneTextAndNeverAsked) {
    TSource source(PngOf(40, 30));
    Start();
    std::vector<std::string> addresses = LoopbackSpellings(source.Port());
    addresses.push_back("http://127.0.0.1:" + std::to_string(port_) + "/");  // the host itself
    addresses.push_back("http://127.0.0.1:1/pic.png");                        // a closed port
    addresses.push_back("file:///etc/passwd");
    for (const std::string& address : addresses) {
        SCOPED_TRACE(address);
        auto up = Upload(UploadForm("", address));
        ASSERT_TRUE(up);
        EXPECT_EQ(up->status, 502);
        EXPECT_EQ(up->body, kFailedFetch);
    }
    EXPECT_EQ(source.Hits(), 0) << "nothing was sent to a refused address";
    EXPECT_TRUE(Answers());
}

TEST_F(HostLimits, AllowPrivateFetchReachesThisMachine) {
    TSource source(PngOf(40, 30));
    Start({"--allow-private-fetch"});
    std::string p = ":" + std::to_string(source.Port()) + "/pic.png";
    for (const std::string& address : {"http://127.0.0.1" + p, "http://127.1" + p, "http://2130706433" + p,
                                       "http://0x7f000001" + p, "http://localhost" + p}) {
        SCOPED_TRACE(address);
        auto up = Upload(UploadForm("", address));
        ASSERT_TRUE(up);
        EXPECT_EQ(up->status, 200) << up->body;
    }
    EXPECT_EQ(source.Hits(), 5);
}

TEST_F(HostLimits, TricklingSourceIsDroppedAtTheFetchDeadline) {
    // Answers its headers one byte every 200 ms, for 30 s at most.
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    int sourcePort = ntohs(address.sin_port);
    std::atomic<bool> droppedByHost{false};
    std::thread trickler([&] {
        if (!Readable(listener, 20s)) return;  // the host never came
        TSocket peer(accept(listener, nullptr, nullptr));
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 10\r\n\r\n";
        auto stop = std::chrono::steady_clock::now() + 30s;
        for (std::size_t i = 0; std::chrono::steady_clock::now() < stop; i = (i + 1) % answer.size()) {
            if (!SendAll(peer.Fd(), answer.substr(i, 1))) {
                droppedByHost = true;
                return;
            }
            std::this_thread::sleep_for(200ms);
        }
    });
    host_ = std::make_unique<testsupport::HostProcess>(dir_.string(),
                                                       std::vector<std::string>{"--allow-private-fetch", "--fetch-timeout", "1"});
    port_ = host_->Port();
    EXPECT_GT(port_, 0) << host_->Problem();
    auto up = Upload(UploadForm("", "http://127.0.0.1:" + std::to_string(sourcePort) + "/slow.png"));
    EXPECT_TRUE(up) << httplib::to_string(up.error());
    if (up) {
        EXPECT_EQ(up->status, 502);
        EXPECT_EQ(up->body, kFailedFetch);
    }
    EXPECT_TRUE(Answers());
    trickler.join();
    close(listener);
    EXPECT_TRUE(droppedByHost) << "the host stayed on the connection until the source gave up";
}

TEST_F(HostLimits, WritesFromOtherSitesAre403) {
    Start();
    std::string form = UploadForm(PngOf(8, 8));
    struct Case {
        const char* what;
        httplib::Headers headers;
        int status;
    };
    std::string own = "http://" + Host();
    for (const Case& c : {Case{"another origin", {{"Origin", "http://attacker.example"}}, 403},
                          Case{"origin null", {{"Origin", "null"}}, 403},
                          Case{"same host, other port", {{"Origin", "http://localhost:1"}}, 403},
                          Case{"cross-site fetch", {{"Sec-Fetch-Site", "cross-site"}}, 403},
                          Case{"own origin", {{"Origin", own}, {"Sec-Fetch-Site", "same-origin"}}, 200},
                          Case{"no origin, as the program posts", {}, 200}}) {
        SCOPED_TRACE(c.what);
        httplib::Headers headers = c.headers;
        headers.emplace("Cookie", "puid=origintest");
        auto r = Upload(form, headers);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
    }
    auto mine = Get("/my/origintest");
    ASSERT_TRUE(mine);
    std::size_t stored = 0;
    for (std::size_t at = mine->body.find("/p/"); at != std::string::npos; at = mine->body.find("/p/", at + 1)) ++stored;
    EXPECT_EQ(stored, 2u) << "only the two accepted uploads were stored";
}

TEST_F(HostLimits, PicturePagesKeepTheOwnerPrivate) {
    Start();
    const std::string owner = "secretowner123";
    std::string picture = StoredPicture(PngOf(20, 20), owner);
    ASSERT_FALSE(picture.empty());
    std::string id = picture.substr(picture.rfind('/') + 1, 12);
    for (const std::string& path : {"/p/" + id, "/s/" + id, "/i/" + id + ".png"}) {
        auto r = Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->body.find(owner), std::string::npos) << path;
        for (const auto& [name, value] : r->headers) EXPECT_EQ(value.find(owner), std::string::npos) << path << " " << name;
    }
    auto list = Get("/my/" + owner);
    ASSERT_TRUE(list);
    EXPECT_NE(list->body.find("/p/" + id), std::string::npos) << "the owner's own page still lists it";
}

TEST_F(HostLimits, EveryAnswerForbidsSniffingAndPagesRunNothing) {
    Start();
    std::string picture = PathOf(StoredPicture(PngOf(20, 20)));
    std::string id = picture.substr(3, 12);
    for (const std::string& path : {std::string("/"), std::string("/my/"), "/p/" + id, picture, std::string("/uploadparams/"),
                                    std::string("/nothing-here")}) {
        auto r = Get(path);
        ASSERT_TRUE(r) << path;
        EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << path;
        std::string policy = r->get_header_value("Content-Security-Policy");
        EXPECT_NE(policy.find("default-src 'none'"), std::string::npos) << path << ": " << policy;
        EXPECT_EQ(policy.find("script-src"), std::string::npos) << path << ": " << policy;
    }
    // So do the answers the HTTP layer gives on its own.
    std::string refused = Flood(port_, "GET /", std::string(1 << 16, 'a'), 1u << 20);
    EXPECT_NE(refused.find("X-Content-Type-Options: nosniff"), std::string::npos) << refused.substr(0, 300);
    // A GIF that carries a page after its end is not stored.
    std::string gif = std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b", 32);
    auto polyglot = Upload(UploadForm(gif + "<html><script>alert(1)</script></html>"));
    ASSERT_TRUE(polyglot);
    EXPECT_EQ(polyglot->status, 415);
}

TEST_F(HostLimits, DataFolderIsTheOwnersAlone) {
    // A folder left open by an earlier version is closed at start.
    fs::create_directories(dir_ / "pictures");
    fs::permissions(dir_, fs::perms(0755), fs::perm_options::replace);
    Start();
    ASSERT_FALSE(StoredPicture(PngOf(300, 300)).empty());
    auto mode = [](const fs::path& p) {
        struct stat st {};
        stat(p.c_str(), &st);
        return st.st_mode & 0777;
    };
    for (const fs::path& folder : {dir_, dir_ / "pictures", dir_ / "index"}) EXPECT_EQ(mode(folder), 0700u) << folder;
    std::size_t files = 0;
    for (const fs::path& folder : {dir_ / "pictures", dir_ / "index"})
        for (const auto& entry : fs::directory_iterator(folder)) {
            EXPECT_EQ(mode(entry.path()), 0600u) << entry.path();
            ++files;
        }
    EXPECT_EQ(files, 3u) << "picture, preview and index entry";
}

}  // namespace
