/*
 * Makes each settings dialog as the Windows form, and gives every form a copy of the password
 * items the factory took from its options.
 */
#include "settings/dialog/settings_dialog.h"

#include "settings/dialog/win32/form_settings.h"

SettingsFormFactory SettingsDialogFactory(TSettingsDialogOptions options) {
    return [options = std::move(options)](TSettings& settings, const std::string& caption, int width,
                                          int height) -> std::unique_ptr<ISettingsForm> {
        return std::make_unique<win32dialog::TFormSettings>(settings, caption, width, height, options.PasswordItems);
    };
}
