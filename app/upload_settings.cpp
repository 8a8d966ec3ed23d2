#include "app/upload_settings.h"

#include "common/upload_protocol.h"
#include "app/setting_keys.h"
#include "settings/settings.h"

namespace app {
namespace {

// Stored zeros of these options mean "the usual value".
int32_t ZeroMeans(int32_t value, int32_t usual) { return value == 0 ? usual : value; }

}  // namespace

void ReadUploadParams(TSettings& Settings, const std::string& ServiceDomain, TUploadParams& Params) {
    TSettings& s = Settings;
    Params.Proxy = s.ReadSettingsItemBool(keys::Proxy::Proxy);
    Params.ProxyServer = s.ReadSettingsItemStr(keys::Proxy::ProxyServer);
    Params.ProxyUserName = s.ReadSettingsItemStr(keys::Proxy::ProxyLogin);
    Params.ProxyPassword = s.ReadSettingsItemStr(keys::Proxy::ProxyPass);
    Params.ProxyPort = s.ReadSettingsItemInt(keys::Proxy::ProxyPort);

    Params.watermark_checked = s.ReadSettingsItemBool(keys::Upload::Watermark);
    Params.watermark_text = s.ReadSettingsItemStr(keys::Upload::WatermarkText);
    Params.check_orig_resize = s.ReadSettingsItemBool(keys::Upload::ResizePic);
    Params.orig_resize = ZeroMeans(s.ReadSettingsItemInt(keys::Upload::ResizePicSize), upload::kDefaultOrigResize);
    Params.check_optimization = s.ReadSettingsItemBool(keys::Upload::ConvertToJPEG);
    Params.jpeg_quality = ZeroMeans(s.ReadSettingsItemInt(keys::Upload::QualityJPEG), upload::kDefaultJpegQuality);
    Params.thumb_size = ZeroMeans(s.ReadSettingsItemInt(keys::Upload::SizePreview), upload::kDefaultThumbSize);
    Params.check_thumb = s.ReadSettingsItemInt(keys::Upload::Preview);
    Params.thumb_text = s.ReadSettingsItemStr(keys::Upload::PreviewText);

    Params.MaxSize_H = 0;
    Params.MaxSize_V = 0;
    if (s.ReadSettingsItemBool(keys::PictureSize::PicResize)) {
        const int32_t size = s.ReadSettingsItemInt(keys::PictureSize::PicResizeSize);
        switch (s.ReadSettingsItemInt(keys::PictureSize::PicResizeType)) {
            case 0: Params.MaxSize_H = Params.MaxSize_V = size; break;  // by the larger side
            case 1: Params.MaxSize_H = size; break;                       // horizontally
            case 2: Params.MaxSize_V = size; break;                       // vertically
            default: break;
        }
    }
    Params.ServiceDomain = ServiceDomain;
}

void WriteServiceIdentity(TSettings& Settings, const upload::TServiceIdentity& Identity) {
    if (!Identity.Puid.empty()) Settings.WriteSettingsItem(keys::Upload::puid, Identity.Puid);
    if (!Identity.ServAppVer.empty()) Settings.WriteSettingsItem(keys::Upload::ServAppVer, Identity.ServAppVer);
}

void ReadCaptureSettings(TSettings& Settings, capture::TCaptureState& Capture) {
    Capture.UseZoom = Settings.ReadSettingsItemBool(keys::Screenshot::UseZoom);
    Capture.ZoomCountX = Settings.ReadSettingsItemInt(keys::Screenshot::ZoomCountX);
    Capture.ZoomCountY = Settings.ReadSettingsItemInt(keys::Screenshot::ZoomCountY);
    Capture.ZoomScale = Settings.ReadSettingsItemInt(keys::Screenshot::ZoomScale);
    Capture.Screen = Settings.ReadSettingsItemInt(keys::Screenshot::Screen);
}

}  // namespace app
