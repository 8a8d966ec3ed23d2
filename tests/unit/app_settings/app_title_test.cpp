// The application's title, which names its autostart entry (the XDG entry's
// file, the Run value on Windows): taken from the executable's name.
#include <gtest/gtest.h>

#include "app/autostart.h"

namespace {

struct TitleCase {
    const char* exe;
    const char* title;
};

class AppTitleTest : public testing::TestWithParam<TitleCase> {};

TEST_P(AppTitleTest, TitleComesFromTheExecutableName) {
    EXPECT_EQ(AppTitleFromExePath(GetParam().exe), GetParam().title);
}

INSTANTIATE_TEST_SUITE_P(Names, AppTitleTest,
                         testing::Values(TitleCase{"/opt/vornika/vornika", "Vornika"},
                                         TitleCase{"/x/VORNIKA.EXE", "Vornika"}, TitleCase{"/x/vorNika", "Vornika"},
                                         TitleCase{"/x/my.app.bin", "My"}, TitleCase{"/x/Snap-Tool", "Snap-tool"},
                                         TitleCase{"/a.b/tool", "Tool"}));

#ifdef _WIN32
INSTANTIATE_TEST_SUITE_P(WindowsNames, AppTitleTest,
                         testing::Values(TitleCase{"C:\\Program Files\\Vornika\\VORNIKA.EXE", "Vornika"},
                                         TitleCase{"C:\\my.apps\\tool.exe", "Tool"},
                                         TitleCase{"D:/x.y/Snap.exe", "Snap"}));
#endif

}  // namespace
