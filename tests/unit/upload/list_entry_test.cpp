// List entries through the worker: files of each kind, picture addresses,
// vanished and broken files, the reduction of large JPEGs.
#include <gtest/gtest.h>

#include <sys/stat.h>


#include "common/text.h"
#include "platform/codecs/jpeg_codec.h"
#include "platform/codecs/png_codec.h"
#include "raw_http_server.h"
#include "upload/upload_module.h"
#include "upload_harness.h"

using namespace uploadtest;

namespace {

Image Gradient(int w, int h) {
    Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.at(x, y) = 0xFF000000u | uint32_t(x * 255 / w) << 16 | uint32_t(y * 255 / h) << 8 | 0x40;
    return img;
}

std::string Str(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// The file part of a recorded body: its header lines and its bytes.
struct FilePartSeen {
    bool present = false;
    std::string fileName, contentType, bytes;
};

FilePartSeen FindFilePart(const std::string& body, const std::string& boundary) {
    FilePartSeen seen;
    const std::string start = "--" + boundary + "\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"";
    if (body.rfind(start, 0) != 0) return seen;
    seen.present = true;
    const auto nameEnd = body.find("\"\r\nContent-Type: ", start.size());
    seen.fileName = body.substr(start.size(), nameEnd - start.size());
    const auto typeStart = nameEnd + 17;
    const auto typeEnd = body.find("\r\n\r\n", typeStart);
    seen.contentType = body.substr(typeStart, typeEnd - typeStart);
    const auto next = body.find("\r\n--" + boundary + "\r\n", typeEnd + 4);
    seen.bytes = body.substr(typeEnd + 4, next - typeEnd - 4);
    return seen;
}

std::string TextValue(const std::string& body, const std::string& name) {
    const std::string head = "name=\"" + name + "\"\r\n\r\n";
    const std::size_t at = body.find(head);
    if (at == std::string::npos) return "<absent>";
    const std::size_t from = at + head.size(), end = body.find("\r\n", from);
    return end == std::string::npos ? "<absent>" : body.substr(from, end - from);
}

// text with every "<dir>" replaced by dir.
std::string WithDir(std::string text, const std::string& dir) {
    for (std::size_t at; (at = text.find("<dir>")) != std::string::npos;) text.replace(at, 5, dir);
    return text;
}

class UploadListEntry : public ::testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<RawHttpServer>([](const RecordedRequest& r) {
            if (r.Method == "GET") return Reply{200, "usn=up2\nappver=1"};
            return Reply{200, "http://i.test/u\nhttp://i.test/c\nhttp://i.test/p\nhttp://i.test/s"};
        });
        params.ServiceDomain = "localhost:" + std::to_string(server->Port());
    }
    const RecordedRequest* Post() {
        posts.clear();
        for (auto& r : server->Requests())
            if (r.Method == "POST") posts.push_back(r);
        return posts.size() == 1 ? &posts[0] : nullptr;
    }
    std::string Boundary(const RecordedRequest& r) {
        return r.Header("Content-Type").substr(std::string("multipart/form-data; boundary=").size());
    }
    testsupport::TTempDir tmp{"vornika-upload"};
    std::string dir = tmp.Path().string();
    upload::TServiceIdentity identity;
    TUploadParams params;
    std::unique_ptr<RawHttpServer> server;
    std::vector<RecordedRequest> posts;
};

struct FileKindCase {
    const char* name;
    std::string fileName;
    std::string sentName;
    std::string sentType;
};

class UploadFileKinds : public UploadListEntry, public ::testing::WithParamInterface<FileKindCase> {};

