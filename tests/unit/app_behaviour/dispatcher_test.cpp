// The dispatcher on a real controller without a display (Qt offscreen):
// list commands, drops, link kinds, the one-picture window's looks, and the
// upload events of real workers whose service on loopback refuses them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "app/app_windows.h"
#include "app/links.h"
#include "app/pic_list_window.h"
#include "app/screenshot_flow.h"
#include "app/uploads.h"
#include "app/pic_list_rows.h"
#include "platform/codecs/png_codec.h"
#include "platform/http/http_client.h"
#include "platform/one_shot_timer.h"
#include "platform/popup_gui_app.h"
#include "platform/ui_thread.h"
#include "popup/popup_wnd.h"
#include "tests/support/controller_fakes.h"
#include "tests/support/native_path.h"
#include "tests/unit/upload/raw_http_server.h"
#include "upload/uploader.h"

namespace {

using testsupport::NativeLines;
using testsupport::NativePath;
using testsupport::NativePaths;

// Each test gets a fresh controller, a recording desktop reached through c.desktop, and a loopback
// hosting service. Start must run before any helper below, because every helper dereferences Main.
class Dispatcher : public ::testing::Test {
protected:
    // "before" marks an untouched clipboard: a test that expects no copy compares the clipboard
    // with it.
    void SetUp() override { c.desktop.clipboard = "before"; }

    // The controller on this INI file, with a hosting service on loopback
    // that names an upload server and then refuses every picture.
    TFMain& Start(const std::string& ini = "") {
        // The [Service] section comes first, so the domain always names this fixture's loopback
        // port. The given text is appended after it. For example,
        // Start("[Auto]\r\nAutoLinkToClipboard=1\r\n") yields a Service section and then an Auto
        // section.
        Main = &c.Start("[Service]\r\nDomain=localhost:" + std::to_string(service.Port()) + "\r\n" + ini);
        return *Main;
    }
    // Sends the controller a left-button release with the named item as sender. ListBox1 reads
    // wParam as the row segment and lParam as the row index; other items get -1.
    void Click(TPopupWnd& W, const std::string& name, int32_t wParam = -1, int32_t lParam = -1) {
        TPopupWndItem* item = W.ItemByName(name);
        // An ASSERT inside a void helper returns only from this helper, so the test goes on after
        // the failure is recorded.
        ASSERT_NE(item, nullptr) << name;
        Main->MainEventProc(item, WM_LBUTTONUP, wParam, lParam);
    }
    // Delivers an upload message as if a worker had sent it. The sender is the idle client below,
    // so the controller sees the same path a real worker's event takes.
    void Upload(uint32_t msg, int32_t wParam, int32_t lParam = -1) { Main->MainEventProc(&worker, msg, wParam, lParam); }

    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& e : Main->State.PicList) t.push_back(e.Text);
        return t;
    }
    // Requires the list window to exist and to contain ListBox1; both are dereferenced without a
    // check.
    std::vector<std::string> Rows() const { return Main->Windows().pwListPics->ItemByName("ListBox1")->ListStr; }
    // The item must exist, since its pointer is dereferenced directly.
    bool Shown(TPopupWnd& W, const char* name) const { return W.ItemByName(name)->Visible(); }
    // A set, so the order and duplicates of opened addresses don't affect comparisons.
    std::set<std::string> Opened() const { return {desktop.opened.begin(), desktop.opened.end()}; }
    std::string Ini() const { return c.Ini(); }
    // A list of entries in the given states, shown in the list window.
    void ListWith(std::initializer_list<TUploadState> states) {
        std::string text;
        int n = 0;
        // Each line gets its own newline inside NativePath, so AddPictures sees one path per line.
        for (std::size_t i = 0; i < states.size(); ++i) text += NativePath("/p/pic" + std::to_string(n++) + ".png\n");
        // Added pictures keep their given order at the front of the list, so entry i receives
        // states[i].
        Main->List().AddPictures(text);
        auto it = states.begin();
        for (auto& e : Main->State.PicList) {
            e.Item.UploadState = *it++;
            if (e.Item.UploadState == TUploadState::usOK) {
                const std::string name = e.Text.substr(e.Text.find_last_of("/\\") + 1);
                e.Item.Url = "http://h/i/" + name;
                e.Item.ComUrl = "http://h/p/" + name;
                e.Item.PreviewUrl = "http://h/t/" + name;
            }
        }
        // The states were written straight into the entries, so the rows must be rebuilt from
        // them. Otherwise they would still show the waiting rows made by AddPictures.
        Main->List().RefreshListRows();
    }

    // A GET answers 200 with "usn=up1" and every other method answers 500. So a real worker learns
    // an upload server and then has each picture refused.
    uploadtest::RawHttpServer service{[](const uploadtest::RecordedRequest& r) {
        return r.Method == "GET" ? uploadtest::Reply{200, "usn=up1"} : uploadtest::Reply{500, "refused"};
    }};
    // The forms the service was sent.
    std::vector<uploadtest::RecordedRequest> Posts() {
        std::vector<uploadtest::RecordedRequest> posts;
        for (const auto& r : service.Requests())
            if (r.Method == "POST") posts.push_back(r);
        return posts;
    }
    // Declared after the service, so the controller is built after the service's port exists and
    // destroyed before the service.
    testsupport::ControllerUnderTest c;
    testsupport::RecordingDesktop& desktop = c.desktop;
    TFMain* Main = nullptr;
    // Never used to send anything; only its address serves as the sender of simulated upload
    // events.
    platform::THttpClient worker;  // stands for an upload worker's sender
};

