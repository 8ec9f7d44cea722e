// The local save file as bytes: the header, the thumbnail and the body rows
// in their fixed order, read with every count, index, size and name checked
// against the running game's tables and the file's length, and written
// field by field in the stored layout.
#include <cstring>
#include <type_traits>

#include "../gfx/cg_file.h"
#include "../base/config.h"
#include "local_save_image.h"

namespace {

// Picks the direction at compile time: a branch under it that does not apply is never
// instantiated, so the shared templates may use members that one stream alone has, such as Left or
// Unterminated.
template <class S> constexpr bool kReading = std::is_same_v<S, LeReader>;

// One pass over the body: the stream, the limits, and whether the file was
// refused (reading only).
template <class S> struct BodyPass {
    // Both the stream and the limits are held by reference and must outlive the pass.
    S& s;
    const LocalSaveLimits& L;
    // Sticks once set: nothing in the pass clears it, so a later good value cannot undo an earlier
    // refusal.
    bool Bad = false;

    // Records a failed condition but does not stop the transfer. Code that goes on to use the
    // value as a size or an index must test Failed first or keep its own bound. When writing, the
    // condition has no effect.
    void Check(bool ok)
    {
        if constexpr (kReading<S>) {
            if (!ok) Bad = true;
        }
    }
    // The file has n more bytes (always, when writing).
    bool Holds(size_t n) const
    {
        if constexpr (kReading<S>) return s.Has(n);
        return true;
    }
    // Joins the three ways a read goes wrong: a value refused by Check, the stream's own Ok flag,
    // and a text field without its terminator.
    bool Failed() const
    {
        if constexpr (kReading<S>) return Bad || !s.Ok || s.Unterminated;
        return false;
    }
    // A count read from the file may not promise more items of at least
    // itemBytes each than the file has left.
    void Count(u32& n, size_t itemBytes, u64 limit)
    {
        // When reading, n is replaced by the file's value and keeps it even if it is refused, so
        // callers test Failed before they resize to it.
        s.Field("Count", n);
        // The product is taken in 64 bits: 0x10000000 items of 16 bytes would wrap to 0 in 32 bits
        // and pass. With 100 bytes left and 40 a item, 2 is accepted and 3 (120 bytes) is refused.
        if constexpr (kReading<S>) Check(n <= limit && u64(n) * itemBytes <= s.Left());
    }
};

template <class S, class T> void Resize(std::vector<T>& v, size_t n)
{
    // Does nothing when writing, so that the caller's const image keeps its own sizes; Item covers
    // a vector that is too short.
    if constexpr (kReading<S>) v.resize(n);
}

// Item i of a table the file holds as many of as the game has: the reader
// has sized the vector; the writer writes defaults for items an image lacks.
template <class S, class T> T& Item(std::vector<T>& v, size_t i)
{
    if (i < v.size()) return v[i];
    // One object per type and thread, shared by every missing item. It stands for the defaults
    // only as long as no write-side transfer changes it.
    static thread_local T spare{};
    return spare;
}

// The writer knows one form, kSavePicBlock, while the reader also takes the image form. The reader
// refuses an empty picture here, so the writer must be given one that exists; StoreLayer and
// StoreCompositor mark a slot as holding a picture only then.
template <class S> void XferPicture(BodyPass<S>& b, SavedCg& pic)
{
    if constexpr (kReading<S>) {
        b.Check(ReadSavedPicture(b.s, &pic.Owned));
    } else {
        b.s.U8(kSavePicBlock);
        b.s.U32(u32(CgBlockSize(pic.Pic())));
        AppendCgBlock(b.s, pic.Pic());
    }
}

// Unlike XferPicture, this has no form byte and lets an absent picture through, stored as a length
// of 0.
template <class S> void XferBlock(BodyPass<S>& b, SavedCg& pic)
{
    if constexpr (kReading<S>) b.Check(ReadSavedBlock(b.s, &pic.Owned));
    else WriteSavedBlock(b.s, pic.Pic());
}

template <class S> void XferProcRecord(BodyPass<S>& b, SavedProcRec& rec)
{
    XferSavedProc(b.s, rec);
    if constexpr (kReading<S>) {
        // A size of 0 means the script is not loaded or has no data, and the record is refused, as
        // there is nothing to resume. Pc must lie inside the script: for a size of 100, 99 passes
        // and 100 does not.
        u32 size = b.L.ScriptSize ? b.L.ScriptSize(rec.Seen) : 0;
        b.Check(size != 0 && rec.Pc < size);
    }
}

template <class S> void XferLockedBy(BodyPass<S>& b, i32& lockedBy)
{
    b.s.Field("LockedBy", lockedBy);
    // Accepts -1 besides the process numbers 0 to kProcCount - 1.
    b.Check(lockedBy >= -1 && lockedBy < i32(kProcCount));
}

// A call stack from its newest node; every node says whether another
// follows, so a stored stack holds at least one.
template <class S> void XferCallStack(BodyPass<S>& b, std::vector<SavedCall>& stack)
{
    constexpr size_t kNodeBytes = kSaveCallNodeSize + kSaveProcRecSize;
    if constexpr (kReading<S>) {
        stack.clear();
        for (;;) {
            // The file gives no node count, so this test bounds the loop: each round needs a whole
            // node and its record to be left, and a chain of links that never ends runs out of
            // file.
            if (!b.Holds(kNodeBytes)) {
                b.Bad = true;
                return;
            }
            SavedCall& c = stack.emplace_back();
            XferSavedCallNode(b.s, c.Node);
            b.Check(c.Node.Kind <= kCallGameEnd);
            XferProcRecord(b, c.Rec);
            // Failure is tested along with the link, since the link of a broken node says nothing.
            if (b.Failed() || c.Node.Link == 0) return;
        }
    } else {
        for (size_t i = 0; i < stack.size(); ++i) {
            SavedCallNode node = stack[i].Node;
            // Worked out from the position, not taken from the image: three nodes get 1, 1, 0. An
            // empty stack would write nothing and the reader would take the next bytes for a node,
            // so callers must have at least one.
            node.Link = i + 1 < stack.size() ? 1 : 0;
            XferSavedCallNode(b.s, node);
            XferSavedProc(b.s, stack[i].Rec);
        }
    }
}

template <class S> void XferButtonSet(BodyPass<S>& b, SavedButtonSet& set)
{
    u32 n = b.L.ButtonKazu;
    XferButtonSetHead(b.s, set.Head);
    // The head's counts may equal the table size, but the two hover numbers are indices: -1 or
    // below n.
    b.Check(set.Head.ButtonCount <= n && set.Head.ChainCount <= n);
    b.Check(set.Head.HoverNo >= -1 && set.Head.HoverNo < i32(n));
    b.Check(set.Head.ShownHoverNo >= -1 && set.Head.ShownHoverNo < i32(n));
    // The file holds all n buttons and all n chain entries whatever the head's counts say; the 4
    // is the size of one chain entry.
    if (!b.Holds(size_t(n) * (kSaveButtonRecSize + 4))) {
        b.Check(false);
        return;
    }
    Resize<S>(set.Buttons, n);
    Resize<S>(set.Chain, n);
    for (u32 i = 0; i < n; ++i) {
        ButtonRecStored& button = Item<S>(set.Buttons, i);
        XferButtonRec(b.s, button);
        b.Check(button.Kind <= 2 && button.ClickMode <= 1);
    }
    for (u32 i = 0; i < n; ++i) {
        u32& entry = Item<S>(set.Chain, i);
        b.s.Field("Chain", entry);
        // Entries from ChainCount on are stored but not checked, so they must not be used as
        // button numbers. With a ChainCount of 2, entries 0 and 1 are tested.
        if (i < set.Head.ChainCount) b.Check(entry < n);
    }
}

// The two special values pass whatever the table size; other numbers must name an existing slot,
// so with 10 slots 9 passes and 10 does not.
bool SlotNoFits(i16 no, u32 cgCount) { return no == kSlotOwned || no == kSlotRendered || (no >= 0 && u32(no) < cgCount); }

template <class S> void XferLayer(BodyPass<S>& b, SavedLayer& layer)
{
    SavedLayerRec& r = layer.Rec;
    XferSavedLayer(b.s, r);
    if constexpr (kReading<S>) {
        b.Check(r.FrameCount <= kFrameTableSize);
        b.Check(SlotNoFits(r.CgSlotNo, b.L.CgCount) && SlotNoFits(r.UnrotatedSlotNo, b.L.CgCount));
        b.Check(r.PlayIndex < kPlaylistSize);
        // Entries past the first 125 count only in a longer table.
        if (r.FrameCount <= kSaveFrameEntries)
            for (size_t i = kSaveFrameEntries; i < kFrameTableSize; ++i) r.FrameTable[i] = AniFrameEntry{};
        // The second bound is needed because the check of FrameCount above only marks the file as
        // bad; without it a too large count would run past the table here.
        for (size_t i = 0; i < r.FrameCount && i < kFrameTableSize; ++i)
            b.Check(r.FrameTable[i].CgSlotNo < b.L.CgCount);
    }
    // No flag in the file announces the pictures: both directions derive their presence from the
    // slot numbers and the angle in the record just transferred. StoreLayer therefore has to
    // settle these fields before the image is written.
    if (r.CgSlotNo == kSlotRendered) XferPicture(b, layer.Pic);
    if (r.SpinAngle != 0.0 && r.UnrotatedSlotNo == kSlotRendered) XferPicture(b, layer.Unrotated);
}

template <class S> void XferMsgState(BodyPass<S>& b, SavedMsgState& m)
{
    S& s = b.s;
    // Row 9.
    s.Field("MsgWndNo", m.MsgWndNo);
    s.Field("SelWndNo", m.SelWndNo);
    b.Check(m.MsgWndNo < kStyleCount && m.SelWndNo < kStyleCount);
    s.Field("SelShown", m.SelShown);
    s.Field("SelNo", m.SelNo);
    s.Field("SelEXflg", m.SelEXflg);
    u32 rows = b.L.SelRows;
    // These sizes come from the running game and not from the file, so they can be allocated
    // before anything is read.
    Resize<S>(m.SelRowX, rows);
    Resize<S>(m.SelRowY, rows);
    Resize<S>(m.SelRowWiden, rows);
    // Stored as three columns, every X, then every Y, then every widening, so the loops cannot be
    // merged into one per row.
    for (u32 i = 0; i < rows; ++i) s.Field("SelRowX", Item<S>(m.SelRowX, i));
    for (u32 i = 0; i < rows; ++i) s.Field("SelRowY", Item<S>(m.SelRowY, i));
    for (u32 i = 0; i < rows; ++i) s.Field("SelRowWiden", Item<S>(m.SelRowWiden, i));
    s.Field("SelWidenMax", m.SelWidenMax);
    s.Field("SelEXSeen", m.SelEXSeen);
    // Row 10.
    s.Field("MsgFontNo", m.MsgFontNo);
    b.Check(m.MsgFontNo < kFontCount);
    s.Field("MsgLineAdvance", m.MsgLineAdvance);
    s.Text("FontFaceName", m.FontFaceName);
    // Row 11.
    s.Field("NameState", m.NameState);
    s.Colour("WndBgColor", m.WndBgColor);
    s.Field("WndBgAlpha", m.WndBgAlpha);
    s.Field("ColorOnSet", m.ColorOnSet);
    s.Colour("DefaultTextColor", m.DefaultTextColor);
    s.Colour("SpeakerColor", m.SpeakerColor);
    s.Colour("CurTextColor", m.CurTextColor);
    s.Field("ColorLockOn", m.ColorLockOn);
    s.Colour("ColorLockColor", m.ColorLockColor);
    s.Field("InsKeyOn", m.InsKeyOn);
    // Row 12.
    XferRect(s, "GlyphEndRect", m.GlyphEndRect);
    s.Text("MsgName", m.MsgName);
    s.Text("MsgText", m.MsgText);
    s.Text("CursorFile", m.CursorFile);
    for (InsStrSlot& e : m.InsStrTable) {
        XferInsStrEntry(s, e);
        b.Check(e.Kind <= 2);
    }
}

// Works on the same SavedMsgState as XferMsgState but stays separate, because the back log lies
// between the two parts in the file.
template <class S> void XferWaitIcons(BodyPass<S>& b, SavedMsgState& m)
{
    S& s = b.s;
    s.Field("MsgWaitState", m.MsgWaitState);
    s.Field("ClickObjLayer", m.ClickObjLayer);
    s.Field("ClickObjMode", m.ClickObjMode);
    s.Field("ClickObjX", m.ClickObjX);
    s.Field("ClickObjY", m.ClickObjY);
    s.Field("ClickObjShown", m.ClickObjShown);
    s.Field("KoeRepeatObj", m.KoeRepeatObj);
    s.Field("KoeRepeatBtn", m.KoeRepeatBtn);
    s.Field("KoeRepeatChara", m.KoeRepeatChara);
    s.Text("KoeRepeatFile", m.KoeRepeatFile);
    s.Field("KoeRepeatShown", m.KoeRepeatShown);
    // With no layers at all no number could be in range, so the check is waived then.
    b.Check(m.ClickObjLayer < b.L.LayerCount || b.L.LayerCount == 0);
    // Compared as 64-bit signed values: against the unsigned count itself, -1 would turn into a
    // huge number and be refused.
    b.Check(m.KoeRepeatObj >= -1 && m.KoeRepeatObj < i64(b.L.LayerCount));
    b.Check(m.KoeRepeatBtn >= -1 && m.KoeRepeatBtn < i64(b.L.ButtonKazu));
}

template <class S> void XferBakLog(BodyPass<S>& b, LocalSaveImage& img)
{
    S& s = b.s;
    s.Field("BakLogHead", img.BakLogHead);
    s.Field("BakLogCount", img.BakLogCount);
    s.Field("BakLogOn", img.BakLogOn);
    u32 max = b.L.BakLogKazuMax;
    // The head is never a complete record: at most max - 1 are.
    b.Check((max == 0 && img.BakLogHead == 0 && img.BakLogCount == 0) ||
            (img.BakLogHead < max && img.BakLogCount < max));
    // Must come before the resize, which would otherwise use a count that was just refused.
    if (b.Failed()) return;
    // Covers only the fixed part of each record; the voice name that may follow is checked on its
    // own in the loop.
    if (!b.Holds(size_t(img.BakLogCount) * kSaveBakLogRecSize)) {
        b.Check(false);
        return;
    }
    // The writer does not resize and indexes BakLog directly, so an image to be written must hold
    // at least BakLogCount records.
    Resize<S>(img.BakLog, img.BakLogCount);
    for (u32 i = 0; i < img.BakLogCount && !b.Failed(); ++i) {
        SavedBakLog& rec = img.BakLog[i];
        XferBakLogRec(s, rec.Rec);
        // Without the mark no name bytes follow, not even a length.
        if (rec.Rec.VoiceFileMark == 0) continue;
        if constexpr (kReading<S>) {
            u8 len = s.U8();
            // The length counts the terminator, so 0 is invalid. The return below must precede the
            // copy, as VoiceFile is a fixed array.
            b.Check(len >= 1 && len <= kBakLogVoiceNameSize && s.Has(len));
            if (b.Failed()) return;
            s.Bytes(rec.VoiceFile, len);
            b.Check(rec.VoiceFile[len - 1] == 0);
        } else {
            // The terminator is counted: "abc" is written as the length 4 and four bytes. The cap
            // keeps the result within kBakLogVoiceNameSize, the most the reader accepts.
            size_t len = strnlen(rec.VoiceFile, kBakLogVoiceNameSize - 1) + 1;
            s.U8(u8(len));
            s.Bytes(rec.VoiceFile, len);
        }
    }
}

template <class S> void XferBody(BodyPass<S>& b, LocalSaveImage& img)
{
    // The order of the statements from here on is the file layout for both directions; moving,
    // adding or dropping one changes the format and makes existing saves unreadable.
    S& s = b.s;
    const LocalSaveLimits& L = b.L;
    // Rows 1 and 2.
    Resize<S>(img.DI, L.DIKazu);
    Resize<S>(img.SI, L.SIKazu);
    // One test covers both tables: 4 bytes for each number and kStrVarSize for each string.
    if (!b.Holds(size_t(L.DIKazu) * 4 + size_t(L.SIKazu) * kStrVarSize)) return b.Check(false);
    for (u32 i = 0; i < L.DIKazu; ++i) s.Field("DI", Item<S>(img.DI, i));
    for (u32 i = 0; i < L.SIKazu; ++i) s.Text("SI", Item<S>(img.SI, i).Text);
    // Rows 3 to 5.
    for (u32& v : img.ObjStockRanges) s.Field("ObjStockRanges", v);
    SavedInputFlags& in = img.Input;
    s.Field("ClickOnRelease", in.ClickOnRelease);
    s.Field("MouseCaptured", in.MouseCaptured);
    s.Field("MouseOn", in.MouseOn);
    s.Field("SkipOff", in.SkipOff);
    s.Field("MsgWndHideState", in.MsgWndHideState);
    s.Field("MsgWndObjShown", in.MsgWndObjShown);
    s.Field("NameFrameShown", in.NameFrameShown);
    s.Field("SkipReleaseLockDepth", img.SkipReleaseLockDepth);
    // Rows 6 and 7.
    XferKeyTable(s, img.KeyTable);
    u32 stackCount = u32(img.KeyInputStack.size());
    b.Count(stackCount, kSaveKeyStackNodeSize, UINT32_MAX);
    if (b.Failed()) return;
    Resize<S>(img.KeyInputStack, stackCount);
    for (KeyTableStored& k : img.KeyInputStack) {
        XferKeyTable(s, k);
        // Six bytes of each node that have no field in the image.
        s.Pad(2 + 4);
    }
    // Rows 8 to 12.
    s.Field("SelLayerCount", img.SelLayerCount);
    XferMsgState(b, img.Msg);
    // Row 13.
    s.Colour("BgColor", img.BgColor);
    // Row 14.
    XferBakLog(b, img);
    if (b.Failed()) return;
    // Row 15.
    XferWaitIcons(b, img.Msg);
    // Row 16.
    s.Field("AllCountState", img.AllCountState);
    s.Field("AllCountValue", img.AllCountValue);
    s.Field("AllCountRate", img.AllCountRate);
    // Rows 17 and 18.
    u32 pushed = u32(img.PushedButtonSets.size());
    // The item size is that of a whole button set, since every set stores ButtonKazu buttons and
    // chain entries.
    b.Count(pushed, kSaveButtonSetHeadSize + size_t(L.ButtonKazu) * (kSaveButtonRecSize + 4), UINT32_MAX);
    if (b.Failed()) return;
    Resize<S>(img.PushedButtonSets, pushed);
    for (SavedButtonSet& set : img.PushedButtonSets) {
        XferButtonSet(b, set);
        if (b.Failed()) return;
    }
    // The set in use follows the pushed ones, in the same layout but outside their count.
    XferButtonSet(b, img.CurButtons);
    if (b.Failed()) return;
    // Row 19.
    Resize<S>(img.Cg, L.CgCount);
    for (u32 i = 0; i < L.CgCount; ++i) {
        SavedCgSlot& slot = Item<S>(img.Cg, i);
        s.Field("CgSlotKind", slot.Kind);
        b.Check(slot.Kind <= kCgSlotSavedPicture);
        // An empty slot consists of its kind alone; a file slot adds a name, a picture slot its
        // picture.
        if (slot.Kind == kCgSlotSavedFile) s.Text("CgSlotFile", slot.FileName);
        else if (slot.Kind == kCgSlotSavedPicture) XferPicture(b, slot.Pic);
        // Slots differ in length, so after a failure the position of the next one is unknown and
        // reading must stop.
        if (b.Failed()) return;
    }
    // Row 20.
    if (!b.Holds(size_t(L.MskCount) * kNameField)) return b.Check(false);
    Resize<S>(img.Msk, L.MskCount);
    for (u32 i = 0; i < L.MskCount; ++i) s.Text("MskFile", Item<S>(img.Msk, i).Text);
    // Row 21.
    if (!b.Holds(size_t(L.LayerCount) * kSaveLayerRecSize)) return b.Check(false);
    Resize<S>(img.Layers, L.LayerCount);
    for (u32 i = 0; i < L.LayerCount; ++i) {
        // The size test before the loop counts the fixed records alone; a layer's pictures are
        // checked as they are read.
        XferLayer(b, Item<S>(img.Layers, i));
        if (b.Failed()) return;
    }
    // Row 22: the name picture first.
    s.Field("MsgShadow", img.MsgShadow);
    XferBlock(b, img.MsgWndCg[1]);
    XferBlock(b, img.MsgWndCg[0]);
    if (b.Failed()) return;
    // Row 23.
    if (!b.Holds(size_t(L.ChannelCount) * kSaveChannelRecSize)) return b.Check(false);
    Resize<S>(img.Channels, L.ChannelCount);
    for (u32 i = 0; i < L.ChannelCount; ++i) XferSavedChannel(s, Item<S>(img.Channels, i));
    // Row 24.
    for (u32 p = 1; p < kProcCount; ++p) {
        SavedProcSlot& slot = img.Procs[p];
        // Process 0 is left out of this loop and comes last, with no record flag, as it has a call
        // stack but no stored record.
        XferLockedBy(b, slot.LockedBy);
        s.Field("HasRecord", slot.HasRec);
        b.Check(slot.HasRec <= 1);
        if (b.Failed()) return;
        // For an idle process the lock and this flag are all that is stored; a stack the image may
        // hold for it is not written.
        if (!slot.HasRec) continue;
        XferProcRecord(b, slot.Rec);
        // This value matters to the writer; the reader overwrites it with the file's flag.
        u8 hasStack = slot.Stack.empty() ? 0 : 1;
        s.Field("HasCallStack", hasStack);
        b.Check(hasStack <= 1);
        if (b.Failed()) return;
        if (hasStack) XferCallStack(b, slot.Stack);
        else if constexpr (kReading<S>) slot.Stack.clear();
        if (b.Failed()) return;
    }
    // Row 25.
    XferLockedBy(b, img.Procs[0].LockedBy);
    // No flag precedes this stack, so it must not be empty. CreateLocalSave sees to that by giving
    // up when process 0 has no caller.
    XferCallStack(b, img.Procs[0].Stack);
}

} // namespace

