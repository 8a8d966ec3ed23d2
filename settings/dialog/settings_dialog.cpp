/*
 * The factory captures the options by value, so every dialog it makes gets the same password
 * items.
 */
#include "settings/dialog/settings_dialog.h"

#include "settings/dialog/form_settings.h"

SettingsFormFactory SettingsDialogFactory(TSettingsDialogOptions options) {
    return [options = std::move(options)](TSettings& settings, const std::string& caption, int width,
                                          int height) -> std::unique_ptr<ISettingsForm> {
        return std::make_unique<TFormSettings>(settings, caption, width, height, options.PasswordItems);
    };
}
