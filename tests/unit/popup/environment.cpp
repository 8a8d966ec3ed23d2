#include "popup_test_util.h"

// Qt text and image code needs the application object (offscreen here).
static testing::Environment* const gui_environment =
    testing::AddGlobalTestEnvironment(new popup_test::GuiEnvironment);
