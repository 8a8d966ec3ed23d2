// The page builder both dialogs use, with a view that writes down what it is
// asked to make and show (the real dialogs are driven in
// tests/e2e/settings_dialog and, on Windows, tests/unit/win32_settings_dialog).
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "settings/dialog/settings_page.h"
#include "settings/settings.h"

namespace {

// Stands in for a dialog. Each Create call gives the item a fresh control address through Make and
// logs one line, while the Show and SetEnabled calls only log, so tests can compare the exact
// sequence the page builder asks for.
class RecordingView : public ISettingsPageView {
public:
    std::vector<std::string> calls;

    void CreateGroupBox(TSettingsItem& item) override { Make(item, "group " + item.Name); }
    void CreateCheckBox(TSettingsItem& item, const TPagePlace& place) override {
        Make(item, "check " + item.Name + Where(place));
    }
    void CreateComboBox(TSettingsItem& item, const TPagePlace& place,
                        const std::vector<std::string>& entries) override {
        std::string list;
        for (const std::string& e : entries) list += (list.empty() ? "" : "|") + e;
        Make(item, "combo " + item.Name + Where(place) + " [" + list + "]");
    }
    // The logged line carries the integer or text kind, the maximum length and a secret flag, so
    // the expected lists show which edits the builder makes as password fields.
    void CreateEdit(TSettingsItem& item, const TPagePlace& place, bool integer, int maxLen, bool password) override {
        Make(item, std::string(integer ? "integer " : "text ") + item.Name + Where(place) + " max " +
                       std::to_string(maxLen) + (password ? " secret" : ""));
    }
    void LayOutPage() override { calls.push_back("layout"); }
    void ShowChecked(TSettingsItem& item, bool checked) override {
        calls.push_back("show " + item.Name + " " + (checked ? "on" : "off"));
    }
    void ShowChoice(TSettingsItem& item, int index) override {
        calls.push_back("show " + item.Name + " #" + std::to_string(index));
    }
    void ShowText(TSettingsItem& item, const std::string& text, int maxLen) override {
        calls.push_back("show " + item.Name + " \"" + text + "\" max " + std::to_string(maxLen));
    }
    void SetEnabled(TSettingsItem& item, bool enabled) override {
        calls.push_back((enabled ? "enable " : "disable ") + item.Name);
    }

private:
    // Setting FormSettingItems marks the item as shown; the check after Build("Other") expects
    // ForgetControls to have cleared it again.
    void Make(TSettingsItem& item, const std::string& call) {
        controls.emplace_back();
        item.FormSettingItems = &controls.back();
        calls.push_back(call);
    }
    // Renders a placement as the enclosing group box, then the row neighbour from RowOf, then the
    // InRow flag.
    static std::string Where(const TPagePlace& place) {
        std::string where;
        if (place.GroupBox) where += " in " + place.GroupBox->Name;
        if (place.RowOf) where += " beside " + place.RowOf->Name;
        if (place.InRow) where += " row";
        return where;
    }
    // Elements of a std::list never move when more are added, so the addresses kept in
    // FormSettingItems stay valid; a vector could reallocate and leave them dangling.
    std::list<int> controls;  // stand-ins for the controls, at stable addresses
};

class SettingsPageTest : public testing::Test {
protected:
    SettingsPageTest() : settings(testing::TempDir() + "/settings-page-never-written.ini") {}

    TSettingsItem* Add(TSettingsType type, const std::string& name, const std::string& page,
                       const std::string& group = "", const std::string& caption = "") {
        return settings.AddItem(type, name, "General", page, group, caption);
    }

    // A page with every kind of item, and a second page.
    void AddPages() {
        proxy = Add(TSettingsType::stCheckBox, "ChkProxy", "Proxy", "", "Use a proxy");
        // SwitchingItemName ties this box to GrpProxy, so its false temporary value makes Build
        // disable the group.
        proxy->SwitchingItemName = "GrpProxy";
        proxy->TempValueBool = false;
        Add(TSettingsType::stGroupBox, "GrpProxy", "Proxy", "", "Proxy");
        server = Add(TSettingsType::stEditString, "EditServer", "Proxy", "GrpProxy", "Server:");
        server->Placed = TPlaced::pHorizontal;
        server->TempValueStr = "прокси.example";
        port = Add(TSettingsType::stEditInteger, "EditPort", "Proxy", "GrpProxy", "Port:");
        port->Placed = TPlaced::pHorizontal;
        port->MaxLen = 5;
        port->MinValue = 1;
        port->MaxValue = 65535;
        port->TempValueInt = 8080;
        auto* secret = Add(TSettingsType::stEditString, "EditSecret", "Proxy", "GrpProxy", "Password:");
        secret->TempValueStr = "x";
        // Joins the row of the port edit; the one naming the password edit,
        // which stands in no row, stays an ordinary box.
        auto* auth = Add(TSettingsType::stCheckBox, "ChkPort", "Proxy", "GrpProxy", "Own port");
        auth->ForEdit = "EditPort";
        auth->TempValueBool = true;
        auto* show = Add(TSettingsType::stCheckBox, "ChkShow", "Proxy", "GrpProxy", "Show");
        show->ForEdit = "EditSecret";
        auto* kind = Add(TSettingsType::stComboBox, "CmbKind", "Proxy", "", "Kind:");
        // Entries are separated by newlines and reach CreateComboBox as two entries, HTTP and
        // SOCKS.
        kind->ListStr = "HTTP\nSOCKS";
        kind->TempValueInt = 1;
        // Named on the Proxy page, yet its stNoneInt type gets no control, so ShownItem returns
        // nullptr for it.
        Add(TSettingsType::stNoneInt, "Hidden", "Proxy");
        Add(TSettingsType::stCheckBox, "ChkOther", "Other", "", "Elsewhere");
    }

