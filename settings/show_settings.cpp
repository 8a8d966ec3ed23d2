// TSettings::ShowSettings: the model's side of the settings dialog. The dialog
// itself is built by the factory the application installs (settings/dialog).
#include "settings/settings.h"

namespace {

// Clears the open-dialog marker on every way out, exceptions included.
class TFormSettingsScope {
public:
    explicit TFormSettingsScope(ISettingsForm*& formSettings) : FFormSettings(formSettings) {}
    ~TFormSettingsScope() { FFormSettings = nullptr; }
    TFormSettingsScope(const TFormSettingsScope&) = delete;
    TFormSettingsScope& operator=(const TFormSettingsScope&) = delete;

private:
    ISettingsForm*& FFormSettings;
};

}  // namespace

int TSettings::ShowSettings(const std::string& Caption, int Width, int Height) {
    if (FormSettings != nullptr) {
        // Already open: only bring it forward.
        FormSettings->BringToFront();
        return 2;
    }
    if (!FormFactory) return 2;

    // The dialog edits copies; the committed values stay as they are until OK.
    for (const auto& item : FItems) {
        item->TempValueBool = item->ValueBool;
        item->TempValueInt = item->ValueInt;
        item->TempValueStr = item->ValueStr;
    }

    int result = 2;
    {
        TFormSettingsScope scope(FormSettings);
        std::unique_ptr<ISettingsForm> form = FormFactory(*this, Caption, Width, Height);
        if (!form) return 2;
        FormSettings = form.get();
        result = form->RunModal() == 1 ? 1 : 2;
        // The form goes first, then the marker (scope ends in reverse order).
    }

    if (result == 1) {
        // Only what a page shows is committed: a value some other part of the
        // program wrote while the dialog was open (a window position, the user
        // identifier after an upload) must not be put back to its old value.
        for (const auto& item : FItems) {
            if (item->PageName.empty()) continue;
            item->ValueBool = item->TempValueBool;
            item->ValueInt = item->TempValueInt;
            item->ValueStr = item->TempValueStr;
            item->SaveToIniFile();
        }
    }
    return result;
}
