#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/events.h"
#include "host/upload_form.h"
#include "upload/upload_form.h"

namespace {

TFormPart Text(const std::string& name, const std::string& value) { return {name, "", "", value}; }
TFormPart File(const std::string& data) { return {"file1", "1.png", "image/png", data}; }

// The form exactly as the program builds it, turned into parts the way its
// upload worker sends them: the file field carries the picture's bytes when
// there is a picture to send.
std::vector<TFormPart> ClientForm(const TUploadParams& params, const std::string& entry, int32_t index) {
    std::vector<TFormPart> parts;
    for (const upload::TFormLine& line : upload::MakeFormLines(entry, index, params)) {
        if (line.Name != upload::kFieldFile) {
            parts.push_back(Text(line.Name, line.Value));
        } else if (!upload::IsPictureAddress(entry, index)) {
            parts.push_back(File("PNGDATA"));
        }
    }
    return parts;
}

TUploadParams EveryOptionOn() {
    TUploadParams p;
    p.watermark_checked = true;
    p.watermark_text = "мой знак";
    p.check_orig_resize = true;
    p.orig_resize = 800;
    p.check_optimization = true;
    p.jpeg_quality = 60;
    p.thumb_size = 200;
    p.check_thumb = 1;
    p.thumb_text = "подпись";
    return p;
}

TEST(HostUploadForm, ReadsEveryOptionTheProgramSends) {
    TUploadForm form;
    std::string error;
    ASSERT_TRUE(ReadUploadForm(ClientForm(EveryOptionOn(), "", SinglePicIndex), form, error)) << error;
    EXPECT_TRUE(form.HasFile);
    EXPECT_FALSE(form.ByAddress);
    EXPECT_EQ(form.FileData, "PNGDATA");
    EXPECT_EQ(form.FileName, "1.png");
    EXPECT_TRUE(form.Watermark);
    EXPECT_EQ(form.WatermarkText, "мой знак");
    EXPECT_TRUE(form.Resize);
    EXPECT_EQ(form.ResizeTo, 800);
    EXPECT_TRUE(form.Optimize);
    EXPECT_EQ(form.JpegQuality, 60);
    EXPECT_EQ(form.ThumbSize, 200);
    EXPECT_EQ(form.Caption, TThumbCaption::Text);
    EXPECT_EQ(form.ThumbText, "подпись");
}

TEST(HostUploadForm, OptionsTheProgramLeavesOffAreOff) {
    TUploadParams p;
    p.thumb_size = 180;
    p.orig_resize = 300;  // sent only with its check box
    p.jpeg_quality = 20;
    const struct {
        int32_t checkThumb;
        TThumbCaption caption;
    } captions[] = {{0, TThumbCaption::Size}, {1, TThumbCaption::Text}, {-1, TThumbCaption::None}, {5, TThumbCaption::None}};
    for (const auto& c : captions) {
        SCOPED_TRACE(c.checkThumb);
        p.check_thumb = c.checkThumb;
        TUploadForm form;
        std::string error;
        ASSERT_TRUE(ReadUploadForm(ClientForm(p, "/pictures/a.png", 0), form, error)) << error;
        EXPECT_TRUE(form.HasFile);
        EXPECT_FALSE(form.Watermark);
        EXPECT_FALSE(form.Resize);
        EXPECT_EQ(form.ResizeTo, 640);
        EXPECT_FALSE(form.Optimize);
        EXPECT_EQ(form.JpegQuality, 75);
        EXPECT_EQ(form.Caption, c.caption);
        EXPECT_EQ(form.ThumbSize, 180);
    }
}

TEST(HostUploadForm, TheProgramsAddressEntryIsFetchedByAddress) {
    TUploadForm form;
    std::string error;
    ASSERT_TRUE(ReadUploadForm(ClientForm(EveryOptionOn(), "http://pics.test/a.png", 3), form, error)) << error;
    EXPECT_TRUE(form.ByAddress);
    EXPECT_FALSE(form.HasFile);
    EXPECT_EQ(form.Address, "http://pics.test/a.png");
    EXPECT_EQ(form.ResizeTo, 800);
}

TEST(HostUploadForm, AddressEntryIsTakenFromFiles) {
    TUploadForm form;
    std::string error;
    ASSERT_TRUE(ReadUploadForm({Text("files", "http://pics.test/a.png"), Text("send", "2")}, form, error));
    EXPECT_TRUE(form.ByAddress);
    EXPECT_FALSE(form.HasFile);
    EXPECT_EQ(form.Address, "http://pics.test/a.png");
}

struct RefusedForm {
    const char* what;
    std::vector<TFormPart> parts;
};

void PrintTo(const RefusedForm& c, std::ostream* os) { *os << c.what; }

class HostUploadFormRefused : public ::testing::TestWithParam<RefusedForm> {};

TEST_P(HostUploadFormRefused, GivesAReason) {
    TUploadForm form;
    form.ThumbSize = 12345;
    std::string error;
    EXPECT_FALSE(ReadUploadForm(GetParam().parts, form, error)) << GetParam().what;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(form.ThumbSize, 12345) << "form changed on refusal";
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostUploadFormRefused,
    ::testing::Values(RefusedForm{"no parts", {}},
                      RefusedForm{"no file, empty address", {Text("files", ""), Text("send", "1")}},
                      RefusedForm{"empty file part", {File(""), Text("send", "1")}},
                      RefusedForm{"send=2 without address", {File("X"), Text("files", " "), Text("send", "2")}},
                      RefusedForm{"part without a name", {File("X"), Text("", "v")}}));

struct NumberCase {
    const char* field;
    const char* value;
    int TUploadForm::*member;
    int expected;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.field << "=" << c.value; }

class HostUploadFormNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(HostUploadFormNumbers, UnreadableOrOutOfRangeValuesAreTamed) {
    const NumberCase& c = GetParam();
    TUploadForm form;
    std::string error;
    ASSERT_TRUE(ReadUploadForm({File("X"), Text(c.field, c.value)}, form, error));
    EXPECT_EQ(form.*(c.member), c.expected) << c.field << "=" << c.value;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostUploadFormNumbers,
    ::testing::Values(NumberCase{"orig_resize", "-1", &TUploadForm::ResizeTo, 640},
                      NumberCase{"orig_resize", "0", &TUploadForm::ResizeTo, 640},
                      NumberCase{"orig_resize", "abc", &TUploadForm::ResizeTo, 640},
                      NumberCase{"orig_resize", " 300 ", &TUploadForm::ResizeTo, 300},
                      NumberCase{"orig_resize", "3", &TUploadForm::ResizeTo, kMinResize},
                      NumberCase{"orig_resize", "99999999999", &TUploadForm::ResizeTo, kMaxResize},
                      NumberCase{"jpeg_quality", "-1", &TUploadForm::JpegQuality, 75},
                      NumberCase{"jpeg_quality", "250", &TUploadForm::JpegQuality, 100},
                      NumberCase{"jpeg_quality", "1", &TUploadForm::JpegQuality, 1},
                      NumberCase{"thumb_size", "-1", &TUploadForm::ThumbSize, 180},
                      NumberCase{"thumb_size", "5000", &TUploadForm::ThumbSize, kMaxThumb},
                      NumberCase{"thumb_size", "12x", &TUploadForm::ThumbSize, 180}));

struct FlagCase {
    std::vector<TFormPart> parts;
    bool resize, optimize, watermark;
    TThumbCaption caption;
};

class HostUploadFormFlags : public ::testing::TestWithParam<FlagCase> {};

TEST_P(HostUploadFormFlags, Read) {
    std::vector<TFormPart> parts = GetParam().parts;
    parts.insert(parts.begin(), File("X"));
    TUploadForm form;
    std::string error;
    ASSERT_TRUE(ReadUploadForm(parts, form, error));
    EXPECT_EQ(form.Resize, GetParam().resize);
    EXPECT_EQ(form.Optimize, GetParam().optimize);
    EXPECT_EQ(form.Watermark, GetParam().watermark);
    EXPECT_EQ(form.Caption, GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostUploadFormFlags,
    ::testing::Values(
        FlagCase{{Text("check_thumb", "size")}, false, false, false, TThumbCaption::Size},
        FlagCase{{Text("check_thumb", "SIZE")}, false, false, false, TThumbCaption::Size},
        FlagCase{{Text("check_thumb", "no")}, false, false, false, TThumbCaption::None},
        FlagCase{{Text("check_thumb", "5")}, false, false, false, TThumbCaption::None},
        FlagCase{{Text("check_orig_resize", "0"), Text("check_optimization", "off")}, false, false, false,
                 TThumbCaption::None},
        FlagCase{{Text("check_orig_resize", "on"), Text("check_optimization", "1"), Text("watermark_checked", "1")},
                 true, true, true, TThumbCaption::None},
        // The first part of a name counts, later repeats do not.
        FlagCase{{Text("check_orig_resize", "1"), Text("check_orig_resize", "0")}, true, false, false,
                 TThumbCaption::None}));

}  // namespace
