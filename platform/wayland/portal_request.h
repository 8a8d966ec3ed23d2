#pragma once
// One call to a desktop portal method that answers later through a Request
// object's Response signal (the org.freedesktop.portal.Request pattern).
#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>

#include <functional>

namespace platform::wayland {

inline constexpr char kPortalService[] = "org.freedesktop.portal.Desktop";
inline constexpr char kPortalPath[] = "/org/freedesktop/portal/desktop";

// The portal's answer: 0 success, 1 cancelled by the user, 2 other failure.
// A call the portal refuses outright (no such portal, no such method) comes
// back as 2 with the D-Bus error's name in results["error"].
using PortalAnswer = std::function<void(uint32_t response, const QVariantMap& results)>;

class PortalRequest : public QObject {
    Q_OBJECT
public:
    // Sends interface.method(leadingArgs..., options) with a fresh
    // handle_token added to options. answer is called once, on this object's
    // thread, unless the object goes away first.
    PortalRequest(QDBusConnection bus, const QString& interface, const QString& method,
                  const QVariantList& leadingArgs, QVariantMap options, PortalAnswer answer);
    ~PortalRequest() override;

private slots:
    void OnResponse(uint response, const QVariantMap& results);

private:
    void Listen(const QString& path);
    void StopListening();
    void Finish(uint32_t response, const QVariantMap& results);

    QDBusConnection FBus;
    QString FPath;  // the Request object listened to
    PortalAnswer FAnswer;
};

// A token for handle_token / session_handle_token: letters, digits and '_'.
QString NewPortalToken();

}  // namespace platform::wayland
