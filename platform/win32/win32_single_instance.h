#pragma once
// Names of the single-instance lock and channel, for the tests.
#include <string>

namespace platform::win32 {

// "Local\<name>": one running copy per session.
std::wstring InstanceMutexName(const std::string& name);
// "\\.\pipe\<name>-<user's SID>-<session id>": the running copy's channel,
// one per user and session (pipe names are shared by every session).
std::wstring InstancePipeName(const std::string& name);

}  // namespace platform::win32
