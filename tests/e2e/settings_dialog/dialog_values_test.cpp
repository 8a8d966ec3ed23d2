// What the dialog does to the values: edits, the integer rules, switching
// check boxes, and what reaches the INI file on each way out.
#include <xcb/xcb.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include "tests/e2e/settings_dialog/dialog_fixture.h"

namespace dialogtest {
namespace {

// Fills the INI file with every key the dialog shows (as an OK with the
// defaults writes them) and lines of other parts around them.
class IniDialogTest : public SettingsDialogTest {
protected:
    // Runs the dialog once with OK so the file holds every key the dialog writes, then wraps it in
    // foreign sections. This makes each later test start from a known, complete file.
    void SetUp() override {
        SettingsDialogTest::SetUp();
        // RunDialog returns 1 after OK; ASSERT stops SetUp if the dialog did not close that way.
        ASSERT_EQ(RunDialog([](TFormSettings& form) { ClickWidget(form.BtnOK); }), 1);
        std::string text = ReadFile(ini);
        const size_t form = text.find("[Form]\n");
        ASSERT_NE(form, std::string::npos);
        // Seven is the length of "[Form]\n", so WndPosX=5 becomes the first line of that section.
        text.insert(form + 7, "WndPosX=5\n");
        // The comment line, [Window] and [Other] sit outside the dialog's keys, so a comparison of
        // the whole file also shows whether a save keeps them byte for byte.
        WriteFile(ini, "; kept as it is\n[Window]\nSomething=else\n" + text + "[Other]\nKey=Value\n");
        // Exact bytes of the prepared file; the exit-way tests compare against them unchanged, and
        // the other tests derive their expectations from them with WithLine.
        before = ReadFile(ini);
        LoadSettings();
    }
    // The file as it should be after only key's line changed to value.
    std::string WithLine(std::string text, const std::string& section, const std::string& key,
                         const std::string& value) {
        // EXPECT rather than ASSERT, since ASSERT macros can only be used in functions returning
        // void.
        const size_t head = text.find("[" + section + "]\n");
        EXPECT_NE(head, std::string::npos) << section;
        // The search starts at the header but is not bounded by the next section, so the first key
        // of that name after the header is the one replaced. The leading newline keeps "Delta="
        // from matching "HorizontalDelta=".
        const size_t line = text.find("\n" + key + "=", head);
        EXPECT_NE(line, std::string::npos) << key;
        const size_t end = text.find('\n', line + 1);
        // Replaces only the characters between the newlines. For example, "\nHorizontalDelta=0\n"
        // with value 25 becomes "\nHorizontalDelta=25\n".
        text.replace(line + 1, end - line - 1, key + "=" + value);
        return text;
    }
    std::string before;
};

TEST_F(IniDialogTest, OkWritesTheEditsAndChangesNothingElse) {
    // A value another part writes while the dialog is open is not put back.
    settings->ReadSettingsItemInt("Form", "WndPosX", 0);
    const int result = RunDialog([this](TFormSettings& form) {
        ClickWidget(Control<QCheckBox>(form, "ChkBox1_1"));  // ShowFormStart true -> false
        TypeInto(form, Control<QLineEdit>(form, "EditInt2"), "25");
        ClickTreeNode(form, "Настройки");
        TypeInto(form, Control<QLineEdit>(form, "EditUpload5"), Q("Больше"));
        // Written while the dialog is still open; the OK below must not overwrite it with the 5 it
        // saw earlier.
        settings->WriteSettingsItem("Form", "WndPosX", int32_t{321});
        ClickWidget(form.BtnOK);
    });
    EXPECT_EQ(result, 1);
    std::string expected = WithLine(before, "Form", "ShowFormStart", "0");
    expected = WithLine(expected, "Form", "HorizontalDelta", "25");
    expected = WithLine(expected, "Upload", "PreviewText", "Больше");
    expected = WithLine(expected, "Form", "WndPosX", "321");
    EXPECT_EQ(ReadFile(ini), expected);
    // The outside value also survives in memory, not just on disk.
    EXPECT_EQ(settings->ReadSettingsItemInt("Form", "WndPosX", 0), 321);
    EXPECT_EQ(settings->ReadSettingsItemStr("Upload", "PreviewText", ""), "Больше");
}

TEST_F(IniDialogTest, UntouchedValuesAreSavedAsStored) {
    // Out of the list, longer than the limit, below the lower bound: shown, never corrected unasked.
    const std::string longText(200, 'w');
    // Seven matches no entry of the combo's list; the 200-character text and -10 test the length
    // limit and the lower bound.
    std::string stored = WithLine(before, "Form", "VerticalAlign", "7");
    stored = WithLine(stored, "Upload", "WatermarkText", longText);
    stored = WithLine(stored, "Form", "VerticalDelta", "-10");
    WriteFile(ini, stored);
    LoadSettings();
    const int result = RunDialog([&](TFormSettings& form) {
        auto* combo = Control<QComboBox>(form, "CmbBox1");
        ASSERT_NE(combo, nullptr);
        // A stored value outside the list shows no selection rather than being mapped to an entry.
        EXPECT_EQ(combo->currentIndex(), -1);
        EXPECT_EQ(combo->currentText(), "");
        // Passing through the edit without typing leaves its value alone.
        auto* delta = Control<QLineEdit>(form, "EditInt1");
        ClickWidget(delta);
        // Leaving without typing must not trigger the settling that a typed value gets on leave.
        LeaveEdit(form);
        EXPECT_EQ(delta->text(), "-10");
        ClickTreeNode(form, "Настройки");
        auto* watermark = Control<QLineEdit>(form, "EditUpload1");
        ASSERT_NE(watermark, nullptr);
        EXPECT_EQ(watermark->text().toStdString(), longText);
        ClickWidget(form.BtnOK);
    });
    EXPECT_EQ(result, 1);
    // Byte-identical: none of the three odd values was corrected on OK.
    EXPECT_EQ(ReadFile(ini), stored);
}

// One way of closing the dialog without OK. The name becomes the suffix of the test's name.
struct ExitWay {
    const char* name;
    std::function<void(TFormSettings&)> leave;
};

// Uses IniDialogTest so the prepared file and its recorded bytes are there for comparison.
class ExitWayTest : public IniDialogTest, public testing::WithParamInterface<ExitWay> {};

TEST_P(ExitWayTest, ChangesNothingInMemoryOrOnDisk) {
    // Pointers kept across the dialog so the items themselves can be checked afterwards, not just
    // the file.
    const TSettingsItem* align = ItemOf(*settings, "Form", "Align");
    const TSettingsItem* zoom = ItemOf(*settings, "Screenshot", "ZoomScale");
    const bool alignBefore = align->ValueBool;
    const int32_t zoomBefore = zoom->ValueInt;
    const int result = RunDialog([this](TFormSettings& form) {
        // ChkBox1 switches Align, as the SwitchingCheckBoxes test shows.
        ClickWidget(Control<QCheckBox>(form, "ChkBox1"));
        ClickTreeNode(form, "Скриншот");
        // The false keeps the focus in the edit, so the typed 12 is still unsettled when the
        // dialog is left.
        TypeInto(form, Control<QLineEdit>(form, "EditScreenshot_2"), "12", false);
        GetParam().leave(form);
        // Waits up to 5000 ms because the close-box message goes through the X server and arrives
        // later.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 5000)) << "the dialog stayed open";
    });
    // 2 is the result these three ways of leaving yield, unlike the 1 of OK.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(align->ValueBool, alignBefore);
    EXPECT_EQ(zoom->ValueInt, zoomBefore);
    EXPECT_EQ(ReadFile(ini), before);
    // The settings no longer point at a form once the dialog is gone.
    EXPECT_EQ(settings->FormSettings, nullptr);
}

// Sends the client message a window manager delivers on a close-box click, without needing one to
// be running.
void CloseBox(TFormSettings& form) {
    // What a window manager sends when the close box is clicked.
    xcb_connection_t* c = Session().connection();
    const xcb_atom_t protocols = Session().Atom("WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = Session().Atom("WM_DELETE_WINDOW");
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    // winId gives the native X window of the dialog, which is where the message must go.
    event.window = static_cast<xcb_window_t>(form.winId());
    event.type = protocols;
    // data32[0] names the protocol (WM_DELETE_WINDOW) and data32[1] the time, as the WM_PROTOCOLS
    // convention lays out.
    event.data.data32[0] = deleteWindow;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // With propagate 0 and an empty event mask, the X server delivers the event to the client that
    // created the window, here this process.
    xcb_send_event(c, 0, event.window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// Runs the exit test once per way. The generator names the cases after ExitWay::name, e.g.
// ExitWayTest.ChangesNothingInMemoryOrOnDisk/Escape.
INSTANTIATE_TEST_SUITE_P(Ways, ExitWayTest,
                         testing::Values(ExitWay{"Cancel", [](TFormSettings& f) { ClickWidget(f.BtnCancel); }},
                                         ExitWay{"Escape",
                                                 [](TFormSettings&) {
                                                     // The focus is still in the edit typed into without
                                                     // leaving, so Escape reaches the dialog through that
                                                     // widget.
                                                     QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                                                 }},
                                         ExitWay{"CloseBox", CloseBox}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsDialogTest, EditsSurvivePageSwitchesAndCommitTogether) {
    const int result = RunDialog([](TFormSettings& form) {
        auto* combo = Control<QComboBox>(form, "CmbBox2");
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Down);  // by the centre -> by the right edge
        // -7 is below the bound of this edit; the page switch on the next line leaves the edit and
        // settles it, so VerticalDelta=0 is expected on disk.
        TypeInto(form, Control<QLineEdit>(form, "EditInt1"), "-7");
        ClickTreeNode(form, "Прокси");
        // ChkBox5 enables the proxy edits, so EditProxy1 accepts typing.
        ClickWidget(Control<QCheckBox>(form, "ChkBox5"));
        TypeInto(form, Control<QLineEdit>(form, "EditProxy1"), "proxy.local");
        ClickTreeNode(form, "Форма");
        // The control is fetched again after the page switch instead of reusing the earlier
        // pointer.
        EXPECT_EQ(Control<QComboBox>(form, "CmbBox2")->currentIndex(), 2);
        ClickTreeNode(form, "Прокси");
        EXPECT_TRUE(Control<QCheckBox>(form, "ChkBox5")->isChecked());
        EXPECT_EQ(Control<QLineEdit>(form, "EditProxy1")->text(), "proxy.local");
        ClickWidget(form.BtnOK);
    });
    ASSERT_EQ(result, 1);
    const std::string text = ReadFile(ini);
    // The newlines on both sides match whole lines, so e.g. "Proxy=1" cannot match inside
    // "ProxyServer=".
    for (const char* line : {"\nHorizontalAlign=2\n", "\nVerticalDelta=0\n", "\nProxy=1\n", "\nProxyServer=proxy.local\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
    EXPECT_EQ(ItemOf(*settings, "Proxy", "ProxyServer")->ValueStr, "proxy.local");
}

// item is the edit's object name, typed the text entered, settled the text expected after the edit
// is left.
struct IntegerCase {
    const char* item;
    const char* typed;
    const char* settled;
};

// Each case types without leaving, checks the text is untouched, then leaves and checks the
// corrected value.
TEST_F(SettingsDialogTest, IntegerEditsSettleWhenLeft) {
    // EditScreenshot: lower bound 5, odd only; EditScreenshot_2: 3 to 20.
    const IntegerCase cases[] = {
        {"EditScreenshot", "", "5"},    {"EditScreenshot", "50", "49"},  {"EditScreenshot", "4", "5"},
        {"EditScreenshot", "2", "5"},   {"EditScreenshot", "17", "17"},  {"EditScreenshot_2", "21", "20"},
        {"EditScreenshot_2", "0", "3"}, {"EditScreenshot_2", "-", "3"},  {"EditScreenshot_2", "7", "7"},
    };
    RunDialog([&](TFormSettings& form) {
        ClickTreeNode(form, "Скриншот");
        for (const IntegerCase& c : cases) {
            // Labels each failure with the edit and the typed text, since all cases share one
            // dialog run.
            SCOPED_TRACE(std::string(c.item) + " \"" + c.typed + "\"");
            auto* edit = Control<QLineEdit>(form, c.item);
            TypeInto(form, edit, QString(c.typed), false);
            EXPECT_EQ(edit->text(), c.typed) << "changed before the edit was left";
            LeaveEdit(form);
            EXPECT_EQ(edit->text(), c.settled);
            // Finds the setting bound to this edit; its TempValueInt holds the settled number
            // before any OK commits it.
            for (int i = 0; i < settings->Count(); ++i) {
                const TSettingsItem& item = *settings->GetItem(i);
                if (item.FormSettingItems == edit) {
                    EXPECT_EQ(item.TempValueInt, QString(c.settled).toInt());
                }
            }
        }
    });
}

TEST_F(SettingsDialogTest, TypedValueSettlesWhenOkIsClickedAndEnterDoesNotClose) {
    const int result = RunDialog([](TFormSettings& form) {
        ClickTreeNode(form, "Скриншот");
        auto* cells = Control<QLineEdit>(form, "EditScreenshot");
        TypeInto(form, cells, "50", false);
        QTest::keyClick(cells, Qt::Key_Return);  // neither button is the default one
        EXPECT_TRUE(form.isVisible());
        EXPECT_EQ(cells->text(), "50");
        // The test expects 49 in memory and on disk, i.e. the 50 was settled before the save.
        ClickWidget(form.BtnOK);  // the click moves the focus out of the edit first
    });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(ItemOf(*settings, "Screenshot", "ZoomCountX")->ValueInt, 49);
    EXPECT_NE(ReadFile(ini).find("\nZoomCountX=49\n"), std::string::npos);
}

TEST_F(SettingsDialogTest, IntegerKeyFilter) {
    RunDialog([](TFormSettings& form) {
        auto* edit = Control<QLineEdit>(form, "EditInt1");  // up to 4 characters, -10 stored
        ASSERT_NE(edit, nullptr);
        // The letter and the dot are rejected key by key, leaving "12".
        TypeInto(form, edit, "1a2.", false);
        EXPECT_EQ(edit->text(), "12");
        QTest::keyClick(edit, Qt::Key_Minus);  // caret at the end
        EXPECT_EQ(edit->text(), "12");
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Minus);  // caret in the middle
        EXPECT_EQ(edit->text(), "12");
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Minus);
        EXPECT_EQ(edit->text(), "-12");
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Minus);  // a second one, even at the start
        EXPECT_EQ(edit->text(), "-12");
        // The caret is at the start after Home, so Delete removes the minus sign.
        QTest::keyClick(edit, Qt::Key_Delete);  // editing keys still work
        EXPECT_EQ(edit->text(), "12");
        QTest::keyClick(edit, Qt::Key_End);
        // Backspace at the end removes the 2, leaving "1".
        QTest::keyClick(edit, Qt::Key_Backspace);
        EXPECT_EQ(edit->text(), "1");
        QTest::keyClicks(edit, "234");  // the length limit of 4
        EXPECT_EQ(edit->text(), "1234");
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClick(edit, Qt::Key_Minus);  // would make five characters
        EXPECT_EQ(edit->text(), "1234");
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Ctrl+A selects everything, so the typed text replaces it and "-5" fits in the limit.
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "-5");  // typed over the whole text
        EXPECT_EQ(edit->text(), "-5");
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, "-6");  // the selected minus sign goes with the selection
        EXPECT_EQ(edit->text(), "-6");
        QTest::keyClick(edit, Qt::Key_Home);
        QTest::keyClicks(edit, "7");  // a digit before the minus sign would not be a number
        EXPECT_EQ(edit->text(), "-6");
    });
}

TEST_F(SettingsDialogTest, PastedTextMustBeAWholeNumber) {
    const int result = RunDialog([](TFormSettings& form) {
        ClickTreeNode(form, "Прокси");
        auto* port = Control<QLineEdit>(form, "EditProxy4");
        ASSERT_NE(port, nullptr);
        // ChkBox5 is clicked first so the port edit is enabled for typing and pasting.
        ClickWidget(Control<QCheckBox>(form, "ChkBox5"));
        TypeInto(form, port, "80", false);
        // A paste is accepted or refused as a whole: "12ab" leaves the 80 untouched instead of
        // keeping the digits.
        QApplication::clipboard()->setText("12ab");
        QTest::keyClick(port, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(port->text(), "80");
        // A minus after a digit makes the paste no whole number, so it is refused.
        QApplication::clipboard()->setText("8-0");
        QTest::keyClick(port, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(port->text(), "80");
        QApplication::clipboard()->setText("3128");
        // The whole text is selected, so the accepted paste replaces 80 instead of extending it.
        QTest::keyClick(port, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(port, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(port->text(), "3128");
        // Settles the value in the edit before OK commits it.
        LeaveEdit(form);
        ClickWidget(form.BtnOK);
    });
    ASSERT_EQ(result, 1);
    EXPECT_EQ(ItemOf(*settings, "Proxy", "ProxyPort")->ValueInt, 3128);
}

TEST_F(SettingsDialogTest, ProxyPasswordIsMaskedAndStoredAsTyped) {
    const int result = RunDialog([](TFormSettings& form) {
        ClickTreeNode(form, "Прокси");
        auto* pass = Control<QLineEdit>(form, "EditProxy3");
        ASSERT_NE(pass, nullptr);
        ClickWidget(Control<QCheckBox>(form, "ChkBox5"));
        TypeInto(form, pass, "s3cret");
        EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
        EXPECT_EQ(pass->text(), "s3cret");
        // displayText is what is drawn; text is what is stored, so only the first is masked.
        EXPECT_FALSE(pass->displayText().contains("s3cret"));
        for (const char* other : {"EditProxy1", "EditProxy2"})
            EXPECT_EQ(Control<QLineEdit>(form, other)->echoMode(), QLineEdit::Normal) << other;
        ClickWidget(form.BtnOK);
    });
    ASSERT_EQ(result, 1);
    // The INI file holds the password in plain text, exactly as typed.
    EXPECT_NE(ReadFile(ini).find("\nProxyPass=s3cret\n"), std::string::npos);
}

TEST_F(SettingsDialogTest, SwitchingCheckBoxesEnableWhatTheyName) {
    const int result = RunDialog([](TFormSettings& form) {
        auto* align = Control<QCheckBox>(form, "ChkBox1");
        auto* box = Control<QGroupBox>(form, "GrpBx1");
        ASSERT_TRUE(align != nullptr && box != nullptr);
        ASSERT_TRUE(align->isChecked());
        TypeInto(form, Control<QLineEdit>(form, "EditInt2"), "40");
        // Every descendant of the group box, collected while the switch is still on.
        const auto inner = box->findChildren<QWidget*>();  // rows, labels, combo boxes, edits
        // At least eight widgets, so the per-widget checks below cover the box's contents.
        ASSERT_GE(inner.size(), 8);
        // The switch starts checked, so the first click turns it off and the second back on.
        for (bool on : {false, true}) {
            ClickWidget(align);
            EXPECT_EQ(align->isChecked(), on);
            EXPECT_EQ(box->isEnabled(), on);
            for (QWidget* w : inner) EXPECT_EQ(w->isEnabled(), on) << w->objectName().toStdString();
            EXPECT_TRUE(align->isEnabled()) << "the switch stands outside what it controls";
        }
        ClickWidget(align);  // off again: disabled values still count
        // A check box in a row switches only its own edit.
        ClickTreeNode(form, "Настройки");
        auto* watermark = Control<QCheckBox>(form, "ChkBox4");
        auto* text = Control<QLineEdit>(form, "EditUpload1");
        EXPECT_FALSE(watermark->isChecked());
        EXPECT_FALSE(text->isEnabled());
        ClickWidget(watermark);
        // Checking ChkBox4 enables its own edit, EditUpload1; EditUpload2, checked next, stays
        // disabled.
        EXPECT_TRUE(text->isEnabled());
        EXPECT_FALSE(Control<QLineEdit>(form, "EditUpload2")->isEnabled());
        // Back on the first page the box is built disabled, as its switch says.
        ClickTreeNode(form, "Форма");
        // Fetched again after the page switch; the box and its edit reflect the switch that is now
        // off.
        EXPECT_FALSE(Control<QGroupBox>(form, "GrpBx1")->isEnabled());
        EXPECT_FALSE(Control<QLineEdit>(form, "EditInt2")->isEnabled());
        EXPECT_EQ(Control<QLineEdit>(form, "EditInt2")->text(), "40");
        ClickWidget(form.BtnOK);
    });
    ASSERT_EQ(result, 1);
    const std::string text = ReadFile(ini);
    // Watermark=1 comes from the row's check box clicked on the other page.
    for (const char* line : {"\nAlign=0\n", "\nHorizontalDelta=40\n", "\nWatermark=1\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "in\n" << text;
}

}  // namespace
}  // namespace dialogtest
