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
    virtual bool Acquire() = 0;
    // Heard in the first copy when a second one starts.
    std::function<void()> OnRestoreRequest;
};

std::unique_ptr<ISingleInstance> CreateSingleInstance(const std::string& name);

}  // namespace platform
