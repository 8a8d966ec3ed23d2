/*
 * Takes drops onto a popup window by two routes and hands what they bring to the window's
 * listener. Shell drops arrive as WM_DROPFILES through a window subclass, and OLE drags arrive
 * through a reference-counted drop target. Both routes build a TDropContent and pass it through
 * HandOver. The subclass procedure revokes the OLE registration and removes itself while the
 * window is destroyed.
 */
#include "platform/win32/win32_popup_drops.h"

#include <commctrl.h>

#include <atomic>
#include <memory>

#include "common/wide_text.h"
#include "platform/popup_window_host.h"
#include "platform/win32/win32_global_text.h"

namespace platform::win32 {
namespace {

// The id given to both SetWindowSubclass and RemoveWindowSubclass. The removal finds the subclass
// only when both calls use the same value.
constexpr UINT_PTR kDropSubclass = 0x56445250;  // this file's subclass of the popup window

// The global memory of one format of data, released with the object.
class TStorage {
public:
    TStorage(IDataObject* data, CLIPFORMAT format) {
        FORMATETC wanted{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        // FOk is set only when GetData succeeded with an HGLOBAL medium. Global() returns null in
        // every other case, and the destructor releases only a medium it got.
        FOk = data && SUCCEEDED(data->GetData(&wanted, &FMedium)) && FMedium.tymed == TYMED_HGLOBAL;
    }
    ~TStorage() {
        if (FOk) ReleaseStgMedium(&FMedium);
    }
    TStorage(const TStorage&) = delete;
    TStorage& operator=(const TStorage&) = delete;
    HGLOBAL Global() const { return FOk ? FMedium.hGlobal : nullptr; }

private:
    STGMEDIUM FMedium{};
    bool FOk = false;
};

// Files go before text. An empty content makes no call, and a null listener gets nothing.
void HandOver(IPopupHostListener* listener, const TDropContent& content) {
    if (!listener) return;
    if (!content.Files.empty()) listener->HostDropFiles(content.Files);
    if (!content.Text.empty()) listener->HostDropText(content.Text);
}

class TPopupDropTarget final : public IDropTarget {
public:
    explicit TPopupDropTarget(IPopupHostListener* listener) : FListener(listener) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IDropTarget) {
            *out = static_cast<IDropTarget*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefs; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --FRefs;
        if (left == 0) delete this;  // COM's own lifetime rule: the last reference frees it
        return left;
    }

    // The data is read once on entry. DragOver is given no data object, so it only repeats this
    // verdict.
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        FUsable = !ReadDropData(data).Empty();
        return Answer(effect);
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override { return Answer(effect); }
    HRESULT STDMETHODCALLTYPE DragLeave() override {
        FUsable = false;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) override {
        const TDropContent content = ReadDropData(data);
        FUsable = !content.Empty();
        Answer(effect);
        // The listener may destroy the window, and with it the last other
        // reference to this target: hold one until the hand-over is done.
        AddRef();
        HandOver(FListener, content);
        Release();
        return S_OK;
    }

private:
    HRESULT Answer(DWORD* effect) const {
        // Copy is the only effect offered, and only when the drag allows it. A source that offers
        // just DROPEFFECT_MOVE gets DROPEFFECT_NONE.
        if (effect) *effect = FUsable && (*effect & DROPEFFECT_COPY) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
        return S_OK;
    }

    // Starts at one, which is the creator's reference.
    std::atomic<ULONG> FRefs{1};
    IPopupHostListener* FListener;
    bool FUsable = false;
};

LRESULT CALLBACK DropSubclassProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR data) {
    auto* listener = reinterpret_cast<IPopupHostListener*>(data);
    switch (msg) {
        case WM_DROPFILES: {
            auto drop = reinterpret_cast<HDROP>(wp);
            TDropContent content;
            content.Files = DroppedFiles(drop);
            // The paths are copied out before DragFinish frees the drop's memory. The message is
            // not passed on.
            DragFinish(drop);
            HandOver(listener, content);
            return 0;
        }
        // Releases the OLE registration's reference to the target while the window still exists.
        case WM_DESTROY: RevokeDragDrop(hwnd); break;
        case WM_NCDESTROY: RemoveWindowSubclass(hwnd, &DropSubclassProc, kDropSubclass); break;
        default: break;
    }
    return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

std::vector<std::string> DroppedFiles(HDROP drop) {
    std::vector<std::string> files;
    // Index 0xFFFFFFFF asks for the file count. For each file, a length query sizes the buffer
    // with room for the terminator, and the resize keeps only the characters copied. For example,
    // a 10-character path gets 11 slots and is cut back to 10.
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size())));
        if (!path.empty()) files.push_back(Utf8FromWide(path));
    }
    return files;
}

TDropContent ReadDropData(IDataObject* data) {
    TDropContent content;
    if (!data) return content;
    if (TStorage files(data, CF_HDROP); files.Global())
        content.Files = DroppedFiles(static_cast<HDROP>(files.Global()));
    // Files take precedence: text is read only when no path came.
    if (!content.Files.empty()) return content;
    // A dragged link names its address; other text is taken as it is.
    static const auto urlFormat = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocatorW"));
    // The address format is tried before plain text, and the first non-empty text ends the loop.
    for (const CLIPFORMAT format : {urlFormat, static_cast<CLIPFORMAT>(CF_UNICODETEXT)}) {
        TStorage text(data, format);
        if (text.Global()) content.Text = GlobalWideText(text.Global());
        if (!content.Text.empty()) break;
    }
    return content;
}

IDropTarget* CreatePopupDropTarget(IPopupHostListener* listener) {
    return std::make_unique<TPopupDropTarget>(listener).release();  // owned by its references from here on
}

void AcceptPopupDrops(HWND window, IPopupHostListener* listener) {
    if (!window) return;
    SetWindowSubclass(window, &DropSubclassProc, kDropSubclass, reinterpret_cast<DWORD_PTR>(listener));
    DragAcceptFiles(window, TRUE);
    IDropTarget* target = CreatePopupDropTarget(listener);
    RegisterDragDrop(window, target);  // holds its own reference when it succeeds
    // Drops the creator's reference, which leaves the registration's as the only one. If
    // registration failed, the count reaches zero here and the target is freed.
    target->Release();
}

}  // namespace platform::win32