// Added pictures are placed ahead of earlier ones in their own order. "/D/PIC.PNG" is dropped as a
// case-only duplicate of "/d/pic.png". Every row starts as a waiting row for its entry's text.
TEST_F(Dispatcher, AddedPicturesComeFirstInTheirOrder) {
    TFMain& m = Start();
    m.List().AddPictures(NativeLines("/c/shot.JPG\r\n/d/pic.png\r\nhttp://x.org/a.gif"));
    ASSERT_TRUE(m.Windows().pwListPics);
    EXPECT_EQ(m.Windows().LastWndShow, m.Windows().pwListPics.get());
    EXPECT_EQ(Texts(), NativePaths({"/c/shot.JPG", "/d/pic.png", "http://x.org/a.gif"}));
    m.List().AddPictures(NativeLines("/e/new.jpeg\n/D/PIC.PNG"));
    EXPECT_EQ(Texts(), NativePaths({"/e/new.jpeg", "/c/shot.JPG", "/d/pic.png", "http://x.org/a.gif"}));
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], app::ListRowWaiting(Main->State.PicList[i].Text));
}

// Neither line becomes an entry, so no list window is created. The main window, which
// HideAllWindows had hidden, is shown again.
TEST_F(Dispatcher, NothingAcceptedBringsTheLastWindowBack) {
    TFMain& m = Start();
    m.Windows().BuildWindow(m.Windows().pwMain, true);
    m.Windows().HideAllWindows();
    m.List().AddPictures("https://x.org/a.png\nnotes.txt");
    EXPECT_TRUE(Main->State.PicList.empty());
    EXPECT_FALSE(m.Windows().pwListPics);
    EXPECT_TRUE(m.Windows().pwMain->IsVisible());
}

// The second path differs only in case and adds nothing, yet the list window, hidden when the main
// window was built, is shown again.
TEST_F(Dispatcher, AlreadyListedPicturesStillShowTheList) {
    TFMain& m = Start();
    m.List().AddPictures(NativePath("/a/b.png"));
    m.Windows().BuildWindow(m.Windows().pwMain, true);
    EXPECT_FALSE(m.Windows().pwListPics->IsVisible());
    m.List().AddPictures(NativePath("/A/B.PNG"));
    EXPECT_EQ(Main->State.PicList.size(), 1u);
    EXPECT_TRUE(m.Windows().pwListPics->IsVisible());
}

// While isUpload is set, file drops and text drops are both ignored. Afterwards the folder is
// skipped, and the DropText left from before is added last, so it comes first in the list.
TEST_F(Dispatcher, DropsAddPicturesExceptDuringAnUpload) {
    TFMain& m = Start();
    m.Windows().BuildWindow(m.Windows().pwMain, true);
    TPopupWnd& W = *m.Windows().pwMain;
    W.DroppedFiles = NativePaths({"/home/u/a.png", "/home/u/folder", "/home/u/b.gif"});
    m.Uploads().isUpload = true;
    m.MainEventProc(&W, WM_DROPFILES, 3, -1);
    W.DropText = "http://x.org/c.jpg";
    m.MainEventProc(&W, WM_DROPTEXT, -1, -1);
    EXPECT_TRUE(Main->State.PicList.empty());

    m.Uploads().isUpload = false;
    W.DroppedFiles = NativePaths({"/home/u/a.png", "/home/u/folder", "/home/u/b.gif"});
    m.MainEventProc(&W, WM_DROPFILES, 3, -1);
    m.MainEventProc(&W, WM_DROPTEXT, -1, -1);
    EXPECT_EQ(Texts(), NativePaths({"http://x.org/c.jpg", "/home/u/a.png", "/home/u/b.gif"}));

    // A file whose name holds line breaks stays one entry, here and when chosen in the dialog.
    W.DroppedFiles = {NativeLines("/home/u/x.png\n/home/u/y.png")};
    // wParam carries the number of dropped files: one here, although its name contains a line
    // break.
    m.MainEventProc(&W, WM_DROPFILES, 1, -1);
    desktop.filesToOpen = {NativeLines("/home/u/p.png\r\n/home/u/q.gif")};
    m.List().ChooseFiles();
    EXPECT_EQ(Texts(), (std::vector<std::string>{NativeLines("/home/u/p.png\r\n/home/u/q.gif"),
                                                 NativeLines("/home/u/x.png\n/home/u/y.png"), "http://x.org/c.jpg",
                                                 NativePath("/home/u/a.png"), NativePath("/home/u/b.gif")}));
}

