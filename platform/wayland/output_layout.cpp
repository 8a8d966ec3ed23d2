#include "platform/wayland/output_layout.h"

#include <algorithm>
#include <cmath>

namespace platform::wayland {
namespace {

// Scales closer than this to a whole number are that number: a logical size
// rounded by the compositor must not turn 2 into 2.0007.
constexpr double kWholeScaleSlack = 0.01;

bool QuarterTurned(int transform) { return transform % 2 == 1; }

}  // namespace

Screen ScreenOf(const OutputDescription& o) {
    const int scale = std::max(o.scale, 1);
    int deviceWidth = o.modeWidth, deviceHeight = o.modeHeight;
    if (QuarterTurned(o.transform)) std::swap(deviceWidth, deviceHeight);
    Screen s;
    if (deviceWidth <= 0 || deviceHeight <= 0) return s;
    if (o.logical && !o.logical->empty()) {
        s.rect = *o.logical;
        const double ratio = static_cast<double>(deviceWidth) / s.rect.width;
        s.scale = std::abs(ratio - std::round(ratio)) < kWholeScaleSlack ? std::round(ratio) : ratio;
        if (s.scale <= 0) s.scale = 1.0;
    } else {
        s.rect = {o.x, o.y, deviceWidth / scale, deviceHeight / scale};
        s.scale = scale;
    }
    return s;
}

ScreenList ScreensOf(const std::vector<OutputDescription>& outputs, const std::string& focusedName) {
    ScreenList screens;
    std::size_t primary = outputs.size();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Screen s = ScreenOf(outputs[i]);
        if (s.rect.empty()) continue;
        if (!focusedName.empty() && outputs[i].name == focusedName) primary = screens.size();
        screens.push_back(s);
    }
    if (screens.empty()) return screens;
    if (primary == outputs.size()) {
        auto origin = std::find_if(screens.begin(), screens.end(),
                                   [](const Screen& s) { return s.rect.x == 0 && s.rect.y == 0; });
        primary = origin != screens.end() ? static_cast<std::size_t>(origin - screens.begin()) : 0;
    }
    screens[primary].primary = true;
    return screens;
}

}  // namespace platform::wayland
