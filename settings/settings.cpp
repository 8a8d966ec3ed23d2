#include "settings/settings.h"

#include "settings/ini_file.h"

namespace {

enum class TSlot { None, Bool, Int, Str };

// Which value slot an item's type keeps (and loads and saves).
TSlot SlotOf(TSettingsType type) {
    switch (type) {
        case TSettingsType::stNoneBool:
        case TSettingsType::stCheckBox:
            return TSlot::Bool;
        case TSettingsType::stNoneInt:
        case TSettingsType::stComboBox:
        case TSettingsType::stEditInteger:
            return TSlot::Int;
        case TSettingsType::stNoneStr:
        case TSettingsType::stEditString:
            return TSlot::Str;
        case TSettingsType::stGroupBox:
            return TSlot::None;
    }
    return TSlot::None;
}

}  // namespace

// ---- TSettingsItem ----

void TSettingsItem::SetIniParameter(const std::string& vIniGroup, const std::string& vIniName,
                                    const std::string& DefValue) {
    IniGroup = vIniGroup;
    IniName = vIniName;
    ValueStr = DefValue;
    LoadFromIniFile();
}

void TSettingsItem::SetIniParameter(const std::string& vIniGroup, const std::string& vIniName, const char* DefValue) {
    SetIniParameter(vIniGroup, vIniName, std::string(DefValue ? DefValue : ""));
}

void TSettingsItem::SetIniParameter(const std::string& vIniGroup, const std::string& vIniName, int32_t DefValue) {
    IniGroup = vIniGroup;
    IniName = vIniName;
    ValueInt = DefValue;
    LoadFromIniFile();
}

void TSettingsItem::SetIniParameter(const std::string& vIniGroup, const std::string& vIniName, bool DefValue) {
    IniGroup = vIniGroup;
    IniName = vIniName;
    ValueBool = DefValue;
    LoadFromIniFile();
}

void TSettingsItem::LoadFromIniFile() {
    if (IniName.empty() || Parent == nullptr) return;
    try {
        const TIniFile& ini = Parent->IniFile();
        switch (SlotOf(ItemType)) {
            case TSlot::Bool: ValueBool = ini.ReadBool(IniGroup, IniName, ValueBool); break;
            case TSlot::Int: ValueInt = ini.ReadInteger(IniGroup, IniName, ValueInt); break;
            case TSlot::Str: ValueStr = ini.ReadString(IniGroup, IniName, ValueStr); break;
            case TSlot::None: break;
        }
    } catch (...) {
        // An unreadable file leaves the default in force, like a missing key.
    }
}

void TSettingsItem::SaveToIniFile() {
    if (IniName.empty() || Parent == nullptr) return;
    bool written = true;
    try {
        TIniFile& ini = Parent->IniFile();
        switch (SlotOf(ItemType)) {
            case TSlot::Bool: written = ini.WriteBool(IniGroup, IniName, ValueBool); break;
            case TSlot::Int: written = ini.WriteInteger(IniGroup, IniName, ValueInt); break;
            case TSlot::Str: written = ini.WriteString(IniGroup, IniName, ValueStr); break;
            case TSlot::None: break;
        }
    } catch (...) {
        written = false;
    }
    // The value stays in memory either way; the program goes on with it.
    if (!written && Parent->OnWriteError) Parent->OnWriteError("Unable to write to " + Parent->FileName());
}

// ---- TSettings ----

TSettings::TSettings(const std::string& IniFileName) : FIniFile(std::make_unique<TIniFile>(IniFileName)) {}

// Items go first, then the file object; nothing is written at this point.
TSettings::~TSettings() {
    FItems.clear();
    FIniFile.reset();
}

const std::string& TSettings::FileName() const { return FIniFile->FileName(); }

