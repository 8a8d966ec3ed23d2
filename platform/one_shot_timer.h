#pragma once
#include <functional>
#include <memory>

namespace platform {

// A timer that fires once per Start on the UI thread.
class IOneShotTimer {
public:
    virtual ~IOneShotTimer() = default;
    virtual void Start(int intervalMs) = 0;
    virtual void Stop() = 0;
    virtual bool Enabled() const = 0;
    std::function<void()> OnTimer;
};

std::unique_ptr<IOneShotTimer> CreateOneShotTimer();

}  // namespace platform
