// FetchPicture in the Windows build of the host: refused. The Linux host
// checks each address right before its HTTP client connects to it (libcurl's
// socket hook), so that a posted address cannot reach into the host's own
// network; WinHTTP offers no such hook, and a check done apart from the
// connection could be outwitted by a name that changes its address between
// the two.
#include "host/fetch.h"

TFetchResult FetchPicture(std::string_view address, const TFetchLimits&) {
    TFetchResult result;
    THttpAddress parsed;
    result.Reason = ParseHttpAddress(address, parsed) ? "fetching addresses is not part of the Windows build"
                                                      : "not an http(s) address";
    return result;
}