    TSettings settings;
    RecordingView view;
    TSettingsItem* proxy = nullptr;
    TSettingsItem* server = nullptr;
    TSettingsItem* port = nullptr;
};

TEST_F(SettingsPageTest, BuildsThePagesItemsInOrderThenShowsTheirValues) {
    AddPages();
    // The third argument lists the item names built as password edits; only EditSecret gets the
    // secret flag.
    TSettingsPage page(settings, view, {"EditSecret"});
    page.Build("Proxy");
    // All controls are created first, then the page is laid out once, then the values are shown in
    // the same item order. The switch's disable call comes right after its own value is shown,
    // before later items. Unset MaxLen shows as max 0, and the integer value is shown as decimal
    // text.
    const std::vector<std::string> expected{
        "check ChkProxy",
        "group GrpProxy",
        "text EditServer in GrpProxy row max 0",
        "integer EditPort in GrpProxy row max 5",
        "text EditSecret in GrpProxy max 0 secret",
        "check ChkPort in GrpProxy beside EditPort",
        "check ChkShow in GrpProxy",
        "combo CmbKind [HTTP|SOCKS]",
        "layout",
        "show ChkProxy off",
        "disable GrpProxy",
        "show EditServer \"прокси.example\" max 0",
        "show EditPort \"8080\" max 5",
        "show EditSecret \"x\" max 0",
        "show ChkPort on",
        "show ChkShow off",
        "show CmbKind #1",
    };
    EXPECT_EQ(view.calls, expected);
    EXPECT_EQ(page.ShownItem("ChkOther"), nullptr) << "an item of another page";
    EXPECT_EQ(page.ShownItem("Hidden"), nullptr) << "an item no page shows";
    EXPECT_EQ(page.ShownItem("EditPort"), port);

    view.calls.clear();
    // ForgetControls detaches the Proxy page's items from their controls, which the last check
    // confirms on server.
    page.ForgetControls();
    page.Build("Other");
    EXPECT_EQ(view.calls, (std::vector<std::string>{"check ChkOther", "layout", "show ChkOther off"}));
    EXPECT_EQ(server->FormSettingItems, nullptr) << "the last page's control stayed behind";
}

TEST_F(SettingsPageTest, CheckBoxSwitchesTheItemItNames) {
    AddPages();
    TSettingsPage page(settings, view, {});
    page.Build("Proxy");
    view.calls.clear();
    // Each click stores TempValueBool and enables or disables the named item in the same call,
    // without rebuilding the page.
    page.CheckBoxClicked(*proxy, true);
    EXPECT_TRUE(proxy->TempValueBool);
    page.CheckBoxClicked(*proxy, false);
    EXPECT_FALSE(proxy->TempValueBool);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"enable GrpProxy", "disable GrpProxy"}));
}

struct EditCase {
    const char* name;
    const char* item;
    const char* typed;
    bool taken;
    const char* kept;  // the temporary value afterwards
};

class SettingsPageEditTest : public SettingsPageTest, public testing::WithParamInterface<EditCase> {};

// TextEdited reports whether the text was taken; a refused text leaves the previous temporary
// value in place, 8080 here.
TEST_P(SettingsPageEditTest, TypedTextIsKeptOrRefused) {
    AddPages();
    TSettingsPage page(settings, view, {});
    page.Build("Proxy");
    const EditCase& c = GetParam();
    TSettingsItem* item = page.ShownItem(c.item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(page.TextEdited(*item, c.typed), c.taken);
    const std::string kept =
        item->ItemType == TSettingsType::stEditInteger ? std::to_string(item->TempValueInt) : item->TempValueStr;
    EXPECT_EQ(kept, c.kept);
}

// While typing, empty text counts as zero, unlike leaving the edit, where empty text settles on
// MinValue.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsPageEditTest,
    testing::Values(EditCase{"Number", "EditPort", "3128", true, "3128"},
                    EditCase{"EmptyCountsAsZero", "EditPort", "", true, "0"},
                    EditCase{"NotANumberIsRefused", "EditPort", "31a", false, "8080"},
                    EditCase{"BeyondThirtyTwoBitsIsRefused", "EditPort", "99999999999", false, "8080"},
                    EditCase{"AnyText", "EditServer", "31a", true, "31a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Leaving the edit clamps 70000 to MaxValue 65535 and settles empty text on MinValue 1. Each
// settled value is shown back in the edit with its MaxLen. ChoiceMade stores the index without
// checking it against the list.
TEST_F(SettingsPageTest, LeavingAnIntegerEditSettlesOnItsRules) {
    AddPages();
    TSettingsPage page(settings, view, {});
    page.Build("Proxy");
    view.calls.clear();
    page.IntegerEditLeft(*port, "70000");
    EXPECT_EQ(port->TempValueInt, 65535);
    page.IntegerEditLeft(*port, "");
    EXPECT_EQ(port->TempValueInt, 1);
    EXPECT_EQ(view.calls, (std::vector<std::string>{"show EditPort \"65535\" max 5", "show EditPort \"1\" max 5"}));
    page.ChoiceMade(*page.ShownItem("CmbKind"), 7);  // an index outside the list stays as chosen
    EXPECT_EQ(page.ShownItem("CmbKind")->TempValueInt, 7);
}

}  // namespace