TSettingsItem* TSettings::AddItem(TSettingsType ItemType, const std::string& Name, const std::string& TreeGroup,
                                  const std::string& PageName, const std::string& Group,
                                  const std::string& Caption) {
    auto item = std::make_unique<TSettingsItem>();
    item->ItemType = ItemType;
    item->Name = Name;
    item->TreeGroup = TreeGroup;
    item->PageName = PageName;
    item->Group = Group;
    item->Caption = Caption;
    item->Parent = this;
    FItems.push_back(std::move(item));
    return FItems.back().get();
}

TSettingsItem* TSettings::AddIniItem(TSettingsType ItemType) { return AddItem(ItemType, "", "", "", "", ""); }

TSettingsItem* TSettings::GetItem(int Index) const {
    if (Index < 0 || static_cast<std::size_t>(Index) >= FItems.size()) return nullptr;
    return FItems[static_cast<std::size_t>(Index)].get();
}

int TSettings::Count() const { return static_cast<int>(FItems.size()); }

TSettingsItem* TSettings::FindIniItem(const std::string& IniGroup, const std::string& IniName) const {
    for (const auto& item : FItems)
        if (item->IniGroup == IniGroup && item->IniName == IniName) return item.get();
    return nullptr;
}

bool TSettings::ReadSettingsItemBool(const std::string& IniGroup, const std::string& IniName, bool DefValue) {
    TSettingsItem* item = FindIniItem(IniGroup, IniName);
    if (item == nullptr) {
        item = AddIniItem(TSettingsType::stNoneBool);
        item->SetIniParameter(IniGroup, IniName, DefValue);
    }
    return item->ValueBool;
}

int32_t TSettings::ReadSettingsItemInt(const std::string& IniGroup, const std::string& IniName, int32_t DefValue) {
    TSettingsItem* item = FindIniItem(IniGroup, IniName);
    if (item == nullptr) {
        item = AddIniItem(TSettingsType::stNoneInt);
        item->SetIniParameter(IniGroup, IniName, DefValue);
    }
    return item->ValueInt;
}

std::string TSettings::ReadSettingsItemStr(const std::string& IniGroup, const std::string& IniName,
                                           const std::string& DefValue) {
    TSettingsItem* item = FindIniItem(IniGroup, IniName);
    if (item == nullptr) {
        item = AddIniItem(TSettingsType::stNoneStr);
        item->SetIniParameter(IniGroup, IniName, DefValue);
    }
    return item->ValueStr;
}

void TSettings::WriteSettingsItem(const std::string& IniGroup, const std::string& IniName, bool Value) {
    if (TSettingsItem* item = FindIniItem(IniGroup, IniName)) {
        item->ValueBool = Value;
        item->SaveToIniFile();
    }
}

void TSettings::WriteSettingsItem(const std::string& IniGroup, const std::string& IniName, int32_t Value) {
    if (TSettingsItem* item = FindIniItem(IniGroup, IniName)) {
        item->ValueInt = Value;
        item->SaveToIniFile();
    }
}

void TSettings::WriteSettingsItem(const std::string& IniGroup, const std::string& IniName, const std::string& Value) {
    if (TSettingsItem* item = FindIniItem(IniGroup, IniName)) {
        item->ValueStr = Value;
        item->SaveToIniFile();
    }
}

void TSettings::WriteSettingsItem(const std::string& IniGroup, const std::string& IniName, const char* Value) {
    WriteSettingsItem(IniGroup, IniName, std::string(Value ? Value : ""));
}

void TSettings::WriteSettingsItem(const TBoolKey& Key, bool Value) {
    ReadSettingsItemBool(Key);
    WriteSettingsItem(Key.Section, Key.Name, Value);
}

void TSettings::WriteSettingsItem(const TIntKey& Key, int32_t Value) {
    ReadSettingsItemInt(Key);
    WriteSettingsItem(Key.Section, Key.Name, Value);
}

void TSettings::WriteSettingsItem(const TStrKey& Key, const std::string& Value) {
    ReadSettingsItemStr(Key);
    WriteSettingsItem(Key.Section, Key.Name, Value);
}
