#pragma once
// Print, Alt+Print and Ctrl+Print through the global-shortcuts desktop
// portal: offered to the desktop as suggestions the user may change there.
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

#include "platform/hotkeys.h"

namespace platform::wayland {

class PortalRequest;

// The portal's name for a hotkey, and the trigger suggested for it.
struct ShortcutName {
    const char* id;
    const char* trigger;      // XDG shortcut notation
    const char* description;  // shown in the desktop's shortcut settings
};
ShortcutName ShortcutNameOf(HotkeyModifier modifier);

class PortalShortcuts final : public QObject, public IGlobalHotkeys {
    Q_OBJECT
public:
    // settled(true) once the portal has bound the keys, settled(false) when
    // there is no portal or it refused; called once.
    explicit PortalShortcuts(std::function<void(bool bound)> settled);
    ~PortalShortcuts() override;

    // The key is handed to the portal once the event loop runs (all keys of
    // one start in one request); true while a portal may still take it.
    bool Register(int id, HotkeyModifier modifier) override;
    void Unregister(int id) override;

private slots:
    void OnActivated(const QDBusMessage& signal);

private:
    void Start();
    void Bind();
    void Settle(bool bound);
    void CloseSession();

    std::map<int, HotkeyModifier> FKeys;
    std::function<void(bool)> FSettled;
    bool FStarted = false;
    bool FFailed = false;
    QString FSession;
    std::unique_ptr<PortalRequest> FRequest;
};

}  // namespace platform::wayland