// Clicking the current kind's item replaces it with the next kind's item, so each step needs the
// item left by the step before. The kinds cycle through stored values 2, 3, 1.
TEST_F(Dispatcher, ListLinkKindCyclesAndIsStored) {
    TFMain& m = Start();
    ListWith({TUploadState::usOK});
    TPopupWnd& W = *m.Windows().pwListPics;
    const struct {
        const char* from;
        const char* to;
        const char* caption;
        const char* stored;
    } steps[] = {{"TextViewUrl", "TextViewImg", "Картинка", "ViewLink=2"},
                 {"TextViewImg", "TextViewPreview", "Превью", "ViewLink=3"},
                 {"TextViewPreview", "TextViewUrl", "Ссылка", "ViewLink=1"}};
    m.Uploads().isUpload = true;  // the kind may change during an upload too
    for (const auto& s : steps) {
        SCOPED_TRACE(s.from);
        Click(W, s.from);
        ASSERT_NE(W.ItemByName(s.to), nullptr);
        EXPECT_EQ(W.ItemByName(s.to)->Caption(), s.caption);
        EXPECT_NE(Ini().find(s.stored), std::string::npos);
    }
}

// Both the delete segment and the copy-all button do nothing while an upload runs, so the list and
// the clipboard keep their earlier contents.
TEST_F(Dispatcher, ListCommandsWaitWhileUploading) {
    TFMain& m = Start();
    ListWith({TUploadState::usOK, TUploadState::usNone});
    m.Uploads().isUpload = true;
    Click(*m.Windows().pwListPics, "ListBox1", app::kListSegmentDelete, 0);
    Click(*m.Windows().pwListPics, "BtnClipboard");
    EXPECT_EQ(Main->State.PicList.size(), 2u);
    EXPECT_EQ(desktop.clipboard, "before");
}

// ViewLink=3 gives the preview form, with the page in URL and the preview in IMG. Error and
// waiting entries are skipped, and the finished entries are joined by CRLF.
TEST_F(Dispatcher, CopyAllUsesTheListsLinkKindAndSkipsUnfinishedEntries) {
    TFMain& m = Start("[ListPics]\r\nViewLink=3\r\n");
    ListWith({TUploadState::usOK, TUploadState::usError, TUploadState::usOK, TUploadState::usNone});
    Click(*m.Windows().pwListPics, "BtnClipboard");
    EXPECT_EQ(desktop.clipboard,
              "[URL=http://h/p/pic0.png][IMG]http://h/t/pic0.png[/IMG][/URL]\r\n"
              "[URL=http://h/p/pic2.png][IMG]http://h/t/pic2.png[/IMG][/URL]");
}

// Row 0 is waiting and has no address, so copying and opening it do nothing. Row 1 copies its Url
// under the default kind and opens its ComUrl.
TEST_F(Dispatcher, RowCommandsActOnDoneRowsOnly) {
    TFMain& m = Start();
    ListWith({TUploadState::usNone, TUploadState::usOK});
    TPopupWnd& W = *m.Windows().pwListPics;
    Click(W, "ListBox1", app::kListSegmentCopy, 0);  // a waiting row has no link
    EXPECT_EQ(desktop.clipboard, "before");
    Click(W, "ListBox1", app::kListSegmentCopy, 1);
    EXPECT_EQ(desktop.clipboard, "http://h/i/pic1.png");
    Click(W, "ListBox1", app::kListSegmentOpen, 0);
    Click(W, "ListBox1", app::kListSegmentOpen, 1);
    EXPECT_EQ(Opened(), (std::set<std::string>{"http://h/p/pic1.png"}));
}

// Entry 3 is finished but its page address is empty, and entry 1 failed, so only entries 0 and 2
// are opened.
TEST_F(Dispatcher, OpenAllOpensEachFinishedPage) {
    TFMain& m = Start();
    ListWith({TUploadState::usOK, TUploadState::usError, TUploadState::usOK, TUploadState::usOK});
    Main->State.PicList[3].Item.ComUrl.clear();
    Click(*m.Windows().pwListPics, "BtnBrowser");
    EXPECT_EQ(Opened(), (std::set<std::string>{"http://h/p/pic0.png", "http://h/p/pic2.png"}));
}

