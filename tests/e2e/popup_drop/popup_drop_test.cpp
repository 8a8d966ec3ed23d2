// Drops onto a popup window as a user makes them: addresses dragged from a
// browser and files dragged from a file manager, delivered by a drag source
// that speaks the X drag-and-drop protocol to the window on a real X server.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics.h"
#include "platform/popup_gui_app.h"
#include "popup/popup_wnd.h"
#include "tests/support/x_session.h"
#include "tests/support/xdnd_source.h"

namespace {

using testsupport::DragOffer;
using testsupport::DragOptions;
using testsupport::DragResult;

namespace fs = std::filesystem;

// One X server and one GUI application for the whole program. The server
// object is never destroyed before exit: the application keeps its
// connection to the end.
class DropEnvironment : public testing::Environment {
public:
    void SetUp() override {
        static testsupport::XSession session(testsupport::XSession::Options{1024, 768});
        ASSERT_TRUE(session.ok()) << "Xvfb did not start";
        Session = &session;
        setenv("DISPLAY", session.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        setenv("QT_XCB_GL_INTEGRATION", "none", 1);
        platform::EnsureGuiApplication();
    }
    static inline testsupport::XSession* Session = nullptr;
};

testing::Environment* const drop_environment = testing::AddGlobalTestEnvironment(new DropEnvironment);

// Where the test window lies and where its items are, in root coordinates.
constexpr int kLeft = 100, kTop = 100, kWidth = 240, kHeight = 160;
struct Spot {
    const char* name;
    int x, y;
};
constexpr Spot kBackground{"background", kLeft + 230, kTop + 12};
constexpr Spot kButton{"button", kLeft + 40, kTop + 30};
constexpr Spot kListBox{"list box", kLeft + 60, kTop + 80};

struct Event {
    TObject* sender;
    uint32_t msg;
    int32_t wParam, lParam;
    std::string text;                // DropText when the event was sent
    std::vector<std::string> files;  // DroppedFiles when the event was sent
};

// The bytes of a UTF-16LE text, as a browser offers text/x-moz-url.
std::string Utf16Le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Replaces every "{dir}" with dir.
std::string WithDir(std::string s, const std::string& dir) {
    for (std::size_t p; (p = s.find("{dir}")) != std::string::npos;) s.replace(p, 5, dir);
    return s;
}

class PopupDrop : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(DropEnvironment::Session, nullptr);
        char pattern[] = "/tmp/vornika-drop-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        wnd = MakeWindow("WndDrop");
        wnd->Show();
        ASSERT_TRUE(WaitFor([&] { return DropEnvironment::Session->WaitForWindow("WndDrop", true, 0); }));
        events.clear();  // the show report is not what these tests look at
        source = std::make_unique<testsupport::XdndSource>(DropEnvironment::Session->connection());
        ASSERT_TRUE(source->ok());
        // The window must be the target under each spot before anything is dropped.
        for (const Spot& s : {kBackground, kButton, kListBox})
            ASSERT_TRUE(WaitFor([&] { return source->TargetAt(s.x, s.y) != XCB_WINDOW_NONE; })) << s.name;
    }
    void TearDown() override {
        wnd.reset();
        platform::ProcessEventsFor(20);  // deferred deletions
        fs::remove_all(dir);
    }

    // A 240 x 160 window with a button and a list box of three rows.
    std::unique_ptr<TPopupWnd> MakeWindow(const std::string& name) {
        auto w = std::make_unique<TPopupWnd>();
        TPopupWndItem* base = w->Add(name, TItemType::itWnd, "", 0, 0);
        platform::Bitmap bg(kWidth, kHeight);
        bg.Clear(0xFF3060A0);
        base->NormImagePath = dir + "/bg.png";
        EXPECT_TRUE(bg.SavePng(base->NormImagePath));
        TPopupWndItem* btn = w->Add("Btn1", TItemType::itBtn, "", 20, 20);
        platform::Bitmap pic(60, 30);
        pic.Clear(0xFFFF8800);
        btn->NormImagePath = dir + "/btn.png";
        EXPECT_TRUE(pic.SavePng(btn->NormImagePath));
        TPopupWndItem* lb = w->Add("ListBox1", TItemType::itListBox, "", 20, 70);
        lb->Width = 200;
        lb->Font.Size = 12;
        lb->SetCaption("first row\r\nsecond row\r\nthird row");
        w->Align = false;
        w->Left = kLeft;
        w->Top = kTop;
        w->CloseAction = TCloseAction::caHide;
        w->OnEvent = [this, raw = w.get()](TObject* s, uint32_t m, int32_t wp, int32_t lp) {
            events.push_back({s, m, wp, lp, raw->DropText, raw->DroppedFiles});
        };
        return w;
    }

