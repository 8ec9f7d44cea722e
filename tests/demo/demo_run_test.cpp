// The bundled demo played end to end, headless, from its own autoplay file:
// every screenshot against its reference in demo/reference/ (remade with
// tools/demo-references.sh; the opening movie's frame among them), the
// header of the slot the demo saves, the state the load came back to, and
// the name typed into the last scene's box.
//
// Outside the text areas the screenshots must equal their references
// exactly: pictures, masks, layers and window frames are drawn by our own
// code alone. Inside them the glyphs come from the installed font library,
// whose anti-aliasing and hinting change their edge pixels from one version
// to the next; there a pixel counts as different only when a channel is off
// by more than kTextChannelSlack (a quarter of the range: edge pixels move
// by less between renderers, strokes by far more), and at most
// kTextDifferShare of an area's pixels may be different. A line of text
// missing, moved or in another colour changes several times that share; a
// single wrong character can hide inside it, which is why the slot's header
// is compared byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "gfx/cg_buffer.h"
#include "platform/plat_file.h"
#include "platform/plat_image.h"
#include "platform/plat_text.h"
#include "base/byte_io.h"
#include "sysdat_text.h"
#include "tests/support/run_engine.h"
#include "tests/support/test_game.h"

namespace fs = std::filesystem;

namespace {

struct Area {
    const char* Name;
    u32 X0, Y0, X1, Y1; // end exclusive
};

// The message text and the name plate (its width follows the name), as
// demo/system.txt places them, the band of the choice rows (their frames
// fit their texts) and the backlog screen's page (demo/scripts/seen0004.txt).
constexpr Area kTextAreas[] = {
    {"message text", 36, 364, 604, 460},
    {"name plate", 24, 318, 324, 352},
    {"choice rows", 40, 110, 600, 220},
    {"backlog page", 46, 28, 594, 304},
};
// The click-wait icon (demo/scripts/seen0000.txt) bobs while a page waits:
// the frame it shows at a shot depends on the moment, so its place is left
// out of the comparison; CheckWaitIcon sees it animate.
constexpr Area kIconArea = {"wait icon", 584, 436, 600, 452};
constexpr u16 kIconLayer = 60;
constexpr int kTextChannelSlack = 64;
constexpr double kTextDifferShare = 0.02;

// The slot the demo saves into, in its save folder, and its header fields.
constexpr const char* kSlotFile = "save/demo.sav";
constexpr size_t kHeadIdentity = 4, kHeadComment = 264, kHeadName = 540, kHeadText = 796, kHeadThumbSize = 1308,
                 kHeadThumb = 1312;
constexpr u32 kThumbW = 128, kThumbH = 96;

// The dispatcher's report of a command without a handler.
constexpr const char* kNotImplemented = "未実装の命令です";

bool InTextArea(u32 x, u32 y, size_t* which)
{
    for (size_t i = 0; i < std::size(kTextAreas); ++i) {
        const Area& a = kTextAreas[i];
        if (x >= a.X0 && x < a.X1 && y >= a.Y0 && y < a.Y1) {
            *which = i;
            return true;
        }
    }
    return false;
}

bool ReadPng(const std::string& path, PlatImage& img)
{
    std::vector<u8> bytes;
    return PlatReadFile(path, bytes) && PlatDecodeImage(bytes.data(), bytes.size(), img);
}

const u8* PixelOf(const PlatImage& img, u32 x, u32 y)
{
    return img.Bgr.data() + size_t(img.Height - 1 - y) * img.Stride + 3 * size_t(x);
}

// Compares a screenshot with its reference; on a difference writes
// NAME.diff.png beside the screenshot (the reference darkened, pixels that
// differ outside the text areas red, inside them yellow) and returns what
// differed.
std::string CompareShot(const std::string& shotPath, const std::string& refPath)
{
    PlatImage shot, ref;
    if (!ReadPng(refPath, ref)) return "cannot read the reference " + refPath;
    if (!ReadPng(shotPath, shot)) return "no screenshot " + shotPath;
    if (shot.Width != ref.Width || shot.Height != ref.Height)
        return "size " + std::to_string(shot.Width) + "x" + std::to_string(shot.Height) + ", the reference's " +
               std::to_string(ref.Width) + "x" + std::to_string(ref.Height);
    size_t outside = 0;
    size_t inside[std::size(kTextAreas)] = {};
    PlatImage diff = ref;
    for (u32 y = 0; y < ref.Height; ++y)
        for (u32 x = 0; x < ref.Width; ++x) {
            const u8* a = PixelOf(shot, x, y);
            const u8* b = PixelOf(ref, x, y);
            u8* d = diff.Bgr.data() + (PixelOf(ref, x, y) - ref.Bgr.data());
            int worst = 0;
            for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
            size_t area;
            bool text = InTextArea(x, y, &area);
            bool icon = x >= kIconArea.X0 && x < kIconArea.X1 && y >= kIconArea.Y0 && y < kIconArea.Y1;
            if (worst == 0 || icon || (text && worst <= kTextChannelSlack)) {
                for (int c = 0; c < 3; ++c) d[c] = u8(b[c] / 4);
                continue;
            }
            if (text) {
                ++inside[area];
                d[0] = 0, d[1] = 255, d[2] = 255;
            } else {
                ++outside;
                d[0] = 0, d[1] = 0, d[2] = 255;
            }
        }
    std::ostringstream what;
    if (outside) what << outside << " pixels differ outside the text areas; ";
    for (size_t i = 0; i < std::size(kTextAreas); ++i) {
        const Area& a = kTextAreas[i];
        double share = double(inside[i]) / (double(a.X1 - a.X0) * (a.Y1 - a.Y0));
        if (share > kTextDifferShare) what << inside[i] << " pixels differ in the " << a.Name << "; ";
    }
    if (what.str().empty()) return "";
    std::string diffPath = shotPath.substr(0, shotPath.size() - 4) + ".diff.png";
    PlatWritePng(diffPath, diff.Width, diff.Height, diff.Bgr.data(), diff.Stride);
    return what.str() + "the difference is in " + diffPath;
}

// The screenshots the autoplay file takes, in order.
std::vector<std::string> ShotNames(const std::string& autoplay)
{
    std::vector<std::string> names;
    std::istringstream in(autoplay);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("shot ", 0) == 0) names.push_back(line.substr(5));
    return names;
}