// Whatever a list entry's page address turned out to be, only a web address
// reaches the browser; anything else is named in a message instead.
TEST_F(Dispatcher, OnlyWebAddressesReachTheBrowser) {
    TFMain& m = Start();
    ListWith({TUploadState::usOK, TUploadState::usOK, TUploadState::usOK});
    Main->State.PicList[0].Item.ComUrl = "file:///etc/passwd";
    Main->State.PicList[1].Item.ComUrl = "--help";
    Click(*m.Windows().pwListPics, "ListBox1", app::kListSegmentOpen, 0);
    Click(*m.Windows().pwListPics, "ListBox1", app::kListSegmentOpen, 1);
    Click(*m.Windows().pwListPics, "BtnBrowser");
    EXPECT_EQ(desktop.opened, (std::vector<std::string>{"http://h/p/pic2.png"}));
    ASSERT_EQ(desktop.messages.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NE(desktop.messages[i].find(i % 2 ? "--help" : "file:///etc/passwd"), std::string::npos)
            << desktop.messages[i];
}

// The main window is built hidden. It only comes back when the last row is deleted, not after the
// first deletion.
TEST_F(Dispatcher, DeletingTheLastRowShowsTheMainWindow) {
    TFMain& m = Start();
    m.Windows().BuildWindow(m.Windows().pwMain, false);
    ListWith({TUploadState::usOK, TUploadState::usNone});
    Click(*m.Windows().pwListPics, "ListBox1", app::kListSegmentDelete, 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{NativePath("/p/pic1.png")});
    EXPECT_EQ(Rows(), std::vector<std::string>{app::ListRowWaiting(NativePath("/p/pic1.png"))});
    EXPECT_FALSE(Shown(*m.Windows().pwListPics, "BtnClipboard"));  // no finished entry is left
    EXPECT_TRUE(m.Windows().pwListPics->IsVisible());
    Click(*m.Windows().pwListPics, "ListBox1", app::kListSegmentDelete, 0);
    EXPECT_TRUE(Main->State.PicList.empty());
    EXPECT_TRUE(m.Windows().pwMain->IsVisible());
}

// A progress message with wParam -1 sets the total in lParam. One with an entry index sets the
// bytes sent. For example, a total of 2000 with 500 sent gives 25 percent; a total of 0 gives 0.
TEST_F(Dispatcher, ListProgressRowsAndTheEndOfEachEntry) {
    TFMain& m = Start("[Auto]\r\nAutoLinkToClipboard=1\r\n");
    ListWith({TUploadState::usUpload, TUploadState::usNone});
    m.Uploads().isUpload = true;
    const std::string waiting = Rows()[1];

    Upload(WM_UPLOADPROGRESS, -1, 0);  // no total yet
    Upload(WM_UPLOADPROGRESS, 0, 500);
    EXPECT_EQ(Rows()[0], app::ListRowProgress(0));
    Upload(WM_UPLOADPROGRESS, -1, 2000);
    Upload(WM_UPLOADPROGRESS, 0, 500);
    EXPECT_EQ(Rows()[0], app::ListRowProgress(25));
    Upload(WM_UPLOADPROGRESS, 0, -1);  // ignored
    Upload(WM_UPLOADPROGRESS, 7, 100); // no such entry
    EXPECT_EQ(Rows()[0], app::ListRowProgress(25));
    Upload(WM_UPLOADRESIZING, 0);
    EXPECT_EQ(Rows()[0], app::kListRowReducing);
    EXPECT_EQ(Rows()[1], waiting);

    // WM_UPLOADDONE reads the addresses and identity from the state, so they are filled in first,
    // as a worker would do.
    Main->State.PicList[0].Item.Url = "http://h/i/0.png";
    Main->State.PicList[0].Item.ComUrl = "http://h/p/0.png";
    Main->State.Identity.Puid = "user-7";
    // With an address present, the entry is finished, its Url goes to the clipboard because
    // AutoLinkToClipboard is set, and the puid is written to the INI file.
    Upload(WM_UPLOADDONE, 0);
    EXPECT_EQ(Main->State.PicList[0].Item.UploadState, TUploadState::usOK);
    EXPECT_EQ(Rows()[0], app::kListRowDone);
    // The next waiting entry starts; the service refuses it and the run ends.
    EXPECT_EQ(Main->State.PicList[1].Item.UploadState, TUploadState::usUpload);
    // The next entry runs on a real worker against the refusing service, so the test pumps events
    // until the run ends or the time bound passes.
    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return !m.Uploads().isUpload; }, 20000));
    EXPECT_EQ(Main->State.PicList[1].Item.UploadState, TUploadState::usError);
    EXPECT_EQ(Rows()[1], app::kListRowError);
    EXPECT_TRUE(Shown(*m.Windows().pwListPics, "BtnClipboard"));
    EXPECT_TRUE(Shown(*m.Windows().pwListPics, "TextViewUrl"));
    EXPECT_EQ(desktop.clipboard, "http://h/i/0.png");
    EXPECT_NE(Ini().find("puid=user-7"), std::string::npos);
}

