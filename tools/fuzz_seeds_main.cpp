// vanu-fuzz-seeds DIR: writes a small seed corpus for each fuzz target,
// made with the picture tools, into DIR/<target>/.
#include <cstdio>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_limits.h"
#include "picture_tools.h"
#include "tone_tools.h"
#include "platform/plat_file.h"

namespace {

bool Seed(const std::string& dir, const std::string& target, const std::string& name, const std::vector<u8>& bytes)
{
    std::string folder = dir + "/" + target;
    std::filesystem::create_directories(folder);
    return PlatWriteFileSafe(folder + "/" + name, bytes.data(), bytes.size());
}

// A save of the fuzz targets' game: a layer with a picture the engine made,
// a CG slot with one, a backlog record with a voice name, a pushed button
// set, a sub-process with a caller, and the main process's caller.
std::vector<u8> LocalSaveSeed()
{
    LocalSaveLimits L = FuzzLocalSaveLimits();
    auto img = std::make_unique<LocalSaveImage>();
    std::snprintf(img->Header.Identity, sizeof img->Header.Identity, "%s", L.Identity.c_str());
    CreateBlankCg(&img->Thumb.Owned, 4, 3, false);
    img->Layers.resize(L.LayerCount);
    img->Layers[0].Rec.CgSlotNo = kSlotRendered;
    img->Layers[0].Rec.FrameCount = 2;
    CreateBlankCg(&img->Layers[0].Pic.Owned, 3, 2, true);
    img->Cg.resize(L.CgCount);
    img->Cg[1].Kind = kCgSlotSavedPicture;
    CreateBlankCg(&img->Cg[1].Pic.Owned, 2, 2, false);
    img->BakLogHead = 2;
    img->BakLogCount = 1;
    img->BakLog.resize(1);
    img->BakLog[0].Rec.VoiceFileMark = 1;
    std::snprintf(img->BakLog[0].VoiceFile, sizeof img->BakLog[0].VoiceFile, "v001.ogg");
    img->PushedButtonSets.resize(1);
    img->Procs[1].HasRec = 1;
    img->Procs[1].Rec.Pc = 10;
    img->Procs[1].Stack.resize(1);
    img->Procs[0].Stack.resize(1);
    img->Procs[0].Stack[0].Rec.Pc = 20;
    std::vector<u8> out;
    SerializeLocalSave(*img, L, out);
    return out;
}

// A global data file of the fuzz targets' game with that many bytes of read
// flags.
std::vector<u8> GlobalDataSeed(size_t flagBytes)
{
    GlobalLimits L = FuzzGlobalLimits();
    LeWriter w;
    GlobalHead head;
    XferGlobalHead(w, head);
    w.U32(0);
    char id[kNameField] = {};
    std::snprintf(id, sizeof id, "%s", L.Identity.c_str());
    w.Text("Identity", id);
    w.Pad(L.DGKazu * 4 + L.SGKazu * kStrVarSize + L.KoeVolumeKazu);
    GlobalMsgSettings msg;
    XferGlobalMsgSettings(w, msg);
    w.Pad(L.KoeVolumeKazu + flagBytes);
    return w.Out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vanu-fuzz-seeds DIR\n");
        return 2;
    }
    std::string dir = argv[1];
    PlatImage img = MakeImage(9, 5, [](u32 x, u32 y) { return x < 4 ? 0x336699u : (x * 40) << 8 | y * 50; });
    std::vector<u8> mask(9 * 5);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = u8(i < 20 ? 255 : i * 5);
    std::vector<u8> cg00, cg00m, png, jpeg, cg01, cg01m, msk, anim, pack;
    BuildCg00(img, nullptr, 0, 0, cg00);
    BuildCg00(img, mask.data(), 2, 1, cg00m);
    bool ok = PlatEncodePng(img.Width, img.Height, img.Bgr.data(), img.Stride, nullptr, png) &&
              PlatEncodeJpeg(img.Width, img.Height, img.Bgr.data(), img.Stride, 80, jpeg);
    BuildCg01(png, {}, cg01);
    // Regression seeds: PNG payloads whose text chunk runs past the end or
    // carries a broken CRC once kept the decoder reading for ever; one whose
    // text chunk claims two gigabytes once had them allocated.
    std::vector<u8> textPng = png, pastEnd, badCrc, hugeText;
    InsertPngChunk(textPng, "tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'});
    std::vector<u8> longText = textPng, crcText = textPng;
    longText[33 + 2] ^= 0x10;
    crcText[33 + 8 + 9] ^= 0x01;
    BuildCg01(longText, {}, pastEnd);
    BuildCg01(crcText, {}, badCrc);
    std::vector<u8> gigaText = textPng;
    gigaText[33] = 0x7A;
    BuildCg01(gigaText, {}, hugeText);
    BuildCg01(jpeg, png, cg01m);
    // TIFF payloads: the mask's levels as a grey picture, and the same
    // followed by a directory of 4096 x 4096 (the kind of chain whose later
    // directories were once not checked).
    auto greyDir = [](u32 w, u32 h, std::vector<u8> strip) {
        TiffDirIn d;
        d.Entries = {{256, w}, {257, h}, {258, 8, true}, {259, 1, true}, {262, 1, true}, {277, 1, true}, {278, h}};
        d.Pieces = {std::move(strip)};
        return d;
    };
    std::vector<u8> tiff, tiffChain, cg01Tiff, cg01TiffChain, animTiff;
    BuildTiff({greyDir(9, 5, mask)}, false, tiff);
    BuildTiff({greyDir(9, 5, mask), greyDir(4096, 4096, mask)}, true, tiffChain);
    BuildCg01(tiff, {}, cg01Tiff);
    BuildCg01(tiffChain, {}, cg01TiffChain);
    BuildAnim({{cg01Tiff, 30}, {cg01TiffChain, 40}}, 0, animTiff);
    BuildMsk(9, 5, mask.data(), msk);
    BuildAnim({{cg00, 30}, {cg01, 40}}, 1, anim);
    BuildPack({{"a.g00", cg00}, {"b.g01", cg01}, {"rule.msk", msk}}, pack);
    std::string dev = "DebugON=1\r\nVanuLog=1\r\nVanuLogProcNo=-1\r\nVanuLogProcOutputFlg03=0\r\nTextLogMax=300\r\n"
                      "VanuDebugBT_All=114\r\n[DebugDefine_obj]\r\nOList_Kazu=2\r\nOList_0001=1:bg\r\n"
                      "OList_0002=2:face\r\n[DebugDefine_SE]\r\nSEList_Kazu=2\r\nSEList_0001=3\r\n";
    ok = ok && Seed(dir, "dev_settings", "lists", std::vector<u8>(dev.begin(), dev.end()));
    ok = ok && Seed(dir, "cg00", "plain", cg00) && Seed(dir, "cg00", "masked", cg00m) &&
         Seed(dir, "cg01", "png", cg01) && Seed(dir, "cg01", "jpeg_png_mask", cg01m) &&
         Seed(dir, "cg01", "png_text_past_end", pastEnd) && Seed(dir, "cg01", "png_text_bad_crc", badCrc) &&
         Seed(dir, "cg01", "png_text_gigabytes", hugeText) && Seed(dir, "msk", "rule", msk) &&
         Seed(dir, "cg01", "tiff", cg01Tiff) && Seed(dir, "cg01", "tiff_huge_second_directory", cg01TiffChain) &&
         Seed(dir, "anim", "two", anim) && Seed(dir, "anim", "tiff", animTiff) && Seed(dir, "pack_index", "three", pack) &&
         Seed(dir, "local_save", "rows", LocalSaveSeed()) && Seed(dir, "global_data", "flags", GlobalDataSeed(8 + 4 * 5)) &&
         Seed(dir, "global_data", "first_script_flags", GlobalDataSeed(5 + 4 * 2));
    // Short tones: a mono WAV at another rate, a stereo WAV, an Ogg stream.
    std::vector<u8> wavMono, wavStereo, ogg;
    ToneSpec tone;
    tone.Seconds = 0.02f;
    tone.Rate = 22050;
    tone.Channels = 1;
    ok = ok && BuildTone(tone, false, wavMono);
    tone.Rate = 44100;
    tone.Channels = 2;
    ok = ok && BuildTone(tone, false, wavStereo) && BuildTone(tone, true, ogg);
    ok = ok && Seed(dir, "wav", "mono", wavMono) && Seed(dir, "wav", "stereo", wavStereo) &&
         Seed(dir, "audio_player", "wav", wavMono) && Seed(dir, "audio_player", "ogg", ogg);
    if (!ok) {
        std::fprintf(stderr, "vanu-fuzz-seeds: cannot write the seeds into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
