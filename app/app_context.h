#pragma once
// What the parts of the controller share: the settings, the application's
// state, the desktop's services, the hosting service and the one callback
// every window, the overlay and every upload worker report to. The
// controller owns all of them and outlives its parts.
#include "common/events.h"

class TSettings;
struct ServiceConfig;
namespace app {
struct TAppState;
}
namespace platform {
class IDesktop;
}

struct TAppContext {
    TSettings& Settings;
    app::TAppState& State;
    platform::IDesktop& Desktop;
    const ServiceConfig& Service;
    TEventProc EventProc;
};
