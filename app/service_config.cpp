#include "app/service_config.h"

#include "app/setting_keys.h"
#include "settings/settings.h"

ServiceConfig ReadServiceConfig(TSettings& Settings) {
    ServiceConfig config;
    config.Domain = Settings.ReadSettingsItemStr(keys::Service::Domain);
    if (config.Domain.empty()) config.Domain = keys::Service::Domain.Default;
    const int32_t answer = Settings.ReadSettingsItemInt(keys::Service::AnswerTimeout);
    if (answer > 0) config.AnswerTimeoutSeconds = answer;
    TShareHosts& hosts = config.ShareHosts;
    hosts.Vk = Settings.ReadSettingsItemStr(keys::Service::ShareVk);
    hosts.Twitter = Settings.ReadSettingsItemStr(keys::Service::ShareTwitter);
    hosts.Ok = Settings.ReadSettingsItemStr(keys::Service::ShareOk);
    hosts.Facebook = Settings.ReadSettingsItemStr(keys::Service::ShareFacebook);
    return config;
}
