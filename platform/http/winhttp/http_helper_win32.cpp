// Requests never run in a helper process on Windows (HelperProcessTransport).
#include "platform/http/http_helper.h"

namespace platform {

std::optional<int> RunIfHttpHelper(int, char**) { return std::nullopt; }

}  // namespace platform
