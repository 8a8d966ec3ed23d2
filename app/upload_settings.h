#pragma once
// The options of one upload, read from the settings anew for every worker.
#include <string>

#include "capture/capture_state.h"
#include "upload/upload_module.h"
#include "upload/upload_params.h"

class TSettings;

namespace app {

// Fills Params from sections "Proxy", "Upload" and "PictureSize";
// ServiceDomain is the hosting service's host[:port].
void ReadUploadParams(TSettings& Settings, const std::string& ServiceDomain, TUploadParams& Params);

// Keeps the user identifier and service version the service handed out
// (section "Upload"); empty values are not written.
void WriteServiceIdentity(TSettings& Settings, const upload::TServiceIdentity& Identity);

// The loupe settings of section "Screenshot", read into the capture's values
// before every capture.
void ReadCaptureSettings(TSettings& Settings, capture::TCaptureState& Capture);

}  // namespace app
