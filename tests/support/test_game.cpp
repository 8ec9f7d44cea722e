// Test fixtures.
#include "test_game.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <sstream>

#include "platform/plat_file.h"
#include "platform/plat_text.h"
#include "sysdat_text.h"

TempDir::TempDir()
{
    std::string tmpl = (std::filesystem::temp_directory_path() / "vanu-test-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    // mkdtemp writes the folder's real name over the six X's, so it needs a writable buffer that
    // ends in a zero.
    buf.push_back(0);
    char* made = mkdtemp(buf.data());
    Path = made ? made : "";
}

TempDir::~TempDir()
{
    std::error_code ec;
    // Path is empty when the folder could not be made, and then nothing is removed. The error_code
    // form reports a failed removal without throwing out of the destructor.
    if (!Path.empty()) std::filesystem::remove_all(Path, ec);
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    // A failed ASSERT returns from this function only: the test is marked as failed, but the
    // caller goes on.
    ASSERT_TRUE(PlatWriteFileSafe(path, text.data(), text.size())) << path;
}

void WriteBytesFile(const std::string& path, const std::vector<u8>& bytes)
{
    ASSERT_TRUE(PlatWriteFileSafe(path, bytes.data(), bytes.size())) << path;
}

i32 CapturePeak(const std::string& wavPath, u32 tailMs)
{
    std::vector<u8> b;
    EXPECT_TRUE(PlatReadFile(wavPath, b)) << wavPath;
    // Four bytes per stereo frame: 200 ms are 8820 frames, or 35280 bytes. Multiplying by 4 last
    // keeps the length a whole number of frames.
    size_t tail = size_t(44100) * tailMs / 1000 * 4;
    // The samples are taken to start after a 44-byte header; a capture shorter than the tail is
    // read from there as a whole.
    size_t from = tailMs != kWholeCapture && b.size() > 44 + tail ? b.size() - tail : 44;
    i32 peak = 0;
    // Both channels count alike. The sample is widened before abs, so -32768 gives 32768, and an
    // odd last byte is left out.
    for (size_t i = from; i + 1 < b.size(); i += 2) peak = std::max(peak, std::abs(i32(i16(b[i] | b[i + 1] << 8))));
    return peak;
}

std::string ReadTextFile(const std::string& path)
{
    std::vector<u8> bytes;
    // Unlike CapturePeak, this does not fail the test when the file cannot be read.
    PlatReadFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

void WriteSystemDat(const std::string& folder, const std::string& text)
{
    std::vector<u8> image;
    std::string error;
    ASSERT_TRUE(SysDatFromText(text, image, error)) << error;
    WriteBytesFile(folder + "/system.dat", image);
}

std::string MinimalSysDatText(const std::string& title)
{
    // The title goes in unescaped, so it must not contain a line break.
    return "GameTitle = " + title +
           "\n"
           "GameIdText = vanu-test\n"
           "GameScreenW = 64\n"
           "GameScreenH = 48\n"
           "ButtonKazu = 4\n"
           "GameEndHandler.Label = end\n"
           "KeyCode = TESTKEY1\n";
}

const char* const kIdleScriptText = ".seen 0\n"
                                    "@idle:\n"
                                    "GOTO @idle\n"
                                    "@end:\n"
                                    "GameEnd 0\n"
                                    "GOTO @end\n";

void WriteDeveloperFile(const std::string& gameFolder, const std::string& text)
{
    std::string crlf;
    for (char c : text) {
        // The text must come with plain LF ends: "a\n" becomes "a\r\n", but a CR already there
        // would be doubled.
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    ASSERT_TRUE(PlatCreateFolders(gameFolder + "/Vanu_Debug"));
    WriteTextFile(gameFolder + "/Vanu_Debug/Vanu_Debug.ini", Cp932FromUtf8(crlf));
}

// Derived from the same text as the KeyCode line and MinimalScriptKey, so the three have to change
// together.
std::string MinimalDeveloperKeyLine() { return "DebugKey=" + DeveloperKeyFor("TESTKEY1") + "\n"; }

ScriptKey MinimalScriptKey() { return ScriptKey{"TESTKEY1", 9}; }

void WriteScript(const std::string& folder, const std::string& text, ScriptAsmResult* result)
{
    std::string error;
    ASSERT_TRUE(AssembleScriptFile(text, MinimalScriptKey(), folder, error, result)) << error;
}

void WriteMinimalGame(const std::string& folder, const std::string& title)
{
    WriteSystemDat(folder, MinimalSysDatText(title));
    WriteScript(folder, kIdleScriptText);
}

std::string WindowGameLines()
{
    // The rectangles depend on the screen size: the message window ends at 160 + 80 = 240, its
    // text at 176 + 56 = 232 and 16 + 288 = 304. Another screen size needs them reworked.
    return "GameIdText = vanu-test\n"
           "GameScreenW = 320\nGameScreenH = 240\n"
           "ObjKazu = 40\nObjStockB = 10\nObjStockC = 40\nCgbKazu = 4\nMskKazu = 2\nButtonKazu = 4\n"
           "GameEndHandler.Label = end\n"
           "KeyCode = TESTKEY1\n"
           "GameFontTable[0].Height = 16\nGameFontTable[0].Weight = 400\n"
           "TxtDefaultColorInit = 255, 255, 255\n"
           "MsgWndBgColorInit = 0, 0, 128\nMsgWndBgAlphaInit = 255\n"
           "MsgWndBgLayer = 0\nMsgWndFrameLayer = 1\nMsgWndTextLayer = 2\n"
           "NameBgLayer = 3\nNameFrameLayer = 4\nNameTextLayer = 5\n"
           "SelLayerFirst = 10\nSelLayerEnd = 22\n"
           "MsgWndTable[0].BgOn = 1\nMsgWndTable[0].BgY = 160\nMsgWndTable[0].BgW = 320\nMsgWndTable[0].BgH = 80\n"
           "MsgWndTable[0].TextX = 16\nMsgWndTable[0].TextY = 176\n"
           "MsgWndTable[0].TextW = 288\nMsgWndTable[0].TextH = 56\n"
           "MsgWndTable[0].NameTextX = 16\nMsgWndTable[0].NameTextY = 136\n"
           "MsgWndTable[0].NameTextW = 120\nMsgWndTable[0].NameTextH = 20\n"
           "MsgWndTable[0].NameBoxW = 20\nMsgWndTable[0].NameBoxH = 20\nMsgWndTable[0].NameLayerW = 160\n";
}

std::map<std::string, std::string> StateLines(const std::string& text)
{
    std::map<std::string, std::string> m;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (size_t eq = line.find('='); eq != std::string::npos) m[line.substr(0, eq)] = line.substr(eq + 1);
    return m;
}
