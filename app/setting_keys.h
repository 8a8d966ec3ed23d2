#pragma once
// Every setting of the program: the INI section and key where it lives and
// its one default. The settings catalogue binds its dialog items to these
// keys and every other reader or writer names one, so a default is written
// down once, here.
#include "app/links.h"
#include "app/service_config.h"
#include "capture/capture_state.h"
#include "common/upload_protocol.h"
#include "settings/setting_key.h"

namespace keys {

namespace Form {
// The last place of a window the user dragged; not in the dialog.
inline constexpr TIntKey WndPosX{"Form", "WndPosX", 0};
inline constexpr TIntKey WndPosY{"Form", "WndPosY", 0};
inline constexpr TBoolKey Align{"Form", "Align", true};
// Indices of the dialog's lists: top, centre, bottom and left, centre, right.
inline constexpr TIntKey VerticalAlign{"Form", "VerticalAlign", 2};
inline constexpr TIntKey HorizontalAlign{"Form", "HorizontalAlign", 1};
inline constexpr TIntKey VerticalDelta{"Form", "VerticalDelta", -10};
inline constexpr TIntKey HorizontalDelta{"Form", "HorizontalDelta", 0};
inline constexpr TBoolKey ShowFormStart{"Form", "ShowFormStart", true};
}  // namespace Form

namespace Auto {
inline constexpr TBoolKey NotShowFormAfterScreenshot{"Auto", "NotShowFormAfterScreenshot", false};
inline constexpr TBoolKey AutoStart{"Auto", "AutoStart", true};
inline constexpr TBoolKey AutoUploadScreenShot{"Auto", "AutoUploadScreenShot", false};
inline constexpr TBoolKey AutoUploadPicList{"Auto", "AutoUploadPicList", false};
inline constexpr TBoolKey AutoLinkToClipboard{"Auto", "AutoLinkToClipboard", true};
}  // namespace Auto

namespace Screenshot {
inline constexpr TBoolKey UseZoom{"Screenshot", "UseZoom", capture::kDefaultUseZoom};
inline constexpr TIntKey ZoomCountX{"Screenshot", "ZoomCountX", capture::kDefaultZoomCountX};
inline constexpr TIntKey ZoomCountY{"Screenshot", "ZoomCountY", capture::kDefaultZoomCountY};
inline constexpr TIntKey ZoomScale{"Screenshot", "ZoomScale", capture::kDefaultZoomScale};
inline constexpr TIntKey Screen{"Screenshot", "Screen", capture::kDefaultScreen};
}  // namespace Screenshot

namespace PictureSize {
inline constexpr TBoolKey PicResize{"PictureSize", "PicResize", false};
// 0 by the longer side, 1 horizontally, 2 vertically.
inline constexpr TIntKey PicResizeType{"PictureSize", "PicResizeType", 0};
inline constexpr TIntKey PicResizeSize{"PictureSize", "PicResizeSize", 1024};
}  // namespace PictureSize

namespace Upload {
inline constexpr TStrKey WatermarkText{"Upload", "WatermarkText", ""};
inline constexpr TBoolKey Watermark{"Upload", "Watermark", false};
inline constexpr TIntKey ResizePicSize{"Upload", "ResizePicSize", upload::kDefaultOrigResize};
inline constexpr TBoolKey ResizePic{"Upload", "ResizePic", false};
inline constexpr TIntKey QualityJPEG{"Upload", "QualityJPEG", upload::kDefaultJpegQuality};
inline constexpr TBoolKey ConvertToJPEG{"Upload", "ConvertToJPEG", false};
inline constexpr TIntKey SizePreview{"Upload", "SizePreview", upload::kDefaultThumbSize};
// 0 the picture's size, 1 the caption, 2 no caption on the preview.
inline constexpr TIntKey Preview{"Upload", "Preview", 0};
inline constexpr TStrKey PreviewText{"Upload", "PreviewText", "Увеличить"};
// What the service told about this user; not in the dialog.
inline constexpr TStrKey puid{"Upload", "puid", ""};
inline constexpr TStrKey ServAppVer{"Upload", "ServAppVer", ""};
}  // namespace Upload

namespace Proxy {
inline constexpr TBoolKey Proxy{"Proxy", "Proxy", false};
inline constexpr TStrKey ProxyServer{"Proxy", "ProxyServer", ""};
inline constexpr TStrKey ProxyLogin{"Proxy", "ProxyLogin", ""};
inline constexpr TStrKey ProxyPass{"Proxy", "ProxyPass", ""};
inline constexpr TIntKey ProxyPort{"Proxy", "ProxyPort", 0};
}  // namespace Proxy

// The windows' own choices; not in the dialog.
namespace OnePic {
inline constexpr TStrKey PicExt{"OnePic", "PicExt", "jpg"};  // "png" or "jpg"
inline constexpr TIntKey ViewLink{"OnePic", "ViewLink", 1};  // link kind 1..3
}  // namespace OnePic

namespace ListPics {
inline constexpr TIntKey ViewLink{"ListPics", "ViewLink", 1};
}  // namespace ListPics

// The hosting service; edited in the INI file only.
namespace Service {
inline constexpr TStrKey Domain{"Service", "Domain", kDefaultServiceDomain};
// Seconds the service has for its whole answer once a request is out.
inline constexpr TIntKey AnswerTimeout{"Service", "AnswerTimeout", kDefaultAnswerTimeoutSeconds};
inline constexpr TStrKey ShareVk{"Service", "ShareVk", kDefaultShareHostVk};
inline constexpr TStrKey ShareTwitter{"Service", "ShareTwitter", kDefaultShareHostTwitter};
inline constexpr TStrKey ShareOk{"Service", "ShareOk", kDefaultShareHostOk};
inline constexpr TStrKey ShareFacebook{"Service", "ShareFacebook", kDefaultShareHostFacebook};
}  // namespace Service

}  // namespace keys
