// Popup engine timings: building and first showing a window, and one full
// repaint of a list box of 1,000 rows. Runs offscreen unless a platform is set.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/popup_gui_app.h"
#include "popup/popup_wnd.h"

namespace {

// Builds one fixed layout shared by both benchmarks: a 300x120 base window, two 112x32 button
// items with the same two-line caption and centred text, one text item and one radio text item in
// group 1. With Align off, the window is placed at 10,10.
void BuildWindow(TPopupWnd& w) {
    TPopupWndItem* base = w.Add("WndBench", TItemType::itWnd, "", 0, 0);
    base->NormResName = "wnd_norm";
    base->Width = 300;
    base->Height = 120;
    for (const char* name : {"Btn1", "Btn2"}) {
        TPopupWndItem* b = w.Add(name, TItemType::itBtnRgn, "Загрузить на\r\nфотохостинг", 24, 87);
        b->NormResName = "btn_norm";
        b->DownResName = "btn_down";
        b->Font.hAlign = StringAlignmentCenter;
        b->Font.vAlign = StringAlignmentCenter;
        b->Width = 112;
        b->Height = 32;
    }
    w.Add("Text2", TItemType::itText, "Размер:", 95, 12);
    w.Add("TextExtJpg", TItemType::itTextRadio, "jpg", 170, 27)->RadioGroup = 1;
    w.Align = false;
    w.Left = 10;
    w.Top = 10;
}

// Each iteration constructs, fills and shows a fresh window, so the time covers building the items
// plus the first Show. Passing the surface to DoNotOptimize keeps that work from being dropped.
// EnsureGuiApplication runs before any window is made.
void BM_BuildAndFirstShow(benchmark::State& state) {
    platform::EnsureGuiApplication();
    for (auto _ : state) {
        TPopupWnd w;
        BuildWindow(w);
        w.Show();
        benchmark::DoNotOptimize(w.Surface());
    }
}
BENCHMARK(BM_BuildAndFirstShow)->Unit(benchmark::kMillisecond);

// Everything up to the loop is setup and is not timed: the list box with one image, a scroll item
// tied to it, 1,000 rows, and the first Show.
void BM_ListBoxFullRepaint1000Rows(benchmark::State& state) {
    platform::EnsureGuiApplication();
    TPopupWnd w;
    BuildWindow(w);
    TPopupWndItem* lb = w.Add("ListBox1", TItemType::itListBox, "", 10, 22);
    lb->Width = 280;
    lb->Indent = -2;
    lb->ListBoxAddImage("");
    TPopupWndItem* sc = w.Add("Scroll1", TItemType::itScroll, "", 0, 0);
    sc->SclParentItem = lb;
    std::string rows;
    // Each row is made of "||"-separated markup segments and ends in CRLF. The row number goes
    // into the file name, so no two rows are alike.
    for (int i = 0; i < 1000; ++i)
        rows.append("<Top=3;ItemType=2;ImgNum=0>||<Right=30;Color=$000000>[num]:||<Left=35;Color=$FF8900>picture_")
            .append(std::to_string(i))
            .append(".png||<ItemType=1;Left=200>open\r\n");
    lb->SetCaption(rows);
    w.Show();
    bool flip = false;
    for (auto _ : state) {
        // A caption change drops the row cache, so the repaint renders every row again.
        lb->ListStr[0].assign(1, flip ? 'a' : 'b');
        flip = !flip;
        std::string caption;
        // The caption is rebuilt from ListStr, so only the first row differs from the last pass.
        for (const std::string& line : lb->ListStr) caption.append(line).append("\r\n");
        lb->SetCaption(caption);
        w.RePaint(lb);
        benchmark::DoNotOptimize(lb->ListCacheImg.get());
    }
}
BENCHMARK(BM_ListBoxFullRepaint1000Rows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // An overwrite flag of 0 keeps any QT_QPA_PLATFORM already in the environment; offscreen is
    // only the default.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
