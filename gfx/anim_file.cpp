// Reader of animation files: the frame table and single frames.
#include "anim_file.h"

#include <vector>

#include "../platform/plat_file.h"
#include "cg_file.h"

// Takes the smaller of the stored table length and count entries, plus the head: 3 entries with a
// stored length of 24 give 12 + 24 = 36.
size_t AnimIndexBytes(const u8* head, u64 available)
{
    if (available < kAnimHeadSize) return 0;
    LeReader r(head, kAnimHeadSize);
    u64 tableBytes = r.U32();
    u64 count = r.U32();
    // Only count entries are ever filled, so a longer table is read no
    // further than that.
    u64 want = count * kAnimEntrySize;
    // All count entries must fit even if the stored table is shorter; this also bounds the resize
    // in ParseAnimIndex by the file's size.
    if (want > available - kAnimHeadSize) return 0;
    if (tableBytes < want) want = tableBytes;
    return size_t(kAnimHeadSize + want);
}

bool ParseAnimIndex(const u8* data, size_t size, u64 available, u64 offset, AnimIndex& out)
{
    // The head is looked at only when size covers it, since AnimIndexBytes checks available and
    // not the buffer.
    size_t need = size >= kAnimHeadSize ? AnimIndexBytes(data, available) : 0;
    if (need == 0 || need > size) return false;
    LeReader r(data, need);
    AnimIndex idx;
    idx.TableBytes = r.U32();
    idx.Count = r.U32();
    idx.LoopStart = r.U32();
    // Uses the stored length, not the bytes read: offset 100 and a table of 48 put the pictures at
    // 160.
    idx.DataBase = offset + kAnimHeadSize + idx.TableBytes;
    idx.Table.resize(idx.Count);
    for (AnimFrameEntry& e : idx.Table) {
        // A partial entry is dropped whole: 30 table bytes fill two entries and leave 6 unread.
        if (!r.Has(kAnimEntrySize)) break;
        e.Offset = r.U32();
        e.Size = r.U32();
        e.Delay = r.U32();
    }
    out = std::move(idx);
    return true;
}

namespace {

// Reads the head alone to learn the length, then head and table together for ParseAnimIndex.
// Testing offset against the file size first keeps fileSize - offset from wrapping.
bool ReadIndexFrom(const PlatFileHandle& f, u64 offset, AnimIndex& out)
{
    u64 fileSize = 0;
    u8 head[kAnimHeadSize];
    if (!PlatFileSize(f, fileSize) || offset > fileSize || !PlatReadAt(f, offset, head, sizeof head)) return false;
    size_t need = AnimIndexBytes(head, fileSize - offset);
    if (need == 0) return false;
    std::vector<u8> bytes(need);
    return PlatReadAt(f, offset, bytes.data(), need) && ParseAnimIndex(bytes.data(), need, fileSize - offset, offset, out);
}

// With last set, frame is an output, written before the picture loads and so even if that load
// fails; otherwise it is only read. The old picture is released first, whatever happens later.
bool LoadFrame(CgBuffer* cg, const std::string& path, u64 offset, bool last, u32* frame)
{
    ReleaseCgBuffer(cg);
    PlatFileHandle f;
    if (!PlatOpenRead(path, f)) return false;
    AnimIndex idx;
    bool ok = ReadIndexFrom(f, offset, idx);
    if (ok && last) {
        // Without this test, an empty index would make Count - 1 wrap to the largest u32.
        ok = idx.Count > 0;
        if (ok) *frame = idx.Count - 1;
    }
    ok = ok && *frame < idx.Count;
    if (ok) {
        const AnimFrameEntry& e = idx.Table[*frame];
        // Reads through the handle already open, so closing waits until after this step.
        ok = LoadCgFromHandle(cg, f, idx.DataBase + e.Offset, e.Size);
    }
    PlatClose(f);
    return ok;
}

} // namespace

bool AnimFileReadIndex(const std::string& path, u64 offset, AnimIndex& out)
{
    PlatFileHandle f;
    if (!PlatOpenRead(path, f)) return false;
    bool ok = ReadIndexFrom(f, offset, out);
    PlatClose(f);
    return ok;
}

bool AnimFileLoadFrame(CgBuffer* cg, const std::string& path, u64 offset, u32 frame)
{
    return LoadFrame(cg, path, offset, false, &frame);
}

bool AnimFileLoadLast(CgBuffer* cg, const std::string& path, u64 offset, u32* frame)
{
    return LoadFrame(cg, path, offset, true, frame);
}
