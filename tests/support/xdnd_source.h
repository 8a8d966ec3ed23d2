#pragma once
// A drag source speaking the X drag-and-drop protocol (XDND) the way a browser
// or a file manager does, for end-to-end tests of drop targets.
//
// One call of Drag runs one whole drag: it finds the XdndAware top-level
// window under a root point, sends XdndEnter and XdndPosition (copy), waits
// for XdndStatus, then sends XdndDrop when the target accepted (or XdndLeave
// when it refused or when asked to cancel), serves the target's requests for
// the XdndSelection in the offered types, and waits for XdndFinished. Every
// wait is bounded by the overall time limit.
//
// Drag blocks while it waits for the target. When the target lives in the
// same process on another connection (a toolkit window), run Drag on a
// thread of its own and keep the toolkit's event loop going meanwhile: a
// toolkit reads dropped data synchronously and would otherwise wait for us.
#include <xcb/xcb.h>

#include <chrono>
#include <string>
#include <vector>

namespace testsupport {

// One type the source offers and the bytes it hands out for it.
struct DragOffer {
    std::string type;  // a MIME type or an X target name such as UTF8_STRING
    std::string data;
    bool unreadable = false;  // listed, but every request for it is refused
};

struct DragOptions {
    int rootX = 0;
    int rootY = 0;
    std::vector<DragOffer> offers;
    // Positions sent before the drop, each answered by XdndStatus; all must
    // lie over the same target window. Empty: one position at (rootX, rootY).
    std::vector<std::pair<int, int>> path;
    // Release over an accepting target with XdndLeave instead of XdndDrop
    // (the user pressed Escape).
    bool cancel = false;
    std::chrono::milliseconds limit{8000};
};

struct DragResult {
    bool targetFound = false;  // an XdndAware window was under the point
    xcb_window_t target = XCB_WINDOW_NONE;
    uint32_t version = 0;      // the protocol version used
    bool statusReceived = false;
    bool accepted = false;     // the accept flag of the last XdndStatus
    std::string statusAction;  // the action of the last XdndStatus ("" for None)
    bool dropSent = false;
    bool leaveSent = false;
    bool finished = false;        // XdndFinished arrived
    bool finishAccepted = false;  // its "drop performed" flag
    std::string finishAction;     // its action ("" for None)
    std::vector<std::string> requested;  // types the target asked for, in order
    std::string error;                   // why the drag stopped early; empty when it ran to its end
};

class XdndSource {
public:
    // Uses the caller's connection; creates a small unmapped source window.
    explicit XdndSource(xcb_connection_t* connection);
    ~XdndSource();
    XdndSource(const XdndSource&) = delete;
    XdndSource& operator=(const XdndSource&) = delete;

    bool ok() const { return FWindow != XCB_WINDOW_NONE; }
    xcb_window_t window() const { return FWindow; }

    DragResult Drag(const DragOptions& options);

    // The XdndAware top-level window under a root point, or none; also its
    // XdndAware version.
    xcb_window_t TargetAt(int rootX, int rootY, uint32_t* version = nullptr) const;

private:
    xcb_atom_t Atom(const std::string& name) const;
    std::string AtomName(xcb_atom_t atom) const;
    xcb_timestamp_t ServerTime();
    void SendClient(xcb_window_t to, const char* type, uint32_t d0, uint32_t d1, uint32_t d2, uint32_t d3,
                    uint32_t d4);
    void AnswerSelectionRequest(const xcb_selection_request_event_t& request, const DragOptions& options,
                                DragResult& result);

    xcb_connection_t* FConnection = nullptr;
    xcb_window_t FRoot = XCB_WINDOW_NONE;
    xcb_window_t FWindow = XCB_WINDOW_NONE;
};

}  // namespace testsupport
