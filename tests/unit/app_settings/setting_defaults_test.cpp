// Every setting through a real INI file: a fresh start reads each one's
// default, whoever reads it first (the catalogue at start-up or a reader
// before it); a value a user writes under the documented section and name is
// what the program reads; and a value the program writes comes back in the
// next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <variant>

#include "app/setting_keys.h"
#include "app/settings_catalogue.h"
#include "settings/settings.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::TTempDir;
using testsupport::WriteBytes;

using Key = std::variant<TBoolKey, TIntKey, TStrKey>;

struct SettingCase {
    Key key;
    std::string fresh;   // what a fresh start reads, as the INI file writes it
    std::string stored;  // another value, as a user writes it in the file
};

template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};

std::string Section(const Key& key) {
    return std::visit([](const auto& k) { return std::string(k.Section); }, key);
}
std::string Name(const Key& key) {
    return std::visit([](const auto& k) { return std::string(k.Name); }, key);
}

// The value read through the key, written as the INI file writes it.
std::string Read(TSettings& s, const Key& key) {
    return std::visit(Overloaded{[&](const TBoolKey& k) { return std::string(s.ReadSettingsItemBool(k) ? "1" : "0"); },
                                 [&](const TIntKey& k) { return std::to_string(s.ReadSettingsItemInt(k)); },
                                 [&](const TStrKey& k) { return s.ReadSettingsItemStr(k); }},
                      key);
}

void Write(TSettings& s, const Key& key, const std::string& text) {
    std::visit(Overloaded{[&](const TBoolKey& k) { s.WriteSettingsItem(k, text == "1"); },
                          [&](const TIntKey& k) { s.WriteSettingsItem(k, static_cast<int32_t>(std::stoi(text))); },
                          [&](const TStrKey& k) { s.WriteSettingsItem(k, text); }},
               key);
}

// The defaults a user finds on a first start, and a value of each kind.
const SettingCase kSettings[] = {
    {keys::Form::WndPosX, "0", "120"},
    {keys::Form::WndPosY, "0", "-40"},
    {keys::Form::Align, "1", "0"},
    {keys::Form::VerticalAlign, "2", "0"},
    {keys::Form::HorizontalAlign, "1", "2"},
    {keys::Form::VerticalDelta, "-10", "25"},
    {keys::Form::HorizontalDelta, "0", "7"},
    {keys::Form::ShowFormStart, "1", "0"},
    {keys::Auto::NotShowFormAfterScreenshot, "0", "1"},
    {keys::Auto::AutoStart, "1", "0"},
    {keys::Auto::AutoUploadScreenShot, "0", "1"},
    {keys::Auto::AutoUploadPicList, "0", "1"},
    {keys::Auto::AutoLinkToClipboard, "1", "0"},
    {keys::Screenshot::UseZoom, "1", "0"},
    {keys::Screenshot::ZoomCountX, "51", "13"},
    {keys::Screenshot::ZoomCountY, "31", "7"},
    {keys::Screenshot::ZoomScale, "9", "4"},
    {keys::Screenshot::Screen, "0", "2"},
    {keys::PictureSize::PicResize, "0", "1"},
    {keys::PictureSize::PicResizeType, "0", "2"},
    {keys::PictureSize::PicResizeSize, "1024", "800"},
    {keys::Upload::WatermarkText, "", "http://example.org/mark.png"},
    {keys::Upload::Watermark, "0", "1"},
    {keys::Upload::ResizePicSize, "640", "320"},
    {keys::Upload::ResizePic, "0", "1"},
    {keys::Upload::QualityJPEG, "75", "90"},
    {keys::Upload::ConvertToJPEG, "0", "1"},
    {keys::Upload::SizePreview, "180", "250"},
    {keys::Upload::Preview, "0", "1"},
    {keys::Upload::PreviewText, "Увеличить", "Открыть"},
    {keys::Upload::puid, "", "a1b2c3"},
    {keys::Upload::ServAppVer, "", "1.1"},
    {keys::Proxy::Proxy, "0", "1"},
    {keys::Proxy::ProxyServer, "", "proxy.local"},
    {keys::Proxy::ProxyLogin, "", "user"},
    {keys::Proxy::ProxyPass, "", "secret"},
    {keys::Proxy::ProxyPort, "0", "3128"},
    {keys::OnePic::PicExt, "jpg", "png"},
    {keys::OnePic::ViewLink, "1", "3"},
    {keys::ListPics::ViewLink, "1", "2"},
    {keys::Service::Domain, "localhost:8642", "pictures.example:8080"},
    {keys::Service::ShareVk, "vk.com", "vk.example"},
    {keys::Service::ShareTwitter, "twitter.com", "twitter.example"},
    {keys::Service::ShareOk, "connect.ok.ru", "ok.example"},
    {keys::Service::ShareFacebook, "www.facebook.com", "facebook.example"},
    {keys::Service::AnswerTimeout, "120", "30"},
};

TEST(SettingDefaults, FreshStartReadsEachDefaultWhoeverReadsFirst) {
    for (const SettingCase& c : kSettings) {
        SCOPED_TRACE(Section(c.key) + "/" + Name(c.key));
        TTempDir dir;
        const std::string ini = dir.File("vornika.ini");
        {
            TSettings started(ini);
            InitSettings(started, [] {});
            EXPECT_EQ(Read(started, c.key), c.fresh) << "after the catalogue";
        }
        {
            TSettings early(ini);
            EXPECT_EQ(Read(early, c.key), c.fresh) << "before any catalogue";
        }
        EXPECT_FALSE(std::filesystem::exists(ini)) << "reading never creates the file";
    }
}

TEST(SettingDefaults, ValueInTheFileIsReadUnderItsSectionAndName) {
    for (const SettingCase& c : kSettings) {
        SCOPED_TRACE(Section(c.key) + "/" + Name(c.key));
        TTempDir dir;
        const std::string ini = dir.File("vornika.ini");
        std::string text = "[";
        text.append(Section(c.key)).append("]\r\n").append(Name(c.key)).append("=").append(c.stored).append("\r\n");
        WriteBytes(ini, text);
        TSettings s(ini);
        InitSettings(s, [] {});
        EXPECT_EQ(Read(s, c.key), c.stored);
    }
}

// Also for settings nobody has read yet in this run: a write is never lost.
TEST(SettingDefaults, WrittenValueComesBackInTheNextRun) {
    for (const SettingCase& c : kSettings) {
        SCOPED_TRACE(Section(c.key) + "/" + Name(c.key));
        TTempDir dir;
        const std::string ini = dir.File("vornika.ini");
        WriteBytes(ini, "");
        {
            TSettings first(ini);
            Write(first, c.key, c.stored);
        }
        TSettings next(ini);
        InitSettings(next, [] {});
        EXPECT_EQ(Read(next, c.key), c.stored);
    }
}

}  // namespace