// Both the header of a new save and the limits a file is checked against get their identity from
// here, so a change to it cuts the game off from its existing saves.
std::string SaveIdentity(char prefix) { return std::string(1, prefix) + SysConfig.GameIdText; }

// Fills out as it goes, so after any result but Ok the image may be partly filled and must not be
// used.
SaveParse ParseLocalSave(const u8* data, size_t size, const LocalSaveLimits& limits, LocalSaveImage& out)
{
    LeReader r(data, size);
    XferLocalDataHeader(r, out.Header);
    if (!r.Ok) return SaveParse::Bad;
    // Tested before the unterminated texts, so that a readable header of another game is reported
    // as Identity and not as Bad.
    if (limits.Identity != out.Header.Identity) return SaveParse::Identity;
    if (r.Unterminated) return SaveParse::Bad;
    if (!ReadSavedBlock(r, &out.Thumb.Owned) || !out.Thumb.Has()) return SaveParse::Bad;
    BodyPass<LeReader> b{r, limits};
    XferBody(b, out);
    return b.Failed() ? SaveParse::Bad : SaveParse::Ok;
}

void SerializeLocalSave(const LocalSaveImage& image, const LocalSaveLimits& limits, std::vector<u8>& out)
{
    LeWriter w;
    // Takes over the caller's buffer to reuse its capacity; its old content is dropped and the
    // finished bytes are swapped back at the end.
    w.Out.swap(out);
    w.Out.clear();
    XferLocalDataHeader(w, image.Header);
    // Has to follow the header directly: ReadThumb finds the thumbnail by skipping kSaveHeaderSize
    // bytes.
    WriteSavedBlock(w, image.Thumb.Pic());
    BodyPass<LeWriter> b{w, limits};
    // The writer only reads the image; the transfer is shared with the reader.
    XferBody(b, const_cast<LocalSaveImage&>(image));
    out.swap(w.Out);
}

