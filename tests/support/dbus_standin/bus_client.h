#pragma once
// Calls a test makes on the session bus, as a desktop's tray or shortcut
// service would.
#include <QString>

// Clicks the entry labelled label in the menu of the first item the watcher
// knows (com.canonical.dbusmenu Event "clicked"). 0 when sent.
int ClickTrayMenu(const QString& label);

// Asks the shortcuts backend to fire shortcut id. 0 when it did.
int ActivateShortcut(const QString& id);
