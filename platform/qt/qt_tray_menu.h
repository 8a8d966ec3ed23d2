#pragma once
// The tray icon's menu as Qt shows it: the items are kept as given and the
// QMenu (with its pictures) is made when it is first needed.
#include <memory>
#include <string>
#include <vector>

#include "platform/tray_icon.h"

class QMenu;
class QPixmap;

namespace platform::qt {

// A built-in picture decoded with our own PNG codec: Qt's image reader would
// load its format plugins into an otherwise idle tray program. Null when the
// resource is missing.
QPixmap ResourcePixmap(const std::string& name);

class TrayMenu {
public:
    TrayMenu();
    ~TrayMenu();
    TrayMenu(const TrayMenu&) = delete;
    TrayMenu& operator=(const TrayMenu&) = delete;

    void SetItems(std::vector<TrayMenuItem> items);
    // The menu with the current items, made at the first call.
    QMenu& Menu();
    // Opens the menu with its corner at a screen point.
    void PopupAt(int x, int y);

private:
    void Fill();

    std::vector<TrayMenuItem> FItems;
    std::unique_ptr<QMenu> FMenu;
};

}  // namespace platform::qt
