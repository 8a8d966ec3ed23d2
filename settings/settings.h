#pragma once
// The settings model: an ordered collection of typed settings bound to one
// INI file. Every part of the program reads and writes its options here by
// section and key.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "settings/setting_key.h"

class TIniFile;
class TSettings;

enum class TSettingsType : uint8_t {
    stNoneBool = 0,
    stNoneInt = 1,
    stNoneStr = 2,
    stGroupBox = 3,
    stCheckBox = 4,
    stComboBox = 5,
    stEditInteger = 6,
    stEditString = 7,
};

enum class TPlaced : uint8_t { pVertical = 0, pHorizontal = 1 };

class TSettingsItem {
public:
    TSettingsType ItemType = TSettingsType::stNoneBool;
    std::string Name;
    std::string TreeGroup;
    std::string PageName;
    std::string Group;
    std::string Caption;
    TSettings* Parent = nullptr;
    void* FormSettingItems = nullptr;  // the item's control on the dialog's current page; not owned

    std::string TempValueStr;
    int32_t TempValueInt = -1;
    bool TempValueBool = false;
    std::string ValueStr;
    int32_t ValueInt = -1;
    bool ValueBool = false;

    std::string SwitchingItemName;
    std::string ListStr;
    std::string IniGroup;
    std::string IniName;
    int32_t MaxLen = 0;
    int32_t MinValue = 0;
    int32_t MaxValue = -1;
    bool OddOnly = false;
    bool EvenOnly = false;
    TPlaced Placed = TPlaced::pVertical;
    int32_t Width = -1;
    std::string ForEdit;
    std::string Hint;

    void SetIniParameter(const std::string& vIniGroup, const std::string& vIniName, const std::string& DefValue);
    void SetIniParameter(const std::string& vIniGroup, const std::string& vIniName, const char* DefValue);
    void SetIniParameter(const std::string& vIniGroup, const std::string& vIniName, int32_t DefValue);
    void SetIniParameter(const std::string& vIniGroup, const std::string& vIniName, bool DefValue);
    // Binds the item to a key with the key's default.
    void SetIniParameter(const TBoolKey& Key) { SetIniParameter(Key.Section, Key.Name, Key.Default); }
    void SetIniParameter(const TIntKey& Key) { SetIniParameter(Key.Section, Key.Name, Key.Default); }
    void SetIniParameter(const TStrKey& Key) { SetIniParameter(Key.Section, Key.Name, Key.Default); }
    void LoadFromIniFile();
    void SaveToIniFile();
};

// The window that shows the settings; built by the dialog layer.
class ISettingsForm {
public:
    virtual ~ISettingsForm() = default;
    virtual void BringToFront() = 0;
    // Runs modally; returns 1 for OK and 2 for every other way out.
    virtual int RunModal() = 0;
};
using SettingsFormFactory =
    std::function<std::unique_ptr<ISettingsForm>(TSettings& settings, const std::string& caption, int width, int height)>;

class TSettings {
public:
    explicit TSettings(const std::string& IniFileName);
    ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    TSettingsItem* AddItem(TSettingsType ItemType, const std::string& Name, const std::string& TreeGroup,
                           const std::string& PageName, const std::string& Group, const std::string& Caption);
    TSettingsItem* AddIniItem(TSettingsType ItemType);
    TSettingsItem* GetItem(int Index) const;
    int Count() const;
    TSettingsItem* FindIniItem(const std::string& IniGroup, const std::string& IniName) const;

    bool ReadSettingsItemBool(const std::string& IniGroup, const std::string& IniName, bool DefValue);
    int32_t ReadSettingsItemInt(const std::string& IniGroup, const std::string& IniName, int32_t DefValue);
    std::string ReadSettingsItemStr(const std::string& IniGroup, const std::string& IniName,
                                    const std::string& DefValue);
    void WriteSettingsItem(const std::string& IniGroup, const std::string& IniName, bool Value);
    void WriteSettingsItem(const std::string& IniGroup, const std::string& IniName, int32_t Value);
    void WriteSettingsItem(const std::string& IniGroup, const std::string& IniName, const std::string& Value);
    void WriteSettingsItem(const std::string& IniGroup, const std::string& IniName, const char* Value);

    // The same by key: a read gets the key's default when the file has no
    // value; a write first binds a key nobody has read yet, so it is never lost.
    bool ReadSettingsItemBool(const TBoolKey& Key) { return ReadSettingsItemBool(Key.Section, Key.Name, Key.Default); }
    int32_t ReadSettingsItemInt(const TIntKey& Key) { return ReadSettingsItemInt(Key.Section, Key.Name, Key.Default); }
    std::string ReadSettingsItemStr(const TStrKey& Key) {
        return ReadSettingsItemStr(Key.Section, Key.Name, Key.Default);
    }
    void WriteSettingsItem(const TBoolKey& Key, bool Value);
    void WriteSettingsItem(const TIntKey& Key, int32_t Value);
    void WriteSettingsItem(const TStrKey& Key, const std::string& Value);

    // Shows the generated dialog modally; 1 = OK (committed), 2 = Cancel.
    int ShowSettings(const std::string& Caption, int Width, int Height);

    ISettingsForm* FormSettings = nullptr;  // the dialog while it is open
    int32_t TreeViewItemLastSelected = -1;

    TIniFile& IniFile() { return *FIniFile; }
    const std::string& FileName() const;

    // Set by the application: how the dialog is built, and who hears of a
    // write the file system refused ("Unable to write to <path>").
    SettingsFormFactory FormFactory;
    std::function<void(const std::string& message)> OnWriteError;

private:
    std::vector<std::unique_ptr<TSettingsItem>> FItems;
    std::unique_ptr<TIniFile> FIniFile;
};
