// Pack lookups and data paths. Packs are opened and read for every lookup;
// loose files of the read-only data folders resolve through an index taken
// at start-up.
#include "data_pack.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "../platform/plat_file.h"
#include "../platform/plat_path.h"
#include "../platform/plat_text.h"
#include "../base/byte_io.h"
#include "../base/config.h"

namespace fs = std::filesystem;

namespace {

// Finds data files as members of packs or as loose files. A lookup splits the folder name into a
// directory and a file-name prefix, lists the matching packs in sorted order, parses the index of
// each and lets the last pack with a usable entry win; without a hit the path falls back to the
// loose file. DataGameFolder and DataIndex are shared and read without a lock, so the folder is
// set first and the index built next, before other threads look anything up.
constexpr const char* kPackExtension = ".dat";

// The game folder, without a trailing separator (SetDataGameFolder).
std::string DataGameFolder;

// Splits a folder name into the folder that holds its packs and the name
// prefix of the packs ("data\bg": packs data\bg*.dat).
bool PackLocation(const char* folder, std::string& dir, std::string& prefix)
{
    if (!folder || !folder[0]) return false;
    std::string name = folder;
    std::vector<std::string> parts;
    if (!SplitGameName(name, parts)) return false;
    // The last part is only a prefix and is not resolved, so no folder of that name has to exist;
    // the parts before it must resolve.
    prefix = parts.back();
    dir = DataGameFolder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string d;
        if (!ResolveGamePath(dir, parts[i], d)) return false;
        dir = d;
    }
    return true;
}

// The entry's name may be stored as UTF-8 or as raw CP932 bytes; the
// pattern "prefix*.dat" needs both ends, which may not overlap.
bool MatchesPackPattern(const std::string& entry, const std::string& prefixCp932, const std::string& prefixUtf8)
{
    size_t ext = std::strlen(kPackExtension);
    if (entry.size() < ext || FoldUtf8(entry.substr(entry.size() - ext)) != kPackExtension) return false;
    // The same prefix can differ in length between the encodings: three full-width kana take 6
    // bytes in CP932 and 9 in UTF-8, so both lengths are tried.
    for (size_t len : {prefixUtf8.size(), prefixCp932.size()})
        if (entry.size() >= len + ext && GameNameMatches(entry.substr(0, len), prefixCp932, prefixUtf8)) return true;
    return false;
}

GameFolderIndex* DataIndex = nullptr; // built at start-up, read-only afterwards

std::string BareName(const std::string& path) { return fs::path(path).filename().string(); }

} // namespace

std::vector<std::string> PackFilesOf(const char* folder)
{
    std::vector<std::string> packs;
    std::string dir, prefix;
    if (!PackLocation(folder, dir, prefix)) return packs;
    std::string prefixUtf8 = Utf8FromCp932(prefix);
    std::vector<std::pair<std::string, std::string>> found; // folded name, path
    std::error_code ec;
    // A folder that cannot be opened gives no packs. The increment overwrites ec before the
    // condition reads it, so an error from is_regular_file skips that entry without ending the
    // walk.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!MatchesPackPattern(name, prefix, prefixUtf8) || !it->is_regular_file(ec)) continue;
        found.emplace_back(FoldUtf8(name), it->path().string());
    }
    // Directory order is unspecified and later packs override earlier ones, so this sort decides
    // which member wins. Names compare by character, not by number: bg10.dat comes before bg2.dat,
    // whose members therefore take precedence.
    std::sort(found.begin(), found.end());
    for (auto& f : found) packs.push_back(f.second);
    return packs;
}

bool PackExists(const char* folder) { return !PackFilesOf(folder).empty(); }

bool ParsePackIndex(const u8* head, size_t headSize, u64 fileSize, std::vector<PackIndexEntry>& out)
{
    out.clear();
    LeReader r(head, headSize);
    u32 n = r.U32();
    if (!r.Ok || u64(n) + 4 > fileSize || headSize < size_t(n) + 4) return false;
    // Leftover bytes are ignored, yet the data still begins at n + 4: n = 600 gives 2 entries, 64
    // unread bytes and data from 604.
    size_t count = n / kPackEntrySize;
    for (size_t i = 0; i < count; ++i) {
        const u8* e = head + 4 + i * kPackEntrySize;
        LeReader er(e + kNameField, 8);
        u32 offset = er.U32();
        u32 size = er.U32();
        u64 start = u64(offset) + n + 4;
        PackIndexEntry entry;
        entry.Name.assign(reinterpret_cast<const char*>(e), strnlen(reinterpret_cast<const char*>(e), kNameField));
        // Stored offsets count from the end of the index: with n = 536, an offset of 100 starts at
        // 640, and in a 1000-byte file its size may be at most 360.
        entry.InBounds = start <= 0xFFFFFFFFull && start + size <= fileSize;
        entry.Offset = entry.InBounds ? static_cast<u32>(start) : 0;
        entry.Size = entry.InBounds ? size : 0;
        out.push_back(std::move(entry));
    }
    return true;
}

bool ReadPackIndex(const std::string& packPath, std::vector<PackIndexEntry>& out)
{
    out.clear();
    std::error_code ec;
    u64 fileSize = fs::file_size(packPath, ec);
    if (ec) return false;
    std::vector<u8> head;
    if (!PlatReadFile(packPath, head, 4) || head.size() < 4) return false;
    u32 n = LeReader(head.data(), 4).U32();
    // Tested before the second read, so that a damaged length does not ask for up to 4 GB.
    if (u64(n) + 4 > fileSize) return false;
    if (!PlatReadFile(packPath, head, size_t(n) + 4)) return false;
    return ParsePackIndex(head.data(), head.size(), fileSize, out);
}

