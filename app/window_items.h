#pragma once
// The items of the three application windows ("WndMain", "WndOnePic",
// "WndListPics") and the rules that turn stored settings into their look and
// placement. The controller reads the settings; everything here is pure, so
// the layouts can be checked without a display.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "popup/popup_wnd.h"

namespace app {

enum class TAppWindowKind { Main, OnePic, ListPics };

// Everything a window's items depend on, read by the controller at build time.
struct TWindowInputs {
    std::string ResDir;          // skin files folder, with a trailing '/'
    std::string ServAppVer;      // WndMain: newest version the service reports
    bool IsPng = false;          // WndOnePic: format choice
    int32_t OnePicLinkKind = 1;  // WndOnePic: 1 link, 2 picture, 3 preview
    int32_t ListLinkKind = 1;    // WndListPics: same kinds
    int32_t ScrShotWidth = 0;    // WndOnePic: size of the last screenshot
    int32_t ScrShotHeight = 0;
    std::string ScreenshotPath;  // WndOnePic: the last screenshot's file
};

// Green underlined hand-cursor text of the windows' commands.
inline constexpr uint32_t kLinkColor = 0xFF53C157;
// Caption colour of the two large buttons (white; text alpha is the engine's).
inline constexpr uint32_t kButtonTextColor = 0x00FFFFFF;
inline constexpr uint32_t kProgressColor = 0xFFFA9300;
inline constexpr uint32_t kUploadErrorColor = 0xFFFF8900;

// The window item's name, which is also the window's title.
const char* WindowName(TAppWindowKind kind);

// The update notice shows when the service reports a version other than ours.
bool HasUpdateNotice(const std::string& servAppVer);
// "PicExt" selects png only when it is exactly "png".
bool IsPngExt(const std::string& picExt);
// "ViewLink": 1, 2 and 3 are link kinds; anything else counts as 1.
int32_t LinkKindFromSetting(int32_t value);
// Name and caption of the list window's link-kind item for a link kind (1..3).
const char* LinkKindItemName(int32_t kind);
const char* LinkKindCaption(int32_t kind);

// Stored "HorizontalAlign" / "VerticalAlign" (the settings dialog's list
// indices: left/top 0, centre 1, right/bottom 2) to the engine's alignments.
TAlignment HorizontalAlignFromSetting(int32_t value);
TVerticalAlignment VerticalAlignFromSetting(int32_t value);

// Shows or hides the named items of a window (the first of each name).
void SetItemsVisible(TPopupWnd& W, std::initializer_list<const char*> names, bool visible);

// Adds every item of the window, in order, to an empty window object and sets
// its close action; the window's own name goes to its first item.
void AddWindowItems(TPopupWnd& W, TAppWindowKind kind, const TWindowInputs& in);

}  // namespace app
