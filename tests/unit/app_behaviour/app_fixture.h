#pragma once
// A temporary program folder with an INI file, and a controller using it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/main_form.h"
#include "app/settings_catalogue.h"
#include "common/text.h"
#include "settings/settings.h"
#include "tests/support/temp_dir.h"

namespace behaviourtest {

using testsupport::ReadBytes;
using testsupport::WriteBytes;

// A scratch program folder, its path ending in "/".
class TProgramFolder {
public:
    explicit TProgramFolder(const std::string& prefix) : FTmp(prefix) {}
    const std::string& Path() const { return FPath; }

private:
    testsupport::TTempDir FTmp;
    std::string FPath = FTmp.Path().string() + "/";
};

// Settings of the catalogue on an INI file with the given content.
inline std::unique_ptr<TSettings> SettingsOn(const std::string& iniPath, const std::string& content) {
    WriteBytes(iniPath, content);
    auto settings = std::make_unique<TSettings>(iniPath);
    InitSettings(*settings, [] {});
    return settings;
}

}  // namespace behaviourtest
