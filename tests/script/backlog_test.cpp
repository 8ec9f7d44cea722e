// The backlog ring's recording on a script context of its own: which record
// a name, a voice and a text land in, and the rules for names of another
// script and for voice names the record cannot hold.
#include <gtest/gtest.h>

#include <string>

#include "script/backlog.h"
#include "base/config.h"

namespace {

struct Ring {
    Ring()
    {
        SysConfig.BakLogKazuMax = 4;
        ResetBakLogRing(Ctx);
    }
    ScriptContext Ctx;
};

TEST(Backlog, ANameAndAVoiceBeforeTheTextLandInItsRecord)
{
    struct Case {
        const char* What;
        u16 NameSeen, VoiceSeen, TextSeen;
        std::string Voice; // "" none
        bool KoeStop;
        i32 WantName;
        u16 WantChara;
        const char* WantFile;
    } cases[] = {
        {"all in one script", 1, 1, 1, "v001.ogg", false, 10, 7, "v001.ogg"},
        {"a stopped voice", 1, 1, 1, "v001.ogg", true, 10, kBakLogNoVoice, ""},
        {"the text in another script drops the name", 1, 1, 2, "v001.ogg", false, -1, 7, "v001.ogg"},
        {"the voice in another script drops the name", 1, 2, 2, "v001.ogg", false, -1, 7, "v001.ogg"},
        {"29 bytes fit", 1, 1, 1, std::string(29, 'a'), false, 10, 7, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {"30 bytes are no voice", 1, 1, 1, std::string(30, 'a'), false, 10, kBakLogNoVoice, ""},
    };
    for (const Case& c : cases) {
        Ring r;
        BakLogNoteName(r.Ctx, c.NameSeen, 10);
        if (!c.Voice.empty()) BakLogSetVoice(r.Ctx, c.VoiceSeen, 7, c.Voice.c_str());
        if (c.KoeStop) BakLogClearVoice(r.Ctx);
        EXPECT_EQ(BakLogRecord(r.Ctx, 0)->TextPos, -1) << c.What << ": nothing complete yet";
        BakLogNoteText(r.Ctx, c.TextSeen, 20);
        const BakLogRec* rec = BakLogRecord(r.Ctx, 0);
        EXPECT_EQ(rec->Seen, c.TextSeen) << c.What;
        EXPECT_EQ(rec->TextPos, 20) << c.What;
        EXPECT_EQ(rec->NamePos, c.WantName) << c.What;
        EXPECT_EQ(rec->VoiceChara, c.WantChara) << c.What;
        EXPECT_STREQ(rec->VoiceFile, c.WantFile) << c.What;
        EXPECT_EQ(rec->HasVoiceFile, c.WantFile[0] != 0) << c.What;
        // The fresh head has nothing of the page before.
        const BakLogRec* head = BakLogRecord(r.Ctx, 3);
        EXPECT_EQ(head->NamePos, -1) << c.What;
        EXPECT_EQ(head->VoiceChara, kBakLogNoVoice) << c.What;
        EXPECT_EQ(r.Ctx.BakLogCount, 1u);
    }
}

TEST(Backlog, ARingOfNoRecordsRecordsNothing)
{
    SysConfig.BakLogKazuMax = 0;
    ScriptContext ctx;
    ResetBakLogRing(ctx);
    BakLogNoteName(ctx, 0, 4);
    BakLogSetVoice(ctx, 0, 1, "v.ogg");
    BakLogNoteText(ctx, 0, 8);
    EXPECT_EQ(ctx.BakLogCount, 0u);
    EXPECT_EQ(BakLogRecord(ctx, 0), nullptr);
}

} // namespace
