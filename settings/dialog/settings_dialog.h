#pragma once
// The application installs the generated settings dialog into its settings:
//     Settings->FormFactory = SettingsDialogFactory();
// A QApplication must exist whenever TSettings::ShowSettings runs.
#include <string>
#include <vector>

#include "settings/settings.h"

struct TSettingsDialogOptions {
    // Items whose text is a secret: their edit shows bullets while the value is
    // stored as it is. The proxy password of the application's catalogue.
    std::vector<std::string> PasswordItems{"EditProxy3"};
};

SettingsFormFactory SettingsDialogFactory(TSettingsDialogOptions options = {});