// A done message for an entry without a Url marks it as an error. No waiting entry remains, so the
// run ends and the clipboard stays as it was.
TEST_F(Dispatcher, ListEntryWithoutAddressEndsAsError) {
    TFMain& m = Start("[Auto]\r\nAutoLinkToClipboard=1\r\n");
    ListWith({TUploadState::usUpload});
    m.Uploads().isUpload = true;
    Upload(WM_UPLOADDONE, 0);
    EXPECT_EQ(Main->State.PicList[0].Item.UploadState, TUploadState::usError);
    EXPECT_EQ(Rows(), std::vector<std::string>{app::kListRowError});
    EXPECT_FALSE(m.Uploads().isUpload);
    EXPECT_FALSE(Shown(*m.Windows().pwListPics, "BtnClipboard"));
    EXPECT_EQ(desktop.clipboard, "before");
}

// A real run with workers whose service refuses the pictures: every waiting
// entry is tried once, in order, and ends as an error row.
TEST_F(Dispatcher, ListRunVisitsEveryWaitingEntryOnce) {
    TFMain& m = Start("");
    ListWith({TUploadState::usOK, TUploadState::usNone, TUploadState::usError, TUploadState::usNone});
    Click(*m.Windows().pwListPics, "Btn2");
    EXPECT_TRUE(m.Uploads().isUpload);
    EXPECT_EQ(Main->State.PicList[1].Item.UploadState, TUploadState::usUpload);
    EXPECT_EQ(Main->State.PicList[3].Item.UploadState, TUploadState::usNone);
    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return !m.Uploads().isUpload; }, 20000));
    const TUploadState expected[] = {TUploadState::usOK, TUploadState::usError, TUploadState::usError,
                                     TUploadState::usError};
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(Main->State.PicList[i].Item.UploadState, expected[i]) << i;
    EXPECT_EQ(Posts().size(), 2u);
    EXPECT_EQ(Rows()[0], app::kListRowDone);
    EXPECT_EQ(Rows()[1], app::kListRowError);
    EXPECT_EQ(Rows()[3], app::kListRowError);
    EXPECT_EQ(m.Windows().pwListPics->ItemByName("ListBox1")->ScrollPos, 0);
}

// Ten finished entries are followed by ten waiting ones, so the run begins at index 10, below the
// first screen.
TEST_F(Dispatcher, ListRunScrollsTheEntryIntoView) {
    TFMain& m = Start("");
    std::initializer_list<TUploadState> states = {
        TUploadState::usOK, TUploadState::usOK, TUploadState::usOK, TUploadState::usOK, TUploadState::usOK,
        TUploadState::usOK, TUploadState::usOK, TUploadState::usOK, TUploadState::usOK, TUploadState::usOK,
        TUploadState::usNone, TUploadState::usNone, TUploadState::usNone, TUploadState::usNone, TUploadState::usNone,
        TUploadState::usNone, TUploadState::usNone, TUploadState::usNone, TUploadState::usNone, TUploadState::usNone};
    ListWith(states);
    TPopupWndItem& box = *m.Windows().pwListPics->ItemByName("ListBox1");
    // Until the window is painted TextHeight is zero, and the expected scroll, eight rows of
    // TextHeight plus Indent, would be zero too.
    m.Windows().pwListPics->RePaint();  // lays the rows out
    ASSERT_GT(box.TextHeight, 0);
    Click(*m.Windows().pwListPics, "Btn2");
    EXPECT_EQ(box.ScrollPos, 8 * (box.TextHeight + box.Indent));
    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return !m.Uploads().isUpload; }, 30000));
    EXPECT_EQ(box.ScrollPos, 0);
}

// AutoUploadPicList starts a run as soon as pictures are added. Both entries end as errors when
// the run is over.
TEST_F(Dispatcher, AddedPicturesUploadAtOnceWhenSoConfigured) {
    TFMain& m = Start("[Auto]\r\nAutoUploadPicList=1\r\n");
    m.List().AddPictures(NativeLines("/nowhere/a.png\n/nowhere/b.png"));
    EXPECT_TRUE(m.Uploads().isUpload);
    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return !m.Uploads().isUpload; }, 20000));
    for (const auto& e : Main->State.PicList) EXPECT_EQ(e.Item.UploadState, TUploadState::usError) << e.Text;
}

