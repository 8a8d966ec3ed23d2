#pragma once
// Where a command's results go: the terminal of the command itself, or the
// channel back to the copy that asked the running program.
#include <string>

namespace app {

class ICommandOutput {
public:
    virtual ~ICommandOutput() = default;
    virtual void Out(const std::string& Text) = 0;
    virtual void Err(const std::string& Text) = 0;
    // Whether a progress bar may be drawn on stderr (it is a terminal).
    virtual bool ProgressWanted() const = 0;
    // The command is over; Status is what the command ends with.
    virtual void Finish(int Status) = 0;
};

}  // namespace app
