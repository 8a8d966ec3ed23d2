#include "app/links.h"

#include "common/url_text.h"

std::string MakeLinkText(int Kind, const std::string& Url, const std::string& ComUrl, const std::string& PreviewUrl,
                         const std::string& /*ShortUrl*/, const std::string& BaseAddress) {
    switch (Kind) {
        case 1: return Url;
        case 2: return "[URL=" + BaseAddress + "][IMG]" + Url + "[/IMG][/URL]";
        case 3: return "[URL=" + ComUrl + "][IMG]" + PreviewUrl + "[/IMG][/URL]";
        default: return {};
    }
}

std::string ShareAddress(TShareNetwork Network, const std::string& OnePicUrl, const std::string& OnePicShortUrl,
                         const TShareHosts& Hosts) {
    const std::string U = UrlEncode(OnePicShortUrl);
    const std::string I = UrlEncode(OnePicUrl);
    const std::string T = UrlEncode(Utf8Bytes(kShareText));
    const std::string D = UrlEncode("");
    switch (Network) {
        case TShareNetwork::snVkontakte:
            return "http://" + Hosts.Vk + "/share.php?url=" + U + "&title=" + T + "&image=" + I + "&description=" + D;
        case TShareNetwork::snTwitter:
            return "https://" + Hosts.Twitter + "/intent/tweet?text=" + T + "&url=" + U;
        case TShareNetwork::snOdnoklassniki:
            return "http://" + Hosts.Ok + "/dk?st.cmd=addShare&st._surl=" + U + "&title=" + T;
        case TShareNetwork::snFacebook:
            return "http://" + Hosts.Facebook + "/sharer.php?s=100&p[url]=" + U + "&p[title]=" + T +
                   "&p[summary]=" + D + "&p[images][0]=" + I;
    }
    return {};
}

bool ShareNetworkByButton(const std::string& ButtonName, TShareNetwork& Network) {
    if (ButtonName == "Btn_s_b") Network = TShareNetwork::snVkontakte;
    else if (ButtonName == "Btn_s_t") Network = TShareNetwork::snTwitter;
    else if (ButtonName == "Btn_s_o") Network = TShareNetwork::snOdnoklassniki;
    else if (ButtonName == "Btn_s_f") Network = TShareNetwork::snFacebook;
    else return false;
    return true;
}
