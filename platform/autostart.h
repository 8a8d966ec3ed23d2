#pragma once
// The entry that starts the program hidden (with "/hide") when the user logs
// on, named by the program's title: a file of the XDG autostart folder on
// Linux, a value of the user's Run key on Windows. When it is written or
// removed is the application's rule; this is only the entry.
#include <memory>
#include <string>

namespace platform {

class IAutoStartEntry {
public:
    virtual ~IAutoStartEntry() = default;
    virtual bool Exists() = 0;
    // Writes the entry for the executable; failures are ignored.
    virtual void Create() = 0;
    virtual void Remove() = 0;
};

// Nothing when this session has no place for such an entry.
std::unique_ptr<IAutoStartEntry> AutoStartEntry(const std::string& Title, const std::string& ExePath);

// How a shell or a desktop's key binding starts this executable.
std::string ProgramCommand(const std::string& ExePath);

}  // namespace platform
