#include "common/upload_protocol.h"

#include <cfenv>
#include <cmath>

#include "common/text.h"

namespace upload {
namespace {

// Rounds to the nearest integer, halves to the even neighbour, whatever
// rounding mode the thread was left in.
int32_t Nearest(double x) {
    const int saved = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double r = std::nearbyint(x);
    std::fesetround(saved);
    return static_cast<int32_t>(r);
}

}  // namespace

bool IsCheckedValue(std::string_view Value) {
    const std::string v = LowerAscii(TrimBlanks(Value));
    return v == "1" || v == "on" || v == "true" || v == "yes";
}

std::string_view ThumbCaptionValue(TThumbCaption Caption) {
    switch (Caption) {
        case TThumbCaption::Size: return "size";
        case TThumbCaption::Text: return "text";
        case TThumbCaption::None: break;
    }
    return "no";
}

TThumbCaption ThumbCaptionFromValue(std::string_view Value) {
    const std::string v = LowerAscii(TrimBlanks(Value));
    if (v == ThumbCaptionValue(TThumbCaption::Size)) return TThumbCaption::Size;
    if (v == ThumbCaptionValue(TThumbCaption::Text)) return TThumbCaption::Text;
    return TThumbCaption::None;
}

TThumbCaption ThumbCaptionFromSetting(int32_t CheckThumb) {
    return CheckThumb == 0 ? TThumbCaption::Size : CheckThumb == 1 ? TThumbCaption::Text : TThumbCaption::None;
}

TPicKind PicKindByName(std::string_view FileName) {
    const std::string name = LowerAscii(FileName);
    if (EndsWith(name, "jpeg") || EndsWith(name, "jpg")) return TPicKind::pkJpeg;
    if (EndsWith(name, "png")) return TPicKind::pkPng;
    if (EndsWith(name, "gif")) return TPicKind::pkGif;
    return TPicKind::pkUnknown;
}

bool FitPictureSize(int32_t MaxWidth, int32_t MaxHeight, int32_t Width, int32_t Height, int32_t& NewWidth,
                    int32_t& NewHeight) {
    const int32_t H = MaxWidth > 0 ? MaxWidth : 0;
    const int32_t V = MaxHeight > 0 ? MaxHeight : 0;
    const int32_t W = Width, Hp = Height;
    NewWidth = W;
    NewHeight = Hp;
    if (W <= 0 || Hp <= 0) return false;
    if (H == 0 && V == 0) return false;
    if (H == 0 && V >= Hp) return false;
    if (V == 0 && H >= W) return false;
    if (H >= W && V >= Hp) return false;
    int32_t w = H, h = V;
    if (H == 0) {
        w = Nearest(double(V) / double(Hp) * double(W));
    } else if (V == 0) {
        h = Nearest(double(H) / double(W) * double(Hp));
    } else {
        const int32_t A = Nearest(double(V) / double(Hp) * double(W));
        const int32_t B = Nearest(double(H) / double(W) * double(Hp));
        if (H < A) {
            h = B;
        } else {
            w = A;
        }
    }
    // A very thin picture would otherwise round to nothing.
    NewWidth = w < 1 ? 1 : w;
    NewHeight = h < 1 ? 1 : h;
    return true;
}

}  // namespace upload
