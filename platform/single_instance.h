#pragma once
// One running copy per user.
#include <functional>
#include <memory>
#include <string>

namespace platform {

class ISingleInstance {
public:
    virtual ~ISingleInstance() = default;
    // True when this process is the first copy. Otherwise the running copy has
    // been asked to restore its last window, and this one should end.
    // Needs no application object, so a second copy can end before it
    // connects to the display.
    virtual bool Acquire() = 0;
    // Starts hearing requests from later copies; needs the application object.
    virtual void StartListening() = 0;
    // Heard in the first copy when a second one starts.
    std::function<void()> OnRestoreRequest;
};

std::unique_ptr<ISingleInstance> CreateSingleInstance(const std::string& name);

}  // namespace platform
