#pragma once
// The uploaded-pictures list without a window: which dropped or chosen lines
// become entries, how each entry is written as a list-box row, and the
// arithmetic of the list box's progress and scrolling. The controller
// (pic_list_window.cpp, upload_start.cpp) applies these to the list window.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/pic_list.h"

namespace app {

// Row templates of the list box (caption markup, one line per entry).
inline constexpr const char* kListRowHead = "<Top=3;ItemType=2;ImgNum=0>||<Right=30;Color=$000000>[num]:||";
inline constexpr const char* kListRowReducing =
    "<Top=3;ItemType=2;ImgNum=0>||<Right=30;Color=$000000>[num]:||<Color=$FF8900;Style=0;Left=32;> Уменьшение "
    "изображения";
inline constexpr const char* kListRowDone =
    "<Top=3;ItemType=2;ImgNum=0>||<Right=30;Color=$000000>[num]:||<Left=30>Ссылка:||<Color=$53C157;Style=4;Left=80;"
    "ItemType=1>открыть||<Color=$53C157;Style=4;Left=137;ItemType=1>копировать";
inline constexpr const char* kListRowError =
    "<Top=3;ItemType=2;ImgNum=0>||<Right=30;Color=$000000>[num]:||<Color=$FF8900;Left=28>Ошибка загрузки";

// Segments of a done row the user can click.
inline constexpr int32_t kListSegmentDelete = 0;
inline constexpr int32_t kListSegmentOpen = 3;
inline constexpr int32_t kListSegmentCopy = 4;

// A waiting entry's name: the whole text up to 43 characters, otherwise its
// first 17 characters, "..." and its last 23. Counts characters, not bytes.
std::string ListDisplayName(std::string_view Text);

// Row of a waiting entry; the name is shown literally, whatever it contains.
std::string ListRowWaiting(std::string_view Text);
// Row of the entry being sent, with its percentage.
std::string ListRowProgress(int32_t Percent);
// The row RefreshListRows writes for an entry in its state.
std::string ListRowForEntry(const TPicListEntry& Entry);
// All rows, CR LF between them.
std::string ListRowsText(const TPicList& List);

// Percentage of a transfer; 0 while the total is unknown (0 or less).
int32_t ListProgressPercent(int32_t Pos, int32_t Max);

// A "file://" address as a local path ("file:///a%20b.png" -> "/a b.png",
// on Windows "file:///C:/a%20b.png" -> "C:\a b.png"; host "localhost"
// allowed); empty when it is not a local file address.
std::string FileUriToPath(std::string_view Uri);

// Lines of dropped or chosen text that may become entries, in the order
// given: trimmed; "http://" addresses, absolute paths of this system (on
// Windows with a drive or a network share) and "file://" addresses
// (as paths) of pictures (ending in jpeg, jpg, png or gif); lines already in
// the list (compared without letter case) are left out.
std::vector<std::string> FilterPictureLines(std::string_view Text, const TPicList& List);

// The same for files named one by one (dropped, chosen in a dialog): each
// absolute path of a picture is one entry as it is, whatever bytes its name
// holds (a line break in a file name does not split it).
std::vector<std::string> FilterPictureFiles(const std::vector<std::string>& Paths, const TPicList& List);

// Compares two texts ignoring letter case (ASCII, Latin-1 letters and
// Cyrillic; other characters must match exactly).
bool SameTextNoCase(std::string_view a, std::string_view b);

// First visible row that brings entry Index into view in a box of Rows rows
// showing Visible at a time: the entry becomes the third visible row where
// possible. 0 when every row fits.
int32_t FirstVisibleRowForEntry(int32_t Index, int32_t Rows, int32_t Visible);
// The scroll bar's thumb position for a list scrolled to ListScrollPos pixels
// (rounded to nearest, halves to even); 0 when the list does not overflow.
int32_t ScrollBarPosFor(int32_t ScrollMaxPos, int32_t ListCacheImgHeight, int32_t BoxHeight,
                        int32_t ListScrollPos);

}  // namespace app