// Every way away from a window while a list run goes on. The worker cannot
// end before this test lets the UI thread run, so each press falls inside
// the upload. The run still goes from entry to entry and ends, and then a
// screenshot can be taken again.
TEST_F(Dispatcher, NavigationDuringAListRunLeavesTheRunToEnd) {
    // The manual timer counts screenshot starts, so a count of zero shows that no capture began
    // during the run.
    TFMain& m = Start("");
    testsupport::ManualTimer& timer = *c.timer;
    m.Windows().BuildWindow(m.Windows().pwMain, false);
    ListWith({TUploadState::usNone, TUploadState::usNone});
    TPopupWnd* list = m.Windows().pwListPics.get();
    ASSERT_EQ(m.Windows().LastWndShow, list);
    Click(*list, "Btn2");
    ASSERT_TRUE(m.Uploads().isUpload);
    ASSERT_EQ(m.State.PicList[0].Item.UploadState, TUploadState::usUpload);

    // Back, Settings and the main window's screenshot button are each pressed during the run. None
    // of them changes the shown window or starts the timer.
    Click(*list, "BtnBack");
    Click(*list, "BtnSetting");
    Click(*m.Windows().pwMain, "Btn2");  // a screenshot
    EXPECT_EQ(m.Windows().LastWndShow, list);
    EXPECT_TRUE(list->IsVisible());
    EXPECT_EQ(timer.starts, 0);

    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return !m.Uploads().isUpload; }, 20000)) << "the run never ended";
    for (const auto& e : m.State.PicList) EXPECT_EQ(e.Item.UploadState, TUploadState::usError) << e.Text;
    // The worker thread ends right after its last event was handled.
    EXPECT_TRUE(platform::ProcessEventsUntil([&] { return !m.Uploads().Busy(); }, 5000));

    // Once the run is over, Back reaches the main window, and Btn2 starts one capture through the
    // timer.
    Click(*list, "BtnBack");
    EXPECT_EQ(m.Windows().LastWndShow, m.Windows().pwMain.get());
    Click(*m.Windows().pwMain, "Btn2");
    EXPECT_EQ(timer.starts, 1);
    EXPECT_TRUE(m.Screenshots().isScreenshot);
}

// Ready writes a 32 by 24 single-colour PNG as the screenshot file, sets the screenshot size to
// match, and builds the one-picture window as shown. Uploaded fills in the four addresses the way
// a finished upload would.
class OnePicWindow : public Dispatcher {
protected:
    TFMain& Ready(const std::string& ini = "") {
        TFMain& m = Start(ini);
        std::filesystem::create_directories(c.Folder() + "ScreenShots");
        EXPECT_TRUE(codecs::WritePngFile(Image(32, 24, 0x336699), c.Folder() + "ScreenShots/!screenshot.png"));
        m.Windows().ScrShotWidth = 32;
        m.Windows().ScrShotHeight = 24;
        m.Windows().BuildWindow(m.Windows().pwOnePic, true);
        return m;
    }
    void Uploaded() {
        Main->State.OnePicUrl = "http://h/i/abc.png";
        Main->State.OnePicComUrl = "http://h/p/abc";
        Main->State.OnePicPreviewUrl = "http://h/t/abc.png";
        Main->State.OnePicShortUrl = "http://h/s/abc";
    }
};

// Items that appear only after a successful upload and stay hidden after a failure.
const char* const kLinkItems[] = {"Text4", "Text4-1", "Text4-2", "TextView", "TextViewUrl", "TextViewImg",
                                  "TextViewPreview", "Btn_s_b", "Btn_s_t", "Btn_s_o", "Btn_s_f"};

TEST_F(OnePicWindow, SuccessShowsLinksAndCopiesTheChosenKind) {
    TFMain& m = Ready("[OnePic]\r\nViewLink=2\r\n[Auto]\r\nAutoLinkToClipboard=1\r\n");
    TPopupWnd& W = *m.Windows().pwOnePic;
    m.Uploads().isUpload = true;
    W.ItemByName("Text5")->SetVisible(true);
    W.ItemByName("ProgressBar1")->SetVisible(true);
    // A total of 4000 with 1000 sent sets the bar's maximum and position. The later total of -1 is
    // ignored, so the maximum stays 4000.
    Upload(WM_UPLOADPROGRESS, -1, 4000);
    Upload(WM_UPLOADPROGRESS, SinglePicIndex, 1000);
    EXPECT_EQ(W.ItemByName("ProgressBar1")->ProgressMax, 4000);
    EXPECT_EQ(W.ItemByName("ProgressBar1")->ProgressPos, 1000);
    Upload(WM_UPLOADPROGRESS, -1, -1);
    EXPECT_EQ(W.ItemByName("ProgressBar1")->ProgressMax, 4000);

    Uploaded();
    Main->State.Identity.Puid = "u-1";
    Main->State.Identity.ServAppVer = "1.3";
    // Success hides the progress items, shows every link item and puts the screenshot button
    // Btn2-1 in place. With ViewLink=2 the clipboard gets the service base address as URL around
    // the image Url.
    Upload(WM_UPLOADDONE, SinglePicIndex);
    EXPECT_FALSE(m.Uploads().isUpload);
    for (const char* name : kLinkItems) EXPECT_TRUE(Shown(W, name)) << name;
    for (const char* name : {"Text5", "ProgressBar1", "TextUploadError"}) EXPECT_FALSE(Shown(W, name)) << name;
    ASSERT_NE(W.ItemByName("Btn2-1"), nullptr);
    EXPECT_EQ(W.ItemByName("Btn2-1")->Caption(), "Сделать\r\nскриншот");
    EXPECT_EQ(desktop.clipboard, "[URL=" + m.Service().BaseAddress() + "][IMG]http://h/i/abc.png[/IMG][/URL]");
    EXPECT_NE(Ini().find("puid=u-1"), std::string::npos);
    EXPECT_NE(Ini().find("ServAppVer=1.3"), std::string::npos);
}

