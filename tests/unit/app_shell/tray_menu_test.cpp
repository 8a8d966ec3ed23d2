#include <gtest/gtest.h>

#include "app/tray_menu.h"
#include "resources/resources.h"

namespace {

TEST(TrayMenu, EntriesInOrderWithTheirExactCaptionsAndPictures) {
    struct Expected {
        const char* caption;
        const char* image;
        TTrayCommand command;
    };
    const Expected expected[] = {
        {"C\xD0\xBA\xD1\x80\xD0\xB8\xD0\xBD\xD1\x88\xD0\xBE\xD1\x82 \xD0\xBE\xD0\xB1\xD0\xBB\xD0\xB0\xD1\x81\xD1\x82\xD0\xB8",
         "select2", TTrayCommand::RegionShot},  // Latin C, then Cyrillic "криншот области"
        {"Скриншот всего экрана", "fscreen2", TTrayCommand::ScreenShot},
        {"-", "", TTrayCommand::None},
        {"Загруженные изображения", "images", TTrayCommand::UploadedPictures},
        {"-", "", TTrayCommand::None},
        {"Настройки", "setting", TTrayCommand::Settings},
        {"-", "", TTrayCommand::None},
        {"О программе", "information", TTrayCommand::About},
        {"-", "", TTrayCommand::None},
        {"Выход", "exit", TTrayCommand::Exit},
    };
    const auto& entries = TrayMenuEntries();
    ASSERT_EQ(entries.size(), std::size(expected));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(entries[i].Name);
        EXPECT_EQ(entries[i].Caption, expected[i].caption);
        EXPECT_EQ(entries[i].Image, expected[i].image);
        EXPECT_EQ(entries[i].Command, expected[i].command);
        if (!entries[i].Image.empty()) {
            EXPECT_FALSE(FindResource(entries[i].Image).empty()) << "picture is built in";
        }
    }
    EXPECT_EQ(static_cast<unsigned char>(entries[0].Caption[0]), 'C') << "the first letter is the Latin C (U+0043)";
}

}  // namespace