std::string Cp932(const std::string& utf8)
{
    std::string out;
    EXPECT_TRUE(Utf8ToCp932(utf8, out)) << utf8;
    return out;
}

std::string Field(const std::vector<u8>& file, size_t at, size_t size)
{
    if (file.size() < at + size) return "<the file is too short>";
    const char* p = reinterpret_cast<const char*>(file.data() + at);
    return std::string(p, strnlen(p, size));
}

u32 Le(const std::vector<u8>& b, size_t at, size_t n)
{
    LeReader r(b.data(), b.size());
    r.Skip(at);
    return r.Uint<u32>(n);
}

// Plays the demo from a copy of its game folder, so that the slot it saves
// lands in a folder of the test; the screenshots stay in the build tree.
struct DemoRun {
    TempDir Game;
    std::string Shots = VANU_DEMO_SHOTS_DIR;
    std::string Source = VANU_DEMO_SOURCE_DIR;
    EngineRun Run;
    std::string Autoplay;
};

void PlayDemo(DemoRun& d)
{
    fs::copy(VANU_DEMO_GAME_DIR, d.Game.Path, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    std::error_code ec;
    fs::remove_all(d.Shots, ec);
    fs::create_directories(d.Shots);
    d.Autoplay = ReadTextFile(d.Source + "/autoplay.txt");
    EngineRunOptions o;
    // About 25 s in a release build; the thread sanitizer's build on a busy
    // machine plays it seven times slower.
    o.Args = {"--timeout", "280", d.Game.Path};
    o.Autoplay = d.Autoplay;
    o.WorkDir = d.Shots;
    o.KillAfterS = 295;
    d.Run = RunEngine(o);
}

// Compares every screenshot taken with its reference. A run cut short by a
// missing command has taken only the first ones.
void CheckScreenshots(const DemoRun& d, bool cutShort)
{
    std::vector<std::string> names = ShotNames(d.Autoplay);
    ASSERT_FALSE(names.empty());
    std::string refDir = d.Source + "/reference/";
    for (const std::string& name : names) {
        if (cutShort && !fs::exists(d.Shots + "/" + name)) break;
        std::string problem = CompareShot(d.Shots + "/" + name, refDir + name);
        EXPECT_EQ(problem, "") << name << " (tools/demo-references.sh remakes the references)";
    }
    // Every reference belongs to a screenshot the demo still takes.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(refDir, ec))
        EXPECT_NE(std::find(names.begin(), names.end(), e.path().filename().string()), names.end())
            << e.path() << " is taken by no shot line of demo/autoplay.txt";
}

void CheckSlotHeader(const DemoRun& d)
{
    std::vector<u8> slot;
    ASSERT_TRUE(PlatReadFile(d.Game / kSlotFile, slot));
    ASSERT_GT(slot.size(), kHeadThumb + kCgHeaderSize);
    EXPECT_EQ(Le(slot, 0, 4), 1u); // SaveStamp of demo/system.txt
    EXPECT_EQ(Field(slot, kHeadIdentity, kNameField), "lvanu-demo-1");
    EXPECT_EQ(Field(slot, kHeadComment, kNameField), Cp932("デモの途中 / In the middle of the demo"));
    // The page on screen when the save was taken, its variables expanded.
    EXPECT_EQ(Field(slot, kHeadName, 256), Cp932("ミナ"));
    EXPECT_EQ(Field(slot, kHeadText, 512),
              Cp932("飲み物はコーヒー、お砂糖は1個。セーブします。Drink: coffee, sugar: 1. Let's save here."));
    // The thumbnail: a picture block of the size the script asked for.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&slot[kHeadThumb]), kCgMagicSize), "VANUCG00");
    EXPECT_EQ(Le(slot, kHeadThumb + kCgOffWidth, 2), kThumbW);
    EXPECT_EQ(Le(slot, kHeadThumb + kCgOffHeight, 2), kThumbH);
    EXPECT_GE(Le(slot, kHeadThumbSize, 4), kCgHeaderSize + kBitmapInfoSize + CgRowBytes(kThumbW) * kThumbH);
}

// Back in the save scene, waiting on the page after the call that saved,
// with the variables of the save and the marker that survives a load.
void CheckLoadedState(const DemoRun& d)
{
    std::map<std::string, std::string> state = StateLines(ReadTextFile(d.Shots + "/10-loaded.txt"));
    SysDatText sys;
    std::string error;
    ASSERT_TRUE(ParseSysDatText(ReadTextFile(d.Source + "/system.txt"), sys, error)) << error;
    ScriptKey key{sys.Config.KeyCode, strnlen(sys.Config.GameIdText, kNameField)};
    ScriptAsmResult scene;
    ASSERT_TRUE(AssembleScript(ReadTextFile(d.Source + "/scripts/seen0002.txt"), key, scene)) << scene.Error;
    EXPECT_EQ(state["Main.Seen"], "2");
    EXPECT_EQ(state["Main.Pc"], std::to_string(scene.Places.at("loaded_page")));
    EXPECT_EQ(state["Main.CallDepth"], "0");
    EXPECT_EQ(state["DI[0]"], "1");
    EXPECT_EQ(state["DI[1]"], "1");
    EXPECT_EQ(state["SI[0]"], "\"コーヒー\"");
    EXPECT_EQ(state["SI[1]"], "\"1\"");
    EXPECT_EQ(state["SI[2]"], "\"coffee\"");
    EXPECT_EQ(state["DT[0]"], "1");
}

// The CG buffer page: three layers show the one buffer by link (a link has
// no file name), each at its own place, in front of the park.
void CheckBufferLayers(const DemoRun& d)
{
    std::map<std::string, std::string> state = StateLines(ReadTextFile(d.Shots + "/15-cg-buffer.txt"));
    EXPECT_EQ(state["Layer[0]"], "Shown 1 ShownNext 1 File \"park.cg\" Src 0,0,640,480 Dest 0,0,640,480 Opacity 255");
    const char* dests[] = {"120,150,184,214", "288,110,352,174", "456,150,520,214"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(state["Layer[" + std::to_string(21 + i) + "]"],
                  std::string("Shown 1 ShownNext 1 File \"\" Src 0,0,64,64 Dest ") + dests[i] + " Opacity 255");
    EXPECT_EQ(state.count("Layer[10]"), 0u);
}

// The title page waits with the icon shown at its place, looping through
// its two entries: the samples taken 150 ms apart see both.
void CheckWaitIcon(const DemoRun& d)
{
    std::string key = "Layer[" + std::to_string(kIconLayer) + "]";
    std::string place = " Src 0,0,16,16 Dest " + std::to_string(kIconArea.X0) + "," + std::to_string(kIconArea.Y0) +
                        "," + std::to_string(kIconArea.X1) + "," + std::to_string(kIconArea.Y1);
    std::set<std::string> entries;
    for (int i = 0; i < 6; ++i) {
        std::string name = "01-icon-" + std::to_string(i) + ".txt";
        std::map<std::string, std::string> state = StateLines(ReadTextFile(d.Shots + "/" + name));
        const std::string& line = state[key];
        EXPECT_EQ(line.rfind("Shown 1 ShownNext 1 File \"\"" + place + " Opacity 255 Sequence 2 ", 0), 0u)
            << name << ": " << line;
        entries.insert(line.substr(line.rfind(' ') + 1));
    }
    EXPECT_EQ(entries, (std::set<std::string>{"0", "1"}));
}

// The animation page: the file played once stays on its last frame, and the
// window it is rendered through closed in on it; the layer keeps the file's
// rectangles.
void CheckAnimationLayer(const DemoRun& d)
{
    std::map<std::string, std::string> state = StateLines(ReadTextFile(d.Shots + "/16a-animation.txt"));
    EXPECT_EQ(state["Layer[20]"], "Shown 1 ShownNext 1 File \"bounce.ani\" Src 0,0,64,96 Dest 288,150,352,246 Opacity 255");
    EXPECT_EQ(state["Layer[0]"], "Shown 1 ShownNext 1 File \"park.cg\" Src 0,0,640,480 Dest 0,0,640,480 Opacity 255");
}

// The name typed into the last scene's box reached its variable, and the
// box is closed again.
void CheckTypedName(const DemoRun& d)
{
    std::map<std::string, std::string> state = StateLines(ReadTextFile(d.Shots + "/22-see-you.txt"));
    EXPECT_EQ(state["SI[3]"], "\"Aki\"");
}

// The loudest sample of a 16-bit stereo capture, and its length in seconds.
void CaptureLevel(const std::string& path, i32& peak, double& seconds)
{
    std::vector<u8> wav;
    peak = 0;
    seconds = 0;
    ASSERT_TRUE(PlatReadFile(path, wav)) << path;
    ASSERT_GE(wav.size(), 44u) << path;
    for (size_t i = 44; i + 1 < wav.size(); i += 2) peak = std::max(peak, std::abs(i32(i16(Le(wav, i, 2)))));
    seconds = double(wav.size() - 44) / (4 * 44100.0);
}

// Music on the title, music and the voice on Mina's first page, and the
// music again after the load.
void CheckSounds(const DemoRun& d)
{
    for (const char* name : {"01-title.wav", "02-mina-hello.wav", "10-loaded.wav"}) {
        i32 peak;
        double seconds;
        CaptureLevel(d.Shots + "/" + name, peak, seconds);
        EXPECT_GT(seconds, 0.1) << name;
        EXPECT_GT(peak, 2000) << name;
    }
}

} // namespace

// One run serves every check: the demo takes a while to play.
TEST(DemoRun, PlaysAsItsReferencesShow)
{
    DemoRun d;
    PlayDemo(d);
    // Until every command the scenes use is in the command table, the
    // engine stops at the first one missing: the screenshots taken before it
    // are compared, and the test is marked skipped for the rest.
    std::string missing;
    for (const std::string& m : MessageLines(d.Run.Stderr))
        if (m.rfind(kNotImplemented, 0) == 0) missing = m;
    {
        SCOPED_TRACE("screenshots");
        CheckScreenshots(d, !missing.empty());
    }
    if (!missing.empty()) {
        if (HasFailure()) ADD_FAILURE() << "the engine's output:\n" << d.Run.Stderr;
        GTEST_SKIP() << "the demo needs a command this build lacks: " << missing;
    }
    EXPECT_FALSE(d.Run.TimedOut);
    EXPECT_EQ(d.Run.Status, 0);
    // The demo shows no message box, and the autoplay runner reports nothing.
    EXPECT_EQ(MessageLines(d.Run.Stderr), std::vector<std::string>{});
    EXPECT_EQ(d.Run.Stderr.find("autoplay:"), std::string::npos);
    {
        SCOPED_TRACE("the saved slot");
        CheckSlotHeader(d);
    }
    {
        SCOPED_TRACE("after the load");
        CheckLoadedState(d);
    }
    {
        SCOPED_TRACE("the CG buffer page");
        CheckBufferLayers(d);
    }
    {
        SCOPED_TRACE("the wait icon");
        CheckWaitIcon(d);
    }
    {
        SCOPED_TRACE("the animation page");
        CheckAnimationLayer(d);
    }
    {
        SCOPED_TRACE("the sounds");
        CheckSounds(d);
    }
    {
        SCOPED_TRACE("the name box");
        CheckTypedName(d);
    }
    if (HasFailure()) ADD_FAILURE() << "the engine's output:\n" << d.Run.Stderr;
}
