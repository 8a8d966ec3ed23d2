#pragma once
// One running copy per user and session, and the channel through which a
// later copy hands it a request (show your last window, take a screenshot,
// upload these files) and gets the answer back: text for its stdout and
// stderr, and the status it should end with. Only a process of the same user
// gets through, and every message has a size limit.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class AnswerStream { Out, Err };

// A request heard by the running copy. Answered by Finish, or by going away
// unanswered (the asking copy then learns that no status came).
class IInstanceRequest {
public:
    virtual ~IInstanceRequest() = default;
    // The texts the later copy sent.
    virtual const std::vector<std::string>& Parts() const = 0;
    // Text for the asking copy's stdout or stderr; dropped once it went away.
    virtual void Write(AnswerStream stream, const std::string& text) = 0;
    // Ends the answer with the status the asking copy ends with.
    virtual void Finish(int status) = 0;
};

struct InstanceAnswer {
    bool reached = false;       // a running copy of this user took the request
    std::optional<int> status;  // its answer; nothing when it went away first
};

class ISingleInstance {
public:
    virtual ~ISingleInstance() = default;
    // True when this process is the first copy; it holds the lock from now
    // on. Needs no application object.
    virtual bool Acquire() = 0;
    // As a later copy: hands the request to the running copy and relays its
    // text as it comes, until the status. Blocks; needs no application object.
    virtual InstanceAnswer Ask(const std::vector<std::string>& parts,
                               const std::function<void(AnswerStream, const std::string&)>& onText) = 0;
    // The first copy starts hearing requests; needs the application object.
    virtual void StartListening() = 0;
    // Heard on the UI thread; whoever takes the request answers it when done.
    std::function<void(std::unique_ptr<IInstanceRequest>)> OnRequest;
};

std::unique_ptr<ISingleInstance> CreateSingleInstance(const std::string& name);

}  // namespace platform