    static bool WaitFor(const std::function<bool()>& cond, int ms = 5000) {
        return platform::ProcessEventsUntil(cond, ms);
    }

    // Runs a drag on a thread of its own while this thread keeps the
    // window's event loop going (the window reads the data synchronously).
    DragResult Drag(const DragOptions& options) {
        auto running = std::async(std::launch::async, [&] { return source->Drag(options); });
        WaitFor([&] { return running.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 20000);
        DragResult r = running.get();
        // Let the window see the end of the drag before the next one starts.
        platform::ProcessEventsFor(30);
        return r;
    }
    DragResult DragAt(const Spot& spot, const std::vector<DragOffer>& offers) {
        DragOptions o;
        o.rootX = spot.x;
        o.rootY = spot.y;
        o.offers = offers;
        return Drag(o);
    }

    std::vector<Event> Of(uint32_t msg) const {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.msg == msg) out.push_back(e);
        return out;
    }
    // A drop the window took: the source heard copy at every step.
    static void ExpectCopied(const DragResult& r) {
        EXPECT_TRUE(r.targetFound) << r.error;
        EXPECT_TRUE(r.accepted) << r.error;
        EXPECT_EQ(r.statusAction, "XdndActionCopy");
        EXPECT_TRUE(r.dropSent);
        EXPECT_TRUE(r.finished) << r.error;
        EXPECT_TRUE(r.finishAccepted);
        EXPECT_EQ(r.finishAction, "XdndActionCopy");
        EXPECT_EQ(r.version, 5u);
    }

    std::string dir;
    std::unique_ptr<TPopupWnd> wnd;
    std::unique_ptr<testsupport::XdndSource> source;
    std::vector<Event> events;
};

// Text drops --------------------------------------------------------------

struct TextCase {
    const char* name;
    std::vector<DragOffer> offers;
    std::string expected;  // DropText of the single WM_DROPTEXT
};

class TextDrop : public PopupDrop, public testing::WithParamInterface<TextCase> {};

TEST_P(TextDrop, SetsDropTextAndReportsOnce) {
    const DragResult r = DragAt(kBackground, GetParam().offers);
    ExpectCopied(r);
    const auto texts = Of(WM_DROPTEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].sender, wnd.get());
    EXPECT_EQ(texts[0].wParam, -1);
    EXPECT_EQ(texts[0].lParam, -1);
    EXPECT_EQ(texts[0].text, GetParam().expected);
    EXPECT_EQ(wnd->DropText, GetParam().expected);
    EXPECT_TRUE(Of(WM_DROPFILES).empty());
}

