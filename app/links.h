#pragma once
// Link texts of an uploaded picture and the share addresses of the four
// social networks. Plain C++: the caller puts the text on the clipboard or
// opens the address in the browser.
#include <string>

// Hosts of the share endpoints; the application reads them from [Service].
inline constexpr const char* kDefaultShareHostVk = "vk.com";
inline constexpr const char* kDefaultShareHostTwitter = "twitter.com";
inline constexpr const char* kDefaultShareHostOk = "connect.ok.ru";
inline constexpr const char* kDefaultShareHostFacebook = "www.facebook.com";

// Title of every share.
inline constexpr const char* kShareText =
    "Vornika - бесплатный сервис для загрузки, обмена, публикации фотографий и создания скриншотов.";

struct TShareHosts {
    std::string Vk = kDefaultShareHostVk;
    std::string Twitter = kDefaultShareHostTwitter;
    std::string Ok = kDefaultShareHostOk;
    std::string Facebook = kDefaultShareHostFacebook;
};

enum class TShareNetwork { snVkontakte, snTwitter, snOdnoklassniki, snFacebook };

// Kind 1: the direct address; 2: a BBCode picture linking to the service's
// home page (BaseAddress, "http://" + domain, no trailing slash); 3: a BBCode
// preview linking to the picture's page. Any other kind: empty. Addresses
// are used as they are, unescaped.
std::string MakeLinkText(int Kind, const std::string& Url, const std::string& ComUrl, const std::string& PreviewUrl,
                         const std::string& ShortUrl, const std::string& BaseAddress);

// The share address of the single uploaded screenshot, built byte for byte
// (the query keys and their square brackets are written as they are, the
// values percent-encoded); it must be opened as it is, never re-encoded.
std::string ShareAddress(TShareNetwork Network, const std::string& OnePicUrl, const std::string& OnePicShortUrl,
                         const TShareHosts& Hosts);

// The network of a share button of the one-picture window ("Btn_s_b",
// "Btn_s_t", "Btn_s_o", "Btn_s_f"); false for any other name.
bool ShareNetworkByButton(const std::string& ButtonName, TShareNetwork& Network);
