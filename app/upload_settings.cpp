#include "app/upload_settings.h"

#include "common/upload_protocol.h"
#include "settings/settings.h"

namespace app {
namespace {

// Stored zeros of these options mean "the usual value".
int32_t ZeroMeans(int32_t value, int32_t usual) { return value == 0 ? usual : value; }

}  // namespace

void ReadUploadParams(TSettings& Settings, const std::string& ServiceDomain, TUploadParams& Params) {
    TSettings& s = Settings;
    Params.Proxy = s.ReadSettingsItemBool("Proxy", "Proxy", false);
    Params.ProxyServer = s.ReadSettingsItemStr("Proxy", "ProxyServer", "");
    Params.ProxyUserName = s.ReadSettingsItemStr("Proxy", "ProxyLogin", "");
    Params.ProxyPassword = s.ReadSettingsItemStr("Proxy", "ProxyPass", "");
    Params.ProxyPort = s.ReadSettingsItemInt("Proxy", "ProxyPort", -1);

    Params.watermark_checked = s.ReadSettingsItemBool("Upload", "Watermark", false);
    Params.watermark_text = s.ReadSettingsItemStr("Upload", "WatermarkText", "");
    Params.check_orig_resize = s.ReadSettingsItemBool("Upload", "ResizePic", false);
    Params.orig_resize = ZeroMeans(s.ReadSettingsItemInt("Upload", "ResizePicSize", -1), upload::kDefaultOrigResize);
    Params.check_optimization = s.ReadSettingsItemBool("Upload", "ConvertToJPEG", false);
    Params.jpeg_quality = ZeroMeans(s.ReadSettingsItemInt("Upload", "QualityJPEG", -1), upload::kDefaultJpegQuality);
    Params.thumb_size = ZeroMeans(s.ReadSettingsItemInt("Upload", "SizePreview", -1), upload::kDefaultThumbSize);
    Params.check_thumb = s.ReadSettingsItemInt("Upload", "Preview", -1);
    Params.thumb_text = s.ReadSettingsItemStr("Upload", "PreviewText", "");

    Params.MaxSize_H = 0;
    Params.MaxSize_V = 0;
    if (s.ReadSettingsItemBool("PictureSize", "PicResize", false)) {
        const int32_t size = s.ReadSettingsItemInt("PictureSize", "PicResizeSize", 1024);
        switch (s.ReadSettingsItemInt("PictureSize", "PicResizeType", 0)) {
            case 0: Params.MaxSize_H = Params.MaxSize_V = size; break;  // by the larger side
            case 1: Params.MaxSize_H = size; break;                       // horizontally
            case 2: Params.MaxSize_V = size; break;                       // vertically
            default: break;
        }
    }
    Params.ServiceDomain = ServiceDomain;
}

}  // namespace app