const TextCase kTextCases[] = {
    {"AddressAsUriList", {{"text/uri-list", "http://example.com/pics/cat.png\r\n"}}, "http://example.com/pics/cat.png"},
    {"SecureAddressAsUriList",
     {{"text/uri-list", "https://example.com/pics/cat.png\r\n"}},
     "https://example.com/pics/cat.png"},
    // Escapes stay as the browser wrote them: the address is used as given.
    {"AddressKeepsItsEscapes",
     {{"text/uri-list", "http://example.com/my%20cat%2Bdog.png\r\n"}},
     "http://example.com/my%20cat%2Bdog.png"},
    {"UriListCommentsAreSkipped",
     {{"text/uri-list", "# dragged from a page\r\nhttp://example.com/a.gif\r\n"}},
     "http://example.com/a.gif"},
    {"TwoAddressesInAUriList",
     {{"text/uri-list", "http://example.com/1.png\r\nhttp://example.com/2.jpg\r\n"}},
     "http://example.com/1.png\r\nhttp://example.com/2.jpg"},
    {"TwoAddressesAsPlainText",
     {{"text/plain", "http://a.example/1.png\nhttp://b.example/2.gif"}},
     "http://a.example/1.png\nhttp://b.example/2.gif"},
    {"Utf8StringOnly", {{"UTF8_STRING", "http://пример.рф/кот.png"}}, "http://пример.рф/кот.png"},
    {"Utf8PlainTextOnly",
     {{"text/plain;charset=utf-8", "http://example.com/снимок.jpg"}},
     "http://example.com/снимок.jpg"},
    // A browser offers many types at once (more than fit in XdndEnter).
    {"BrowserImageLink",
     {{"text/x-moz-url", Utf16Le("http://example.com/dog.jpg\nA dog")},
      {"text/uri-list", "http://example.com/dog.jpg"},
      {"text/plain", "http://example.com/dog.jpg"},
      {"UTF8_STRING", "http://example.com/dog.jpg"},
      {"image/png", std::string("\x89PNG\r\n\x1a\n", 8)}},
     "http://example.com/dog.jpg"},
    // Selected words that are no address still arrive: the owner decides.
    {"SelectedWords", {{"text/plain", "just some words"}}, "just some words"},
};

INSTANTIATE_TEST_SUITE_P(Browser, TextDrop, testing::ValuesIn(kTextCases),
                         [](const testing::TestParamInfo<TextCase>& i) { return std::string(i.param.name); });

// File drops --------------------------------------------------------------

struct FileCase {
    const char* name;
    std::vector<DragOffer> offers;   // "{dir}" stands for the test's folder
    std::vector<std::string> files;  // expected DroppedFiles
    std::string text;                // expected DropText of a WM_DROPTEXT, or "" for none
};

class FileDrop : public PopupDrop, public testing::WithParamInterface<FileCase> {};

TEST_P(FileDrop, ReportsTheLocalPaths) {
    std::vector<DragOffer> offers = GetParam().offers;
    for (DragOffer& o : offers) o.data = WithDir(o.data, dir);
    std::vector<std::string> expected;
    for (const std::string& f : GetParam().files) {
        expected.push_back(WithDir(f, dir));
        std::ofstream(expected.back()) << "picture";
        ASSERT_TRUE(fs::exists(expected.back()));
    }
    const DragResult r = DragAt(kBackground, offers);
    ExpectCopied(r);
    const auto drops = Of(WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].sender, wnd.get());
    EXPECT_EQ(drops[0].wParam, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(drops[0].files, expected);
    EXPECT_EQ(wnd->DroppedFiles, expected);
    const auto texts = Of(WM_DROPTEXT);
    if (GetParam().text.empty()) {
        EXPECT_TRUE(texts.empty());
    } else {
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text, GetParam().text);
    }
}

const FileCase kFileCases[] = {
    // A file manager offers the URIs and the paths as text; the URIs win.
    {"TwoFilesWithSpaceAndCyrillic",
     {{"text/uri-list", "file://{dir}/my%20shot.png\r\nfile://{dir}/%D0%BA%D0%BE%D1%82.jpg\r\n"},
      {"text/plain", "{dir}/my shot.png\n{dir}/кот.jpg"},
      {"UTF8_STRING", "{dir}/my shot.png\n{dir}/кот.jpg"}},
     {"{dir}/my shot.png", "{dir}/кот.jpg"},
     ""},
    {"OneFileUriListOnly", {{"text/uri-list", "file://{dir}/a.gif"}}, {"{dir}/a.gif"}, ""},
    {"LocalhostFormOfAFileUri", {{"text/uri-list", "file://localhost{dir}/b.png\r\n"}}, {"{dir}/b.png"}, ""},
    // Names on disk need not be UTF-8: the bytes come back unchanged.
    {"FileNameNotInUtf8", {{"text/uri-list", "file://{dir}/caf%E9.png\r\n"}}, {"{dir}/caf\xE9.png"}, ""},
    // A line break in a file name arrives escaped: one file, its name whole.
    {"LineBreakInAFileName", {{"text/uri-list", "file://{dir}/one%0Aname.png\r\n"}}, {"{dir}/one\nname.png"}, ""},
    {"FilesAndAnAddressTogether",
     {{"text/uri-list", "file://{dir}/c.png\r\nhttp://example.com/d.png\r\n"}},
     {"{dir}/c.png"},
     "http://example.com/d.png"},
};

