// The form body read piece by piece: text and file parts in order, a file
// read from disk as it goes out, and a file that changes after it was added.
#include <gtest/gtest.h>

#include <unistd.h>

#include "upload/upload_form.h"
#include "upload_harness.h"

using namespace uploadtest;

namespace {

// Reads the whole body in reads of Step bytes; nothing when a read failed.
std::optional<std::string> ReadAll(upload::TMultipartBody& body, std::size_t step) {
    std::string out;
    std::string buf(step, '\0');
    for (;;) {
        const std::size_t n = body.Read(buf.data(), buf.size());
        if (n == upload::TMultipartBody::kReadFailed) return std::nullopt;
        if (n == 0) return out;
        out.append(buf.data(), n);
    }
}

const std::string kHead = "--B\r\nContent-Disposition: form-data; name=\"file1\"; filename=\"1.png\"\r\nContent-Type: image/png\r\n\r\n";

TEST(MultipartBody, PartsComeOutInOrderWhateverTheReadSize) {
    const testsupport::TTempDir tmp{"vornika-upload"};
    const std::string dir = tmp.Path().string();
    WriteBytes(dir + "/a.png", std::string("disk\0bytes", 10));
    const std::vector<uint8_t> memory = {'m', 0, 'e'};
    const std::string expected = kHead + std::string("disk\0bytes", 10) + "\r\n" +
                                 "--B\r\nContent-Disposition: form-data; name=\"t\"\r\n\r\nv\r\n" +
                                 "--B\r\nContent-Disposition: form-data; name=\"m\"; filename=\"m\"\r\nContent-Type: x\r\n\r\n" +
                                 std::string("m\0e", 3) + "\r\n--B--\r\n";
    for (const std::size_t step : {1u, 7u, 4096u}) {
        upload::TMultipartBody body("B");
        ASSERT_TRUE(body.AddFileFromDisk("file1", "1.png", "image/png", dir + "/a.png"));
        body.AddText("t", "v");
        body.AddFile("m", "m", "x", memory);
        body.Close();
        EXPECT_EQ(body.Size(), expected.size());
        EXPECT_EQ(ReadAll(body, step), expected) << step;
    }
}

// The announced length is fixed when the part is added: a file that grows
// later sends what it had, one that shrinks or goes unreadable fails the
// body instead of sending it short.
TEST(MultipartBody, FileChangedAfterItWasAdded) {
    const struct {
        const char* name;
        std::string later;  // content written over the file after adding it
        std::optional<std::string> sent;
    } cases[] = {
        {"Unchanged", "0123456789", "0123456789"},
        {"Grew", "0123456789ABCDEF", "0123456789"},
        {"Shrank", "01234", std::nullopt},
        {"Emptied", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TTempDir tmp{"vornika-upload"};
        const std::string path = (tmp.Path() / "a.png").string();
        WriteBytes(path, "0123456789");
        upload::TMultipartBody body("B");
        ASSERT_TRUE(body.AddFileFromDisk("file1", "1.png", "image/png", path));
        body.Close();
        WriteBytes(path, c.later);  // rewritten in place: the open file sees the change
        const auto got = ReadAll(body, 3);
        if (c.sent)
            EXPECT_EQ(got, kHead + *c.sent + "\r\n--B--\r\n");
        else
            EXPECT_FALSE(got.has_value());
    }
}

TEST(MultipartBody, FileThatCannotBeOpenedAddsNothing) {
    const testsupport::TTempDir tmp{"vornika-upload"};
    const std::string dir = tmp.Path().string();
    upload::TMultipartBody body("B");
    EXPECT_FALSE(body.AddFileFromDisk("file1", "1.png", "image/png", dir + "/missing.png"));
    EXPECT_FALSE(body.AddFileFromDisk("file1", "1.png", "image/png", dir));  // a folder
    body.Close();
    EXPECT_EQ(ReadAll(body, 100), "--B--\r\n");
}

}  // namespace
