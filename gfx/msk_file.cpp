// Reader of "VANUMSK0" rule masks.
#include "msk_file.h"

#include <cstring>
#include <vector>

#include "../platform/plat_file.h"
#include "cg_file.h"
#include "run_length.h"

// A false return leaves msk without its former mask, since that is released before the data is
// checked.
bool DecodeMsk(MskBuffer* msk, const u8* data, size_t size)
{
    ReleaseMsk(msk);
    // The size test comes before the version byte is read, so short data is refused unread.
    if (!MagicIs(data, size, kMskMagic) || size < kMskHeaderSize || data[kMskOffVersion] != kMskVersion) return false;
    // Low byte first: bytes 0x80, 0x02 give 0x0280, a width of 640.
    u16 w = u16(data[kMskOffWidth] | data[kMskOffWidth + 1] << 8);
    u16 h = u16(data[kMskOffHeight] | data[kMskOffHeight + 1] << 8);
    if (!CreateMaskPlane(msk, w, h)) return false;
    std::memcpy(msk->Block, data, kMskHeaderSize);
    LeReader in(data, size);
    in.Skip(kMskHeaderSize);
    ExpandRuns(in, msk->Pixels, size_t(w) * h, 1, 0, 0);
    return true;
}

bool LoadMskFile(MskBuffer* msk, const std::string& path)
{
    // DecodeMsk releases too, but is not reached when the read fails.
    ReleaseMsk(msk);
    std::vector<u8> data;
    if (!PlatReadFile(path, data) || !DecodeMsk(msk, data.data(), data.size())) return false;
    if (SetCgFileName(msk->FileName, path.c_str())) return true;
    ReleaseMsk(msk);
    return false;
}

bool LoadMskFileAt(MskBuffer* msk, const std::string& path, u64 offset, u32 size)
{
    if (size == 0) return LoadMskFile(msk, path);
    ReleaseMsk(msk);
    PlatFileHandle f;
    if (!PlatOpenRead(path, f)) return false;
    u64 fileSize = 0;
    std::vector<u8> data;
    // Subtracting avoids a wrapping offset + size; with 100 bytes, offset 90 and size 20, 20 <= 10
    // fails.
    bool ok = PlatFileSize(f, fileSize) && offset <= fileSize && size <= fileSize - offset;
    if (ok) {
        data.resize(size);
        ok = PlatReadAt(f, offset, data.data(), size);
    }
    PlatClose(f);
    return ok && DecodeMsk(msk, data.data(), data.size());
}
