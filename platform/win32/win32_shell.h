#pragma once
// The UI thread of the Windows backend: the thread that made the application
// object runs the message loop, owns every window and hears every hand-off.
namespace platform::win32 {

// Makes the calling thread the UI thread (the first call wins) and readies
// COM and OLE on it for the dialogs and drops.
void AttachUiThread();
bool IsUiThread();
// Handles the messages waiting now; a quit request stays queued for the loop.
void PumpPendingMessages();

}  // namespace platform::win32
