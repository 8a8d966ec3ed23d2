#pragma once
// A temporary program folder with an INI file, and a controller using it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/app_state.h"
#include "app/main_form.h"
#include "app/settings_catalogue.h"
#include "common/text.h"
#include "settings/settings.h"

namespace behaviourtest {

inline std::string MakeTempFolder(const char* prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern + "/";
}

inline std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Settings of the catalogue on an INI file with the given content.
inline std::unique_ptr<TSettings> SettingsOn(const std::string& iniPath, const std::string& content) {
    WriteText(iniPath, content);
    auto settings = std::make_unique<TSettings>(iniPath);
    InitSettings(*settings, [] {});
    return settings;
}

}  // namespace behaviourtest
