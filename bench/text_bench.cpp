// Text drawing: a 200-character message page with shadow typed glyph by
// glyph, drawn with the glyph cache empty (first showing) and full (redraw).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "gfx/text_draw.h"
#include "platform/plat_text.h"

namespace {

constexpr u16 kPageW = 640, kPageH = 360;
constexpr i32 kCell = 24, kAdvance = 28;
constexpr size_t kPageChars = 200;
const u8 kColour[3] = {255, 255, 255};

// 200 characters of ordinary prose (kana, kanji and punctuation), the text
// taken again from its start when it runs out.
std::vector<std::string> PageUnits()
{
    const char* prose = "吾輩は猫である。名前はまだ無い。どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所で"
                        "ニャーニャー泣いていた事だけは記憶している。吾輩はここで始めて人間というものを見た。しかもあとで"
                        "聞くとそれは書生という人間中で一番獰悪な種族であったそうだ。この書生というのは時々我々を捕えて煮て"
                        "食うという話である。しかしその当時は何という考もなかったから別段恐しいとも思わなかった。";
    std::string cp = Cp932FromUtf8(prose);
    // Every character of the prose is full-width, two bytes in code page 932, so stepping by two
    // never splits one and the index wraps to exactly 0. A half-width character added to the prose
    // would shift every pair after it.
    std::vector<std::string> units;
    for (size_t i = 0; units.size() < kPageChars; i = (i + 2) % cp.size()) units.push_back(cp.substr(i, 2));
    return units;
}

struct Page {
    GameFontRec Font;
    CgBuffer Target;
    TextDraw Td;
    // Converted once, when the page is constructed, so the conversion stays out of the timed
    // draws.
    std::vector<std::string> Units = PageUnits();
    Page(u8 fade)
    {
        Font.Height = kCell;
        Font.Weight = 400;
        Font.ShadowX = Font.ShadowY = 2;
        Font.ShadowAlpha = 60;
        Font.Font = CreateGameFont(kCell, 0, 400, Cp932FromUtf8("ＭＳ ゴシック").c_str());
        CreateBlankCg(&Target, kPageW, kPageH, true);
        TextDrawSetup(&Td, kPageW, kPageH, kAdvance, true);
        TextDrawSetSubBuffer(&Td, fade);
    }
    ~Page()
    {
        ReleaseCgBuffer(&Target);
        DeleteGameFont(static_cast<GameFont*>(Font.Font));
    }
    void Draw()
    {
        TextDrawClear(&Td, &Target);
        for (const std::string& u : Units) DrawTextChar(&Td, &Target, &Font, kColour, 0, u.c_str(), nullptr, 1);
        // Runs until the call returns false, so a timed draw includes all the fade updates and not
        // just the typing of the glyphs.
        while (UpdateTextFadeMask(&Td, &Target)) {}
    }
};

void Run(benchmark::State& state, bool cached, u8 fade)
{
    Page page(fade);
    // An untimed draw fills the glyph cache, so even the first timed pass of a cached run is a
    // redraw.
    page.Draw();
    for (auto _ : state) {
        // Each draw fills the cache again, so it has to be emptied before every pass, with the
        // clock stopped to leave the clearing out of the figure. Characters that recur within the
        // page can still be found in the cache.
        if (!cached) {
            state.PauseTiming();
            ClearGlyphCache();
            state.ResumeTiming();
        }
        page.Draw();
        benchmark::ClobberMemory();
    }
    // One pass counts as 200 glyphs, so 10 passes report 2,000 items.
    state.SetItemsProcessed(state.iterations() * i64(kPageChars));
    state.counters["glyphs/s"] =
        benchmark::Counter(double(state.iterations() * kPageChars), benchmark::Counter::kIsRate);
}

void BM_TextPageFirstDraw(benchmark::State& state) { Run(state, false, 0); }
void BM_TextPageCachedRedraw(benchmark::State& state) { Run(state, true, 0); }
// Differs from the plain cached redraw only in the fade argument, so the gap between the two is
// the cost of the fade.
void BM_TextPageCachedRedrawWithFade(benchmark::State& state) { Run(state, true, 1); }

} // namespace

BENCHMARK(BM_TextPageFirstDraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextPageCachedRedraw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextPageCachedRedrawWithFade)->Unit(benchmark::kMicrosecond);
