#pragma once
// The options of one upload, read from the settings anew for every worker.
#include <string>

#include "upload/upload_params.h"

class TSettings;

namespace app {

// Fills Params from sections "Proxy", "Upload" and "PictureSize";
// ServiceDomain is the hosting service's host[:port].
void ReadUploadParams(TSettings& Settings, const std::string& ServiceDomain, TUploadParams& Params);

}  // namespace app
