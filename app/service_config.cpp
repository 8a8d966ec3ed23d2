#include "app/service_config.h"

#include "settings/settings.h"

ServiceConfig ReadServiceConfig(TSettings& Settings) {
    ServiceConfig config;
    config.Domain = Settings.ReadSettingsItemStr("Service", "Domain", kDefaultServiceDomain);
    if (config.Domain.empty()) config.Domain = kDefaultServiceDomain;
    TShareHosts& hosts = config.ShareHosts;
    hosts.Vk = Settings.ReadSettingsItemStr("Service", "ShareVk", kDefaultShareHostVk);
    hosts.Twitter = Settings.ReadSettingsItemStr("Service", "ShareTwitter", kDefaultShareHostTwitter);
    hosts.Ok = Settings.ReadSettingsItemStr("Service", "ShareOk", kDefaultShareHostOk);
    hosts.Facebook = Settings.ReadSettingsItemStr("Service", "ShareFacebook", kDefaultShareHostFacebook);
    return config;
}