INSTANTIATE_TEST_SUITE_P(FileManager, FileDrop, testing::ValuesIn(kFileCases),
                         [](const testing::TestParamInfo<FileCase>& i) { return std::string(i.param.name); });

// Where on the window ----------------------------------------------------

class DropSpot : public PopupDrop, public testing::WithParamInterface<Spot> {};

TEST_P(DropSpot, AnItemUnderThePointerTakesTheDropLikeTheBackground) {
    const Spot spot = GetParam();
    TPopupWndItem* under = wnd->ItemAtPoint({spot.x - kLeft, spot.y - kTop});
    ASSERT_NE(under, nullptr);
    const std::string expectedItem = std::string(spot.name) == "button" ? "Btn1"
                                     : std::string(spot.name) == "list box" ? "ListBox1"
                                                                            : "WndDrop";
    ASSERT_EQ(under->Name, expectedItem);
    const DragResult r = DragAt(spot, {{"text/uri-list", "http://example.com/spot.png\r\n"}});
    ExpectCopied(r);
    const auto texts = Of(WM_DROPTEXT);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].sender, wnd.get());
    EXPECT_EQ(texts[0].text, "http://example.com/spot.png");
    // No click reaches the item through a drop.
    EXPECT_TRUE(Of(WM_LBUTTONDOWN).empty());
    EXPECT_TRUE(Of(WM_LBUTTONUP).empty());
}

INSTANTIATE_TEST_SUITE_P(Items, DropSpot, testing::Values(kBackground, kButton, kListBox),
                         [](const testing::TestParamInfo<Spot>& i) {
                             std::string n = i.param.name;
                             for (char& c : n)
                                 if (c == ' ') c = '_';
                             return n;
                         });

TEST_F(PopupDrop, MovingAcrossItemsBeforeTheDropChangesNothing) {
    DragOptions o;
    o.path = {{kButton.x, kButton.y}, {kListBox.x, kListBox.y}, {kBackground.x, kBackground.y}};
    o.offers = {{"text/uri-list", "file://" + dir + "/moved.png\r\n"}};
    std::ofstream(dir + "/moved.png") << "picture";
    const DragResult r = Drag(o);
    ExpectCopied(r);
    const auto drops = Of(WM_DROPFILES);
    ASSERT_EQ(drops.size(), 1u);
    EXPECT_EQ(drops[0].files, std::vector<std::string>{dir + "/moved.png"});
}

// Refused drags ----------------------------------------------------------

struct RefusedCase {
    const char* name;
    std::vector<DragOffer> offers;
    std::string read;  // a type the window must have read before refusing ("" none)
};

class RefusedDrop : public PopupDrop, public testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedDrop, IsRefusedAndSendsNothing) {
    const DragResult r = DragAt(kBackground, GetParam().offers);
    EXPECT_TRUE(r.targetFound);
    EXPECT_TRUE(r.statusReceived) << r.error;
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.statusAction, "");
    EXPECT_FALSE(r.dropSent);
    EXPECT_TRUE(r.leaveSent);
    if (!GetParam().read.empty()) {
        EXPECT_NE(std::find(r.requested.begin(), r.requested.end(), GetParam().read), r.requested.end());
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(wnd->DropText, "");
    EXPECT_TRUE(wnd->DroppedFiles.empty());
    // The window is not left in a half-dragged state: a usable drag right after works.
    const DragResult next = DragAt(kBackground, {{"text/uri-list", "http://example.com/after.png"}});
    ExpectCopied(next);
    ASSERT_EQ(Of(WM_DROPTEXT).size(), 1u);
    EXPECT_EQ(wnd->DropText, "http://example.com/after.png");
}

