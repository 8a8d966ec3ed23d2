#pragma once
// Drops onto a popup window, handed to its listener as the X11 host hands
// them: dropped files as their paths (HostDropFiles), a dragged address or
// text as text (HostDropText), the files first and text only when no file
// came. Shell file drops arrive as WM_DROPFILES, drags from other programs
// through OLE (files, "UniformResourceLocatorW" addresses, CF_UNICODETEXT).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which they build on.
#include <oleidl.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace platform {
class IPopupHostListener;
}

namespace platform::win32 {

// What a drop brings.
struct TDropContent {
    std::vector<std::string> Files;  // local paths, UTF-8
    std::string Text;                // the address or text, UTF-8; empty when files came
    bool Empty() const { return Files.empty() && Text.empty(); }
};

std::vector<std::string> DroppedFiles(HDROP drop);
TDropContent ReadDropData(IDataObject* data);

// The OLE drop target of a popup window (one reference, the caller's).
IDropTarget* CreatePopupDropTarget(IPopupHostListener* listener);

// Makes window take drops of both kinds for listener until it is destroyed.
// OLE must be initialised on this thread for the OLE drags (the UI thread
// does so); without it only shell file drops arrive.
void AcceptPopupDrops(HWND window, IPopupHostListener* listener);

}  // namespace platform::win32