// Must agree to the byte with what AppendCgBlock writes, because the size goes into the file ahead
// of the block. A mask counts one byte per pixel however it is held in memory: 100 by 50 adds
// 5000.
size_t CgBlockSize(const CgBuffer& cg)
{
    if (!cg.Block) return 0;
    u32 w = CgWidth(cg), h = CgHeight(cg);
    size_t mask = cg.Mask ? size_t(w) * h : 0;
    return kCgHeaderSize + kBitmapInfoSize + size_t(CgRowBytes(w)) * h + kCgSpareBytes + mask;
}

void AppendCgBlock(LeWriter& w, const CgBuffer& cg)
{
    if (!cg.Block) return;
    u32 width = CgWidth(cg), height = CgHeight(cg);
    size_t rows = size_t(CgRowBytes(width)) * height;
    // Starts from the picture's own header so that fields not set below, such as origin and
    // margins, are kept.
    CgHeader h = ReadCgHeader(cg);
    std::memcpy(h.Magic, kCgMagicBlock, kCgMagicSize);
    // In this form the size includes the bitmap info and the spare bytes, not just the rows.
    h.ImageBytes = u32(kBitmapInfoSize + rows + kCgSpareBytes);
    h.MaskBytes = cg.Mask ? width * height : 0;
    h.Reserved0 = h.Reserved1 = 0;
    XferCgHeader(w, h);
    BitmapInfo bi;
    bi.Width = i32(width);
    bi.Height = i32(height);
    bi.SizeImage = u32(rows);
    XferBitmapInfo(w, bi);
    w.Bytes(cg.Pixels, rows);
    w.Pad(kCgSpareBytes);
    if (!cg.Mask) return;
    CgMaskView m = CgMaskLayout(cg);
    // A step of 1 means one byte per pixel, and the mask can be copied in one piece.
    if (m.Step == 1) {
        w.Bytes(m.Base, size_t(width) * height);
        return;
    }
    // A mask held as 24-bit rows: its value is the first byte of each pixel.
    size_t at = w.Out.size();
    w.Out.resize(at + size_t(width) * height);
    // Taken after the resize, which may move the buffer.
    u8* dst = w.Out.data() + at;
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) *dst++ = m.Base[y * m.Pitch + x * m.Step];
}