bool FindPackMember(const char* name, std::string& outPath, u32* outOffset, u32* outSize, bool fullPath)
{
    const char* slash = nullptr;
    for (const char* p = name; *p; ++p) {
        // The second byte of a CP932 character can be 0x5C, the code of the backslash, so the pair
        // is skipped whole; testing p[1] keeps a lead byte at the end from carrying p past the
        // NUL.
        if (IsCp932Lead(static_cast<u8>(*p)) && p[1]) {
            ++p;
            continue;
        }
        if (*p == '\\') {
            slash = p;
            break;
        }
    }
    if (!slash || static_cast<size_t>(slash - name) >= kNameField) return false;
    std::string folder(name, slash);
    std::string file(slash + 1);
    bool found = false;
    std::vector<PackIndexEntry> index;
    for (const std::string& pack : PackFilesOf(folder.c_str())) {
        if (!ReadPackIndex(pack, index)) continue;
        for (const PackIndexEntry& e : index) {
            if (e.Name != file) continue;
            // Gives up on this pack only; a hit from an earlier pack stays in the outputs.
            if (!e.InBounds) break;
            outPath = fullPath ? pack : BareName(pack);
            *outOffset = e.Offset;
            *outSize = e.Size;
            found = true;
            break;
        }
    }
    return found;
}

bool ListPackMembers(const char* folder, std::vector<PackMember>& out, const char* extension, bool fullPath)
{
    out.clear();
    std::unordered_map<std::string, size_t> where; // name: entry of out
    std::vector<PackIndexEntry> index;
    for (const std::string& pack : PackFilesOf(folder)) {
        if (!ReadPackIndex(pack, index)) continue;
        // Names enter this set before InBounds is tested, so an out-of-bounds first entry also
        // hides later duplicates in its pack, while a member from an earlier pack stays listed.
        std::unordered_set<std::string> inThisPack;
        for (const PackIndexEntry& e : index) {
            size_t dot = e.Name.find('.');
            if (dot == std::string::npos || e.Name.compare(dot + 1, std::string::npos, extension) != 0) continue;
            // Within one pack the first entry of a name is the member, as
            // FindPackMember takes it; a later pack replaces it.
            if (!inThisPack.insert(e.Name).second || !e.InBounds) continue;
            PackMember m;
            m.PackPath = fullPath ? pack : BareName(pack);
            m.Offset = e.Offset;
            m.Size = e.Size;
            // Stops at kNameField - 1 bytes so that the zeroed last byte ends the string even for
            // a name that fills the whole field.
            std::memcpy(m.Name, e.Name.data(), std::min(e.Name.size(), kNameField - 1));
            auto same = where.find(e.Name);
            if (same != where.end()) {
                out[same->second] = m;
                continue;
            }
            where.emplace(e.Name, out.size());
            out.push_back(m);
        }
    }
    return !out.empty();
}

namespace {

// folder\file, or the file alone for an empty folder name.
std::string DataName(const char* folder, const char* file)
{
    return folder[0] ? std::string(folder) + "\\" + file : std::string(file);
}

} // namespace

void ResolveDataPath(bool packFlag, const char* folder, const char* file, std::string& outPath, u32* outOffset,
                     u32* outSize)
{
    *outOffset = 0;
    *outSize = 0;
    std::string name = DataName(folder, file);
    // A member's offset is at least 272, past the length field and one entry, so an offset left at
    // 0 marks a loose path.
    if (packFlag && FindPackMember(name.c_str(), outPath, outOffset, outSize, false)) return;
    outPath = name;
}

void ResolveDataPathInBase(bool packFlag, const char* folder, const char* file, std::string& outPath,
                           u32* outOffset, u32* outSize)
{
    *outOffset = 0;
    *outSize = 0;
    std::string name = DataName(folder, file);
    if (packFlag && FindPackMember(name.c_str(), outPath, outOffset, outSize, true)) return;
    // A name that does not resolve through the index is tried again without it; the second result
    // goes unchecked, as the caller gets outPath either way.
    if (!ResolveGamePath(DataGameFolder, name, outPath, true, DataIndex))
        ResolveGamePath(DataGameFolder, name, outPath, false);
}

void SetDataGameFolder(const std::string& folder) { DataGameFolder = folder; }

void BuildDataFolderIndex()
{
    // Drops an earlier index, so a second call rebuilds it for the current DataGameFolder and
    // configuration; no other thread may be resolving paths meanwhile.
    FreeDataFolderIndex();
    DataIndex = NewGameFolderIndex();
    IndexGameFolder(*DataIndex, DataGameFolder, false);
    const char* folders[] = {SysConfig.ScenarioFolder, SysConfig.CgFolder, SysConfig.MskFolder, SysConfig.BgmFolder,
                             SysConfig.KoeFolder,      SysConfig.SeFolder, SysConfig.AniFolder};
    for (const char* f : folders) {
        std::string path;
        if (f[0] && ResolveGamePath(DataGameFolder, f, path) && PlatFolderExists(path)) IndexGameFolder(*DataIndex, path, true);
    }
}

void FreeDataFolderIndex()
{
    FreeGameFolderIndex(DataIndex);
    DataIndex = nullptr;
}