// The addresses were never filled, so the done message ends in the error look: no link is shown,
// nothing is copied, no puid is stored.
TEST_F(OnePicWindow, FailureShowsTheErrorAndLeavesTheClipboard) {
    TFMain& m = Ready("[Auto]\r\nAutoLinkToClipboard=1\r\n");
    TPopupWnd& W = *m.Windows().pwOnePic;
    m.Uploads().isUpload = true;
    Upload(WM_UPLOADDONE, SinglePicIndex);
    EXPECT_FALSE(m.Uploads().isUpload);
    EXPECT_TRUE(Shown(W, "TextUploadError"));
    EXPECT_FALSE(Shown(W, "ProgressBar1"));
    for (const char* name : kLinkItems) EXPECT_FALSE(Shown(W, name)) << name;
    EXPECT_NE(W.ItemByName("Btn2"), nullptr);
    EXPECT_EQ(desktop.clipboard, "before");
    EXPECT_EQ(Ini().find("puid="), std::string::npos);
}

// Without the screenshot file, Btn2 fails at once: the error look appears and no worker is left
// running.
TEST_F(OnePicWindow, UnreadableScreenshotEndsTheUploadAsFailed) {
    TFMain& m = Ready("");
    std::filesystem::remove(c.Folder() + "ScreenShots/!screenshot.png");
    Click(*m.Windows().pwOnePic, "Btn2");
    EXPECT_FALSE(m.Uploads().isUpload);
    EXPECT_TRUE(Shown(*m.Windows().pwOnePic, "TextUploadError"));
    EXPECT_FALSE(Shown(*m.Windows().pwOnePic, "ProgressBar1"));
    EXPECT_FALSE(m.Uploads().Busy());
}

TEST_F(OnePicWindow, UploadButtonStartsOneWorkerThatEndsInTheErrorLook) {
    TFMain& m = Ready("");
    // The start of an upload must clear these earlier addresses, as the check that follows the
    // click shows.
    Uploaded();  // addresses of an earlier upload are cleared at the start
    Click(*m.Windows().pwOnePic, "Btn2");
    EXPECT_TRUE(m.Uploads().isUpload);
    EXPECT_TRUE(Main->State.OnePicUrl.empty());
    EXPECT_TRUE(Shown(*m.Windows().pwOnePic, "Text5"));
    EXPECT_TRUE(Shown(*m.Windows().pwOnePic, "ProgressBar1"));
    // A second click while it runs starts nothing and changes nothing.
    m.Windows().pwOnePic->ItemByName("TextUploadError")->SetVisible(true);
    Click(*m.Windows().pwOnePic, "Btn2");
    EXPECT_TRUE(Shown(*m.Windows().pwOnePic, "TextUploadError"));
    m.Windows().pwOnePic->ItemByName("TextUploadError")->SetVisible(false);
    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return !m.Uploads().isUpload; }, 20000));
    EXPECT_TRUE(Shown(*m.Windows().pwOnePic, "TextUploadError"));
    EXPECT_TRUE(Shown(*m.Windows().pwOnePic, "Text5"));
    // One picture went out, as a JPEG: the format chosen by default.
    const auto posts = Posts();
    ASSERT_EQ(posts.size(), 1u);
    // The body names the file 1.jpeg with type image/jpeg, and its data starts with the JPEG
    // start-of-image marker.
    EXPECT_NE(posts[0].Body.find("filename=\"1.jpeg\"\r\nContent-Type: image/jpeg\r\n\r\n\xFF\xD8"),
              std::string::npos);
}

// Each click writes its choice to the INI file: the picture format as PicExt, and the link kind as
// ViewLink.
TEST_F(OnePicWindow, ChoicesAreStored) {
    TFMain& m = Ready();
    const std::pair<const char*, const char*> cases[] = {
        {"TextExtPng", "PicExt=png"},         {"TextExtJpg", "PicExt=jpg"},     {"TextViewImg", "ViewLink=2"},
        {"TextViewPreview", "ViewLink=3"},    {"TextViewUrl", "ViewLink=1"},
    };
    for (const auto& [item, stored] : cases) {
        Click(*m.Windows().pwOnePic, item);
        EXPECT_NE(Ini().find(stored), std::string::npos) << item;
    }
}