void WriteSavedBlock(LeWriter& w, const CgBuffer& cg)
{
    w.U32(u32(CgBlockSize(cg)));
    AppendCgBlock(w, cg);
}

bool ReadSavedBlock(LeReader& r, CgBuffer* out)
{
    // Drops any earlier picture first, so a failed read cannot leave the old one in place.
    ReleaseCgBuffer(out);
    u32 n = r.U32();
    if (!r.Ok || !r.Has(n)) return false;
    // A length of 0 is a valid absent picture; callers that need one test Block themselves.
    if (n == 0) return true;
    bool ok = WrapCg00(out, r.Data + r.Pos, n);
    // Advances by the stored length whether or not the block could be wrapped.
    r.Skip(n);
    return ok;
}

namespace {

// Form 1: the header and bitmap info as held for a picture of the image
// library, its rows, then its mask rows of the same stride.
bool ReadImageForm(LeReader& r, CgBuffer* out)
{
    if (!r.Has(kSavePicImageHead)) return false;
    // A separate reader over the head alone; the main stream then skips the whole head, so the
    // bitmap info is passed over and the dimensions come from the first header.
    LeReader head(r.Data + r.Pos, kSavePicImageHead);
    CgHeader h;
    XferCgHeader(head, h);
    r.Skip(kSavePicImageHead);
    u32 stride = CgRowBytes(h.Width);
    u64 rows = u64(stride) * h.Height;
    // Here ImageBytes must equal the rows alone, unlike the block form, where it also counts the
    // bitmap info and spare bytes.
    if (h.Width == 0 || h.Height == 0 || h.ImageBytes != rows) return false;
    if (h.MaskBytes != 0 && h.MaskBytes != rows) return false;
    if (!r.Has(size_t(rows) + h.MaskBytes)) return false;
    if (!CreateBlankCg(out, h.Width, h.Height, h.MaskBytes != 0)) return false;
    // Copies all rows at once, which relies on the new picture having the same stride as the
    // stored one.
    std::memcpy(out->Pixels, r.Data + r.Pos, size_t(rows));
    r.Skip(size_t(rows));
    if (h.MaskBytes) {
        const u8* src = r.Data + r.Pos;
        // Reduces the mask to one byte per pixel by taking the first of each three. With a width
        // of 4 and a stride of 12, pixel x 2, y 1 is read at 18 and goes to index 6.
        for (u32 y = 0; y < h.Height; ++y)
            for (u32 x = 0; x < h.Width; ++x) out->Mask[size_t(y) * h.Width + x] = src[size_t(y) * stride + 3 * x];
        r.Skip(h.MaskBytes);
    }
    // Keeps the sizes of the picture just created and takes over only the origin and margins from
    // the file.
    CgHeader made = ReadCgHeader(*out);
    made.OriginX = h.OriginX;
    made.OriginY = h.OriginY;
    made.MarginX = h.MarginX;
    made.MarginY = h.MarginY;
    WriteCgHeader(*out, made);
    return true;
}

} // namespace

bool ReadSavedPicture(LeReader& r, CgBuffer* out)
{
    ReleaseCgBuffer(out);
    u8 form = r.U8();
    if (!r.Ok) return false;
    if (form == kSavePicImage) return ReadImageForm(r, out);
    if (form != kSavePicBlock) return false;
    // An empty block is refused here, since the record that led to this read promised a picture.
    return ReadSavedBlock(r, out) && out->Block;
}