TEST_P(UploadFileKinds, FileIsSentUnchangedWithTypeFromItsName) {
    const FileKindCase& c = GetParam();
    const std::string content = std::string("\x89PNG\r\n\x1a\n\0\0binary\r\n--", 20) + "tail";
    const std::string path = dir + "/" + c.fileName;
    WriteBytes(path, content);
    params.MaxSize_H = 10;  // limits apply to JPEGs only
    params.MaxSize_V = 10;
    const Outcome o = RunUpload(ListJob(path, 3, params), identity);
    ASSERT_TRUE(o.Finished);
    const RecordedRequest* r = Post();
    ASSERT_NE(r, nullptr);
    const FilePartSeen part = FindFilePart(r->Body, Boundary(*r));
    ASSERT_TRUE(part.present);
    EXPECT_EQ(part.fileName, c.sentName);
    EXPECT_EQ(part.contentType, c.sentType);
    EXPECT_EQ(part.bytes, content);
    EXPECT_EQ(TextValue(r->Body, "files"), "");
    EXPECT_EQ(TextValue(r->Body, "send"), "1");
    EXPECT_TRUE(o.Stored);
    EXPECT_EQ(o.StoredIndex, 3);
    EXPECT_EQ(o.Events.back(), (SeenEvent{WM_UPLOADDONE, 3, -1}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, UploadFileKinds,
                         ::testing::Values(FileKindCase{"Png", "image.png", "1.png", "image/png"},
                                           FileKindCase{"Gif", "anim.GIF", "1.gif", "image/gif"},
                                           FileKindCase{"Bmp", "old.bmp", "1.", "image/"},
                                           FileKindCase{"NoDot", "picturepng", "1.png", "image/png"},
                                           FileKindCase{"Cyrillic", "снимок экрана.png", "1.png", "image/png"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Files go out from disk while the post is sent: a large one still arrives
// byte for byte, with the exact length announced.
TEST_F(UploadListEntry, LargeFileIsSentExactlyFromDisk) {
    std::string content(6 << 20, '\0');
    uint32_t seed = 12345;
    for (char& c : content) c = static_cast<char>((seed = seed * 1103515245u + 12345u) >> 24);
    for (const char* name : {"big.png", "big.jpg"}) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        WriteBytes(path, content);
        const Outcome o = RunUpload(ListJob(path, 0, params), identity);
        ASSERT_TRUE(o.Finished);
        const RecordedRequest* r = Post();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->Header("Content-Length"), std::to_string(r->Body.size()));
        const FilePartSeen part = FindFilePart(r->Body, Boundary(*r));
        EXPECT_TRUE(part.bytes == content) << part.bytes.size() << " bytes sent";
        EXPECT_TRUE(o.Stored);
        server = std::make_unique<RawHttpServer>([](const RecordedRequest& q) {
            if (q.Method == "GET") return Reply{200, "usn=up2"};
            return Reply{200, "http://i.test/u\nhttp://i.test/c\nhttp://i.test/p"};
        });
        params.ServiceDomain = "localhost:" + std::to_string(server->Port());
    }
}

TEST_F(UploadListEntry, JpegWithinLimitsIsSentAsItIs) {
    const auto jpeg = codecs::EncodeJpeg(Gradient(120, 80), 80);
    const std::string path = dir + "/photo.JPG";
    WriteBytes(path, Str(jpeg));
    params.MaxSize_H = 120;
    params.MaxSize_V = 0;
    const Outcome o = RunUpload(ListJob(path, 0, params), identity);
    const RecordedRequest* r = Post();
    ASSERT_NE(r, nullptr);
    const FilePartSeen part = FindFilePart(r->Body, Boundary(*r));
    EXPECT_EQ(part.fileName, "1.jpeg");
    EXPECT_EQ(part.contentType, "image/jpeg");
    EXPECT_EQ(part.bytes, Str(jpeg));
    for (const auto& e : o.Events) EXPECT_NE(e.Msg, WM_UPLOADRESIZING);
}

TEST_F(UploadListEntry, LargeJpegIsReducedBeforeItIsSent) {
    const std::string path = dir + "/holiday.jpeg";
    WriteBytes(path, Str(codecs::EncodeJpeg(Gradient(300, 200), 95)));
    params.MaxSize_H = 100;
    params.MaxSize_V = 100;
    const Outcome o = RunUpload(ListJob(path, 5, params), identity);
    ASSERT_TRUE(o.Finished);
    const RecordedRequest* r = Post();
    ASSERT_NE(r, nullptr);
    const FilePartSeen part = FindFilePart(r->Body, Boundary(*r));
    const auto sent = codecs::DecodeJpeg(std::span(reinterpret_cast<const uint8_t*>(part.bytes.data()), part.bytes.size()));
    ASSERT_TRUE(sent.has_value());
    EXPECT_EQ(sent->width, 100);
    EXPECT_EQ(sent->height, 67);
    EXPECT_EQ(part.contentType, "image/jpeg");
    // WM_UPLOADRESIZING comes first, before any progress of the post.
    ASSERT_FALSE(o.Events.empty());
    EXPECT_EQ(o.Events.front(), (SeenEvent{WM_UPLOADRESIZING, 5, -1}));
    EXPECT_EQ(o.Events.back(), (SeenEvent{WM_UPLOADDONE, 5, -1}));
}

struct NoFileCase {
    const char* name;
    std::string entry;  // "<dir>" is replaced by the test's folder
    std::string files;
    std::string send;
};

class UploadWithoutFile : public UploadListEntry, public ::testing::WithParamInterface<NoFileCase> {};

TEST_P(UploadWithoutFile, FormIsPostedWithoutAFilePart) {
    const NoFileCase& c = GetParam();
    std::string entry = WithDir(c.entry, dir);
    std::filesystem::create_directory(dir + "/folder.png");
    const Outcome o = RunUpload(ListJob(entry, 1, params), identity);
    ASSERT_TRUE(o.Finished);
    const RecordedRequest* r = Post();
    ASSERT_NE(r, nullptr);
    const std::string b = Boundary(*r);
    EXPECT_FALSE(FindFilePart(r->Body, b).present);
    EXPECT_EQ(r->Body.find("filename="), std::string::npos);
    EXPECT_TRUE(StartsWith(r->Body, "--" + b + "\r\nContent-Disposition: form-data; name=\"files\"\r\n\r\n"));
    EXPECT_EQ(TextValue(r->Body, "files"), WithDir(c.files, dir));
    EXPECT_EQ(TextValue(r->Body, "send"), c.send);
    EXPECT_TRUE(o.Stored);
}

INSTANTIATE_TEST_SUITE_P(
    Entries, UploadWithoutFile,
    ::testing::Values(NoFileCase{"PictureAddress", "http://pics.example/a.jpg", "http://pics.example/a.jpg", "2"},
                      NoFileCase{"HttpsIsAPath", "https://pics.example/a.jpg", "", "1"},
                      NoFileCase{"CapitalHttpIsAPath", "HTTP://pics.example/a.jpg", "", "1"},
                      NoFileCase{"VanishedFile", "<dir>/gone.png", "", "1"},
                      NoFileCase{"FolderIsNoFile", "<dir>/folder.png", "", "1"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UploadListEntry, BrokenJpegEndsTheWorkerWithoutPosting) {
    for (const std::string& content : {std::string("not a jpeg at all"), std::string("\xFF\xD8\xFF\xE0", 4)}) {
        const std::string path = dir + "/broken.jpg";
        WriteBytes(path, content);
        params.MaxSize_H = 100;
        params.MaxSize_V = 100;
        const Outcome o = RunUpload(ListJob(path, 2, params), identity);
        ASSERT_TRUE(o.Finished);
        EXPECT_EQ(Post(), nullptr);
        EXPECT_FALSE(o.Stored);
        EXPECT_EQ(o.Events, (std::vector<SeenEvent>{{WM_UPLOADDONE, 2, -1}}));
    }
}

}  // namespace