const RefusedCase kRefusedCases[] = {
    {"PictureBytesOnly", {{"image/png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)}}, ""},
    {"EmptyText", {{"text/plain", ""}}, "text/plain"},
    {"OnlyAnFtpAddress", {{"text/uri-list", "ftp://example.com/a.png\r\n"}}, "text/uri-list"},
    // The source lists text but fails to hand it over: an empty drop is no drop.
    {"TextThatCannotBeRead", {{"text/plain", "http://example.com/a.png", true}}, "text/plain"},
    {"FileOnAnotherHost", {{"text/uri-list", "file://far.example/pics/a.png\r\n"}}, "text/uri-list"},
};

INSTANTIATE_TEST_SUITE_P(Unusable, RefusedDrop, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// Repeats, cancels and hidden windows ---------------------------------

TEST_F(PopupDrop, TheSameTextDroppedTwiceReportsTwice) {
    const std::vector<DragOffer> offers = {{"text/uri-list", "http://example.com/twice.png\r\n"}};
    ExpectCopied(DragAt(kBackground, offers));
    ExpectCopied(DragAt(kListBox, offers));
    const auto texts = Of(WM_DROPTEXT);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "http://example.com/twice.png");
    EXPECT_EQ(texts[1].text, "http://example.com/twice.png");
}

TEST_F(PopupDrop, ACancelledDragSendsNothing) {
    DragOptions o;
    o.rootX = kBackground.x;
    o.rootY = kBackground.y;
    o.offers = {{"text/uri-list", "http://example.com/cancel.png"}};
    o.cancel = true;
    const DragResult r = Drag(o);
    EXPECT_TRUE(r.accepted) << r.error;  // it would have been taken
    EXPECT_TRUE(r.leaveSent);
    EXPECT_FALSE(r.dropSent);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(wnd->DropText, "");
}

TEST_F(PopupDrop, AHiddenWindowTakesNothing) {
    wnd->Hide();
    ASSERT_TRUE(DropEnvironment::Session->WaitForWindow("WndDrop", false));
    events.clear();
    const DragResult r = DragAt(kBackground, {{"text/uri-list", "http://example.com/hidden.png"}});
    EXPECT_FALSE(r.targetFound);
    EXPECT_FALSE(r.dropSent);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(wnd->DropText, "");
    // Shown again, it takes drops again.
    wnd->Show();
    ASSERT_TRUE(WaitFor([&] { return source->TargetAt(kBackground.x, kBackground.y) != XCB_WINDOW_NONE; }));
    events.clear();
    ExpectCopied(DragAt(kBackground, {{"text/uri-list", "http://example.com/shown.png"}}));
    EXPECT_EQ(wnd->DropText, "http://example.com/shown.png");
}

TEST_F(PopupDrop, AHandlerThatDestroysTheWindowStillFinishesTheDrop) {
    std::vector<std::string> got;
    wnd->OnEvent = [&](TObject*, uint32_t m, int32_t, int32_t) {
        if (m != WM_DROPFILES) return;
        got = wnd->DroppedFiles;
        wnd.reset();  // an owner rebuilding its windows
    };
    std::ofstream(dir + "/gone.png") << "picture";
    const DragResult r = DragAt(kBackground, {{"text/uri-list", "file://" + dir + "/gone.png"}});
    EXPECT_TRUE(r.finished) << r.error;
    EXPECT_EQ(wnd, nullptr);
    EXPECT_EQ(got, std::vector<std::string>{dir + "/gone.png"});
    EXPECT_TRUE(WaitFor([&] { return source->TargetAt(kBackground.x, kBackground.y) == XCB_WINDOW_NONE; }));
}

}  // namespace
