/*
 * Exercises TSettings against a real file in a temporary folder, checking both the items' fields
 * and the exact bytes on disk. Items are declared with AddItem and bound with SetIniParameter, or
 * are created on demand by the typed readers. After the first read, values are served from memory.
 * Each WriteSettingsItem updates the matching item and rewrites the file at once. Reading alone
 * never creates the file, and a refused write is reported through OnWriteError rather than thrown.
 * POSIX-only cases cover a folder the user cannot write to and the mode of a newly created file.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "settings/settings.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadBytes;
using testsupport::TTempDir;
using testsupport::WriteBytes;

using enum TSettingsType;

class SettingsTest : public testing::Test {
protected:
    // Declared before Path because Path is initialised from Dir, and members initialise in
    // declaration order; swapping them would call File on a folder that does not exist yet.
    TTempDir Dir;
    std::string Path = Dir.File("vornika.ini");
};

// Pins the unset marker -1 for TempValueInt, ValueInt, MaxValue, Width and
// TreeViewItemLastSelected. GetItem returns nullptr for any index outside 0 to Count()-1,
// negatives included.
TEST_F(SettingsTest, FreshItemStartsUnsetAndNamedAsAdded) {
    TSettings s(Path);
    EXPECT_EQ(s.TreeViewItemLastSelected, -1);
    TSettingsItem* it = s.AddItem(stEditInteger, "Name", "Tree", "Page", "Group", "Caption");
    EXPECT_EQ(it->Parent, &s);
    EXPECT_EQ(it->Name, "Name");
    EXPECT_EQ(it->TreeGroup, "Tree");
    EXPECT_EQ(it->PageName, "Page");
    EXPECT_EQ(it->Group, "Group");
    EXPECT_EQ(it->Caption, "Caption");
    EXPECT_EQ(it->TempValueInt, -1);
    EXPECT_EQ(it->ValueInt, -1);
    EXPECT_FALSE(it->ValueBool);
    EXPECT_EQ(it->MaxLen, 0);
    EXPECT_EQ(it->MinValue, 0);
    EXPECT_EQ(it->MaxValue, -1);
    EXPECT_EQ(it->Width, -1);
    EXPECT_EQ(it->Placed, TPlaced::pVertical);
    EXPECT_EQ(s.GetItem(0), it);
    EXPECT_EQ(s.GetItem(1), nullptr);
    EXPECT_EQ(s.GetItem(-1), nullptr);
}

// The first read of an unknown key adds a hidden item whose type follows the reader used
// (stNoneInt, stNoneStr or stNoneBool), with empty name and page. That first read also fixes the
// default: a later read with another default still returns the first one. Three readers on three
// keys therefore give a Count() of 3.
TEST_F(SettingsTest, FirstReadOfAnUndeclaredKeyFixesItsDefault) {
    TSettings s(Path);
    EXPECT_EQ(s.ReadSettingsItemInt("OnePic", "ViewLink", 1), 1);
    EXPECT_EQ(s.ReadSettingsItemInt("OnePic", "ViewLink", 3), 1);
    EXPECT_EQ(s.ReadSettingsItemStr("OnePic", "PicExt", "jpg"), "jpg");
    EXPECT_EQ(s.ReadSettingsItemStr("OnePic", "PicExt", "png"), "jpg");
    EXPECT_TRUE(s.ReadSettingsItemBool("X", "B", true));
    EXPECT_TRUE(s.ReadSettingsItemBool("X", "B", false));
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.GetItem(0)->ItemType, stNoneInt);
    EXPECT_EQ(s.GetItem(1)->ItemType, stNoneStr);
    EXPECT_EQ(s.GetItem(2)->ItemType, stNoneBool);
    EXPECT_EQ(s.GetItem(0)->Name, "");
    EXPECT_EQ(s.GetItem(0)->PageName, "");
    // Reading never writes a default back, nor creates the file.
    EXPECT_TRUE(Dir.List().empty());
}

// Section and key names match the file regardless of letter case, so the lowercase [onepic] and
// viewlink lines feed the OnePic/ViewLink item.
TEST_F(SettingsTest, FirstReadTakesTheStoredValue) {
    WriteBytes(Path, "[onepic]\nviewlink=3\npicext=png\n");
    TSettings s(Path);
    EXPECT_EQ(s.ReadSettingsItemInt("OnePic", "ViewLink", 1), 3);
    EXPECT_EQ(s.ReadSettingsItemStr("OnePic", "PicExt", "jpg"), "png");
    // Later changes to the file are not seen: values are served from memory.
    WriteBytes(Path, "[OnePic]\nViewLink=2\n");
    EXPECT_EQ(s.ReadSettingsItemInt("OnePic", "ViewLink", 1), 3);
}

// The item declared with SetIniParameter already exists, so the reader finds it instead of adding
// one: Count() stays 1, and the declared 9 beats the reader's 3.
TEST_F(SettingsTest, DeclaredDefaultWinsOverReadersDefault) {
    TSettings s(Path);
    s.AddItem(stEditInteger, "EditScreenshot_2", "", "", "", "")->SetIniParameter("Screenshot", "ZoomScale", int32_t{9});
    EXPECT_EQ(s.ReadSettingsItemInt("Screenshot", "ZoomScale", 3), 9);
    EXPECT_EQ(s.Count(), 1);
}

// The file's 1 loads into the integer slot only. The boolean reader returns the never-loaded
// ValueBool, false despite its true default, and the string reader returns the empty ValueStr; a
// reader of another kind gets that item's other slot and nothing is converted.
TEST_F(SettingsTest, BooleanReadOfAnIntegerItemGivesItsBooleanSlot) {
    WriteBytes(Path, "[Form]\nVerticalAlign=1\n");
    TSettings s(Path);
    s.AddItem(stComboBox, "CmbBox1", "", "", "", "")->SetIniParameter("Form", "VerticalAlign", int32_t{2});
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "VerticalAlign", 0), 1);
    EXPECT_FALSE(s.ReadSettingsItemBool("Form", "VerticalAlign", true));
    EXPECT_EQ(s.ReadSettingsItemStr("Form", "VerticalAlign", "x"), "");
}

// Writes only update items that already exist. With none declared, no item is created and the file
// is left alone, even when the file holds that very key.
TEST_F(SettingsTest, WriteWithoutAnItemDoesNothing) {
    TSettings s(Path);
    s.WriteSettingsItem("Upload", "puid", std::string("abc"));
    s.WriteSettingsItem("Upload", "n", int32_t{5});
    s.WriteSettingsItem("Upload", "b", true);
    EXPECT_EQ(s.Count(), 0);
    EXPECT_TRUE(Dir.List().empty());
    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "puid", "none"), "none");

    WriteBytes(Path, "[A]\nk=1\n");
    s.WriteSettingsItem("A", "k", int32_t{2});
    EXPECT_EQ(ReadBytes(Path), "[A]\nk=1\n");
}

// The read creates the item that the write then needs; without it the write would be dropped, as
// in the test above. A second TSettings on the same path proves that the value reached disk.
TEST_F(SettingsTest, WritesGoToMemoryAndFileAtOnce) {
    TSettings s(Path);
    s.ReadSettingsItemStr("Upload", "puid", "");
    s.WriteSettingsItem("Upload", "puid", "u123");
    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "puid", ""), "u123");
    EXPECT_EQ(ReadBytes(Path), "[Upload]\npuid=u123\n");

    TSettings next(Path);
    EXPECT_EQ(next.ReadSettingsItemStr("Upload", "puid", ""), "u123");
}

// The integer overload binds the item. A boolean write then sets ValueBool, but the file still
// receives ValueInt, because an stEditInteger item saves its integer slot.
TEST_F(SettingsTest, BooleanWriteToAnIntegerItemStoresTheIntegerSlot) {
    TSettings s(Path);
    TSettingsItem* it = s.AddItem(stEditInteger, "E", "", "", "", "");
    it->SetIniParameter("Upload", "SizePreview", int32_t{180});
    s.WriteSettingsItem("Upload", "SizePreview", true);
    EXPECT_TRUE(it->ValueBool);
    EXPECT_EQ(it->ValueInt, 180);
    EXPECT_EQ(ReadBytes(Path), "[Upload]\nSizePreview=180\n");
}

struct MismatchCase {
    const char* name;
    TSettingsType type;
    std::string expectedFile;
};

// Reuses the file fixture, so each type runs with its own fresh folder.
class SettingsMismatchTest : public SettingsTest, public testing::WithParamInterface<MismatchCase> {};

// The item's type decides which slot is loaded and saved, whatever overload bound it.
TEST_P(SettingsMismatchTest, TypeChoosesTheSlotThatIsSaved) {
    TSettings s(Path);
    // All three slots get distinct values, so the saved text shows which slot the type picked: 1
    // for the boolean types, 42 for the integer types and "text" for the string types.
    TSettingsItem* it = s.AddItem(GetParam().type, "I", "", "", "", "");
    it->ValueBool = true;
    it->ValueInt = 42;
    it->ValueStr = "text";
    it->IniGroup = "S";
    it->IniName = "K";
    it->SaveToIniFile();
    EXPECT_EQ(ReadBytes(Path), GetParam().expectedFile);
}

INSTANTIATE_TEST_SUITE_P(Types, SettingsMismatchTest,
                         testing::Values(MismatchCase{"NoneBool", stNoneBool, "[S]\nK=1\n"},
                                         MismatchCase{"CheckBox", stCheckBox, "[S]\nK=1\n"},
                                         MismatchCase{"NoneInt", stNoneInt, "[S]\nK=42\n"},
                                         MismatchCase{"ComboBox", stComboBox, "[S]\nK=42\n"},
                                         MismatchCase{"EditInteger", stEditInteger, "[S]\nK=42\n"},
                                         MismatchCase{"NoneStr", stNoneStr, "[S]\nK=text\n"},
                                         MismatchCase{"EditString", stEditString, "[S]\nK=text\n"}),
                         [](const testing::TestParamInfo<MismatchCase>& info) { return std::string(info.param.name); });

// The boolean overload on an integer item sets ValueBool from its default yet loads the file's 7
// into ValueInt. For a missing key, the string default lands in ValueStr while ValueInt keeps its
// -1 marker.
TEST_F(SettingsTest, MismatchedOverloadLeavesTheDefaultInTheUnusedSlot) {
    WriteBytes(Path, "[S]\nK=7\n");
    TSettings s(Path);
    TSettingsItem* it = s.AddItem(stEditInteger, "I", "", "", "", "");
    it->SetIniParameter("S", "K", true);
    EXPECT_TRUE(it->ValueBool);
    EXPECT_EQ(it->ValueInt, 7);

    TSettingsItem* missing = s.AddItem(stEditInteger, "J", "", "", "", "");
    missing->SetIniParameter("S", "Absent", std::string("5"));
    EXPECT_EQ(missing->ValueStr, "5");
    EXPECT_EQ(missing->ValueInt, -1);
}

// A group box and an item with an empty key are never loaded: both keep false despite G=1 and C=1
// in the file. They are never saved either: after the file is deleted, saving them creates
// nothing.
TEST_F(SettingsTest, GroupBoxesAndUnboundItemsNeverTouchTheFile) {
    WriteBytes(Path, "[S]\nG=1\nC=1\n");
    TSettings s(Path);
    TSettingsItem* box = s.AddItem(stGroupBox, "GrpBx1", "", "", "", "");
    box->SetIniParameter("S", "G", false);
    EXPECT_FALSE(box->ValueBool);
    TSettingsItem* unbound = s.AddItem(stCheckBox, "ChkBox", "", "", "", "");
    unbound->SetIniParameter("S", "", false);
    EXPECT_FALSE(unbound->ValueBool);

    ::unlink(Path.c_str());
    box->ValueBool = true;
    box->SaveToIniFile();
    unbound->ValueBool = true;
    unbound->SaveToIniFile();
    EXPECT_TRUE(Dir.List().empty());
}

// FindIniItem compares section and key exactly, letter case and blanks included, unlike the lookup
// in the file text. It returns the first of two items bound to the same pair.
TEST_F(SettingsTest, FindIniItemIsExactAndFirstMatch) {
    TSettings s(Path);
    TSettingsItem* first = s.AddItem(stCheckBox, "A", "", "", "", "");
    first->SetIniParameter("Form", "Align", true);
    TSettingsItem* second = s.AddItem(stCheckBox, "B", "", "", "", "");
    second->SetIniParameter("Form", "Align", false);
    EXPECT_EQ(s.FindIniItem("Form", "Align"), first);
    EXPECT_EQ(s.FindIniItem("form", "Align"), nullptr);
    EXPECT_EQ(s.FindIniItem("Form", "align"), nullptr);
    EXPECT_EQ(s.FindIniItem("Form", "Align "), nullptr);
}

// The two spellings make two items, yet the file sees them as one key. The second write replaces
// the value on the existing line and keeps its spelling Key, while each item keeps its own value
// in memory.
TEST_F(SettingsTest, KeysDifferingInCaseAreTwoItemsButOneFileEntry) {
    TSettings s(Path);
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "Key", 1), 1);
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "KEY", 2), 2);
    EXPECT_EQ(s.Count(), 2);
    s.WriteSettingsItem("Form", "Key", int32_t{10});
    s.WriteSettingsItem("Form", "KEY", int32_t{20});
    EXPECT_EQ(ReadBytes(Path), "[Form]\nKey=20\n");
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "Key", 0), 10);
    EXPECT_EQ(s.ReadSettingsItemInt("Form", "KEY", 0), 20);
}

// An empty string is a real value. It is written as the key with nothing after =, and a later
// reader gets it back empty instead of its default.
TEST_F(SettingsTest, EmptyStringIsStoredAndReadBackAsEmpty) {
    TSettings s(Path);
    s.ReadSettingsItemStr("Upload", "PreviewText", "Увеличить");
    s.WriteSettingsItem("Upload", "PreviewText", "");
    EXPECT_EQ(ReadBytes(Path), "[Upload]\nPreviewText=\n");
    TSettings next(Path);
    EXPECT_EQ(next.ReadSettingsItemStr("Upload", "PreviewText", "Увеличить"), "");
}

// With the file read-only, the write fails and the listener gets one message naming the path. The
// file keeps its bytes, yet the new value still serves later reads from memory.
TEST_F(SettingsTest, ReadOnlyFileReportsTheWriteAndKeepsTheValueInMemory) {
    const std::string before = "; mine\n[Upload]\npuid=old\n";
    WriteBytes(Path, before);
    ASSERT_EQ(::chmod(Path.c_str(), 0444), 0);
    TSettings s(Path);
    std::vector<std::string> errors;
    s.OnWriteError = [&](const std::string& message) { errors.push_back(message); };

    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "puid", ""), "old");
    s.WriteSettingsItem("Upload", "puid", "new");
    EXPECT_EQ(errors, std::vector<std::string>{"Unable to write to " + Path});
    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "puid", ""), "new");
    EXPECT_EQ(ReadBytes(Path), before);

    // Without a listener the refusal is silent and nothing is thrown.
    s.OnWriteError = nullptr;
    EXPECT_NO_THROW(s.WriteSettingsItem("Upload", "puid", "newer"));
    EXPECT_EQ(s.ReadSettingsItemStr("Upload", "puid", ""), "newer");
}

// A folder closed to the user and the mode of a new file are POSIX
// matters; the Windows build has no counterpart of either.
#ifndef _WIN32
// Run as a user who cannot create files in the folder (root can, so the
// child drops to "nobody" first). Exit codes name the failed check.
TEST_F(SettingsTest, ReadOnlyFolderReportsTheWriteAndKeepsTheFile) {
    // CR LF content, compared byte for byte afterwards to show that the file was not rewritten.
    const std::string before = "[Upload]\r\npuid=old\r\n";
    WriteBytes(Path, before);
    ASSERT_EQ(::chmod(Path.c_str(), 0666), 0);  // the file itself is writable
    // Write permission is taken from the folder while the file itself stays writable. The write is
    // still expected to fail, and the folder must end up holding only the original file.
    ASSERT_EQ(::chmod(Dir.Path().c_str(), 0555), 0);
    const std::string missing = Dir.File("absent.ini");
    // EXPECT_EXIT runs the body in a child process, so dropping privileges there cannot affect the
    // rest of the test run. The second half uses a path that does not exist, so creating a new
    // file in the closed folder must also be refused and reported under that path.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(10);
            TSettings s(Path);
            std::vector<std::string> errors;
            s.OnWriteError = [&](const std::string& message) { errors.push_back(message); };
            s.ReadSettingsItemStr("Upload", "puid", "");
            s.WriteSettingsItem("Upload", "puid", "new");
            if (errors != std::vector<std::string>{"Unable to write to " + Path}) std::_Exit(1);
            if (s.ReadSettingsItemStr("Upload", "puid", "") != "new") std::_Exit(2);
            if (ReadBytes(Path) != before) std::_Exit(3);
            if (Dir.List() != std::vector<std::string>{"vornika.ini"}) std::_Exit(4);

            TSettings fresh(missing);
            errors.clear();
            fresh.OnWriteError = [&](const std::string& message) { errors.push_back(message); };
            fresh.ReadSettingsItemInt("Form", "WndPosX", 0);
            fresh.WriteSettingsItem("Form", "WndPosX", int32_t{5});
            if (errors != std::vector<std::string>{"Unable to write to " + missing}) std::_Exit(5);
            if (fresh.ReadSettingsItemInt("Form", "WndPosX", 0) != 5) std::_Exit(6);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// Only the permission bits are compared: masking st_mode with 0777 drops the file-type bits, and
// 0600 means read and write for the owner alone.
TEST_F(SettingsTest, NewFileIsCreatedPrivate) {
    TSettings s(Path);
    s.ReadSettingsItemStr("Proxy", "ProxyPass", "");
    s.WriteSettingsItem("Proxy", "ProxyPass", "secret");
    struct stat st {};
    ASSERT_EQ(::stat(Path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

#endif  // _WIN32

// Neither declared items nor reader-created items are written out when TSettings is destroyed. The
// inner scope ends the object's life before the folder is checked.
TEST_F(SettingsTest, DestroyingWritesNothing) {
    {
        TSettings s(Path);
        s.AddItem(stCheckBox, "C", "", "", "", "")->SetIniParameter("Form", "Align", true);
        s.ReadSettingsItemInt("Form", "WndPosX", 0);
    }
    EXPECT_TRUE(Dir.List().empty());
}

}  // namespace