// With ViewLink=3, Text4-2 copies the preview form. Text4-1 and the share buttons open the page
// and share addresses.
TEST_F(OnePicWindow, LinkCommandsAndShareButtons) {
    TFMain& m = Ready("[OnePic]\r\nViewLink=3\r\n");
    Uploaded();
    Upload(WM_UPLOADDONE, SinglePicIndex);
    TPopupWnd& W = *m.Windows().pwOnePic;
    Click(W, "Text4-2");
    EXPECT_EQ(desktop.clipboard, "[URL=http://h/p/abc][IMG]http://h/t/abc.png[/IMG][/URL]");
    for (const char* name : {"Text4-1", "Btn_s_b", "Btn_s_t", "Btn_s_o", "Btn_s_f"}) Click(W, name);
    const std::set<std::string> opened = Opened();
    // u is OnePicShortUrl and i is OnePicUrl, each percent-encoded as the share addresses carry
    // them.
    const std::string u = "http%3A%2F%2Fh%2Fs%2Fabc", i = "http%3A%2F%2Fh%2Fi%2Fabc.png";
    const std::string prefixes[] = {"http://h/p/abc", "http://vk.com/share.php?url=" + u + "&title=",
                                    "https://twitter.com/intent/tweet?text=",
                                    "http://connect.ok.ru/dk?st.cmd=addShare&st._surl=" + u + "&title=",
                                    "http://www.facebook.com/sharer.php?s=100&p[url]=" + u + "&p[title]="};
    for (const std::string& p : prefixes)
        EXPECT_TRUE(std::any_of(opened.begin(), opened.end(), [&](const std::string& s) { return s.starts_with(p); }))
            << p;
    EXPECT_TRUE(std::any_of(opened.begin(), opened.end(),
                            [&](const std::string& s) { return s.ends_with("&image=" + i + "&description="); }));
}

// A page address that is not a web address is never opened. A message names it instead.
TEST_F(OnePicWindow, PageThatIsNoWebAddressIsNotOpened) {
    TFMain& m = Ready();
    Uploaded();
    Main->State.OnePicComUrl = "file:///etc/passwd";
    Upload(WM_UPLOADDONE, SinglePicIndex);
    Click(*m.Windows().pwOnePic, "Text4-1");
    EXPECT_TRUE(desktop.opened.empty());
    ASSERT_EQ(desktop.messages.size(), 1u);
    EXPECT_NE(desktop.messages[0].find("file:///etc/passwd"), std::string::npos) << desktop.messages[0];
}

// After an upload, Btn2-1 turns back into the upload button Btn2 and hides the link items. Share
// button Btn_s_b stays shown.
TEST_F(OnePicWindow, ScreenshotButtonAfterUploadReturnsToUploadButton) {
    TFMain& m = Ready();
    Uploaded();
    Upload(WM_UPLOADDONE, SinglePicIndex);
    TPopupWnd& W = *m.Windows().pwOnePic;
    Click(W, "Btn2-1");
    EXPECT_EQ(W.ItemByName("Btn2-1"), nullptr);
    ASSERT_NE(W.ItemByName("Btn2"), nullptr);
    EXPECT_EQ(W.ItemByName("Btn2")->Caption(), "Загрузить на\r\nфотохостинг");
    for (const char* name : {"Text4", "Text4-1", "Text4-2", "TextView", "TextViewUrl"}) EXPECT_FALSE(Shown(W, name));
    EXPECT_TRUE(Shown(W, "Btn_s_b"));
}

// The same for the screenshot's own upload: the window stays, the upload
// ends in its error look (the service refuses it), and a capture works again.
TEST_F(OnePicWindow, NavigationDuringTheUploadLeavesItToEnd) {
    // ShowPopup makes the one-picture window the last shown window before the upload starts, so
    // the later checks can compare against it.
    TFMain& m = Ready("");
    testsupport::ManualTimer& timer = *c.timer;
    TAppWindows& w = m.Windows();
    w.BuildWindow(w.pwMain, false);
    w.ShowPopup(w.pwOnePic.get());
    TPopupWnd* W = w.pwOnePic.get();
    Click(*W, "Btn2");
    ASSERT_TRUE(m.Uploads().isUpload);

    // Each way away from the window is pressed while the upload runs. The window stays shown and
    // no capture starts.
    Click(*W, "BtnBack");
    Click(*W, "BtnSetting");
    Click(*w.pwMain, "Btn2");
    EXPECT_EQ(w.LastWndShow, W);
    EXPECT_TRUE(W->IsVisible());
    EXPECT_EQ(timer.starts, 0);

    // The refusing service makes the upload end in its error look, with the progress bar hidden.
    ASSERT_TRUE(platform::ProcessEventsUntil([&] { return !m.Uploads().isUpload; }, 20000)) << "the upload never ended";
    EXPECT_TRUE(Shown(*W, "TextUploadError"));
    EXPECT_FALSE(Shown(*W, "ProgressBar1"));
    // The worker thread ends right after its last event was handled.
    EXPECT_TRUE(platform::ProcessEventsUntil([&] { return !m.Uploads().Busy(); }, 5000));

    // After the worker is gone, Back reaches the main window and a capture starts once.
    Click(*W, "BtnBack");
    EXPECT_EQ(w.LastWndShow, w.pwMain.get());
    Click(*w.pwMain, "Btn2");
    EXPECT_EQ(timer.starts, 1);
}

}  // namespace
