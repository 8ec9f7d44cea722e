// Case-insensitive resolution of game names on disk.
#include "plat_path.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "plat_text.h"

namespace fs = std::filesystem;

// Cuts a CP932 game name into components at either slash, dropping empty and "." ones: `a\.\b//c`
// gives a, b, c. Absolute names, colons and ".." are refused, so the result can't climb above the
// folder it is joined to. On false, parts may still hold the components read so far.
bool SplitGameName(std::string_view name, std::vector<std::string>& parts)
{
    parts.clear();
    if (name.empty()) return false;
    std::string cur;
    bool first = true;
    auto flush = [&]() -> bool {
        if (first && cur.empty()) return false; // a leading separator: absolute
        if (first && cur.find(':') != std::string::npos) return false; // a drive
        first = false;
        if (cur == "..") return false;
        if (!cur.empty() && cur != ".") parts.push_back(cur);
        cur.clear();
        return true;
    };
    for (size_t i = 0; i < name.size(); ++i) {
        u8 b = static_cast<u8>(name[i]);
        // Both bytes of a double-byte character are copied together because the second may be
        // 0x5C, the backslash: 0x95 0x5C is one character and must not split the name.
        if (IsCp932Lead(b) && i + 1 < name.size()) {
            cur.push_back(name[i]);
            cur.push_back(name[++i]);
            continue;
        }
        if (b == '\\' || b == '/') {
            if (!flush()) return false;
            continue;
        }
        if (b == ':') return false;
        cur.push_back(name[i]);
    }
    if (!flush()) return false;
    // A name such as "." passes every check yet leaves no component, so it fails here.
    return !parts.empty();
}

// Compares the entry with the UTF-8 form and then with the raw CP932 bytes, so files whose names
// were stored on disk unconverted are found too. Unequal lengths are rejected before any folding.
bool GameNameMatches(std::string_view entry, std::string_view partCp932, std::string_view partUtf8)
{
    if (entry.size() == partUtf8.size() && FoldUtf8(entry) == FoldUtf8(partUtf8)) return true;
    return entry.size() == partCp932.size() && FoldCp932(entry) == FoldCp932(partCp932);
}

// Entries are keyed by their full ASCII fold: both ways GameNameMatches
// accepts a name imply equal full folds, so the key finds every candidate
// and GameNameMatches decides.
struct IndexedFolder {
    std::unordered_set<std::string> Names;
    // A multimap, since on a case-sensitive disk several entries can share one fold.
    std::unordered_multimap<std::string, std::string> ByFold;
};

struct GameFolderIndex {
    std::unordered_map<std::string, IndexedFolder> Folders;
    // Total over all folders and calls, so maxEntries bounds the whole index and not one folder.
    size_t Entries = 0;
};

GameFolderIndex* NewGameFolderIndex() { return new GameFolderIndex; }
void FreeGameFolderIndex(GameFolderIndex* index) { delete index; }

void IndexGameFolder(GameFolderIndex& index, const std::string& folder, bool recursive, size_t maxEntries)
{
    std::vector<std::string> pending{folder};
    while (!pending.empty()) {
        std::string dir = pending.back();
        pending.pop_back();
        // A folder already indexed is neither read again nor refreshed.
        if (index.Folders.count(dir)) continue;
        IndexedFolder f;
        std::error_code ec;
        bool whole = true;
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            if (index.Entries >= maxEntries) {
                whole = false;
                break;
            }
            std::string name = it->path().filename().string();
            f.Names.insert(name);
            f.ByFold.emplace(FoldUtf8(name), name);
            ++index.Entries;
            // Linked folders are not followed: they are looked up on disk.
            if (recursive && it->symlink_status(ec).type() == fs::file_type::directory)
                pending.push_back(JoinPath(dir, name));
        }
        // A folder that could not be listed whole is left to the disk.
        if (!whole || ec) return;
        // Stored only after a complete listing, because FindEntry takes a miss in an indexed
        // folder as final and doesn't ask the disk. Files created later are therefore not found
        // through the index.
        index.Folders.emplace(dir, std::move(f));
    }
}

namespace {

// The entry of folder that matches one component; an exact match wins,
// otherwise the first folded match in name order.
bool FindEntry(const std::string& folder, const std::string& partCp932, const std::string& partUtf8, std::string& found,
               const GameFolderIndex* index)
{
    bool any = false;
    auto consider = [&](const std::string& name) {
        // Directory order is unspecified, so the smallest name in byte order is kept: of "BGM" and
        // "bgm", a request for "Bgm" gets "BGM".
        if (GameNameMatches(name, partCp932, partUtf8) && (!any || name < found)) {
            found = name;
            any = true;
        }
    };
    const IndexedFolder* f = nullptr;
    if (index) {
        auto it = index->Folders.find(folder);
        if (it != index->Folders.end()) f = &it->second;
    }
    if (f) {
        if (f->Names.count(partUtf8)) {
            found = partUtf8;
            return true;
        }
        // For a plain ASCII name both keys are equal and candidates come twice, which changes
        // nothing.
        for (const std::string& key : {FoldUtf8(partUtf8), FoldUtf8(partCp932)}) {
            auto range = f->ByFold.equal_range(key);
            for (auto it = range.first; it != range.second; ++it) consider(it->second);
        }
        return any;
    }
    std::error_code ec;
    // symlink_status doesn't follow links, so a dangling link counts as an entry.
    if (fs::symlink_status(JoinPath(folder, partUtf8), ec).type() != fs::file_type::not_found && !ec) {
        found = partUtf8;
        return true;
    }
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        consider(it->path().filename().string());
    return any;
}

} // namespace

// Resolves one component at a time, each search starting in the real folder found before it. With
// "bgm" on disk under /g but no "a.ogg", `BGM\a.ogg` gives /g/bgm/a.ogg, or false if mustExist. On
// failure out is empty; base must not be the same string as out, which is cleared first.
bool ResolveGamePath(const std::string& base, std::string_view nameCp932, std::string& out, bool mustExist,
                     const GameFolderIndex* index)
{
    out.clear();
    if (nameCp932.size() >= kNameField) return false;
    std::vector<std::string> parts;
    if (!SplitGameName(nameCp932, parts)) return false;
    std::string path = base;
    bool searching = true;
    for (const std::string& part : parts) {
        std::string utf8 = Utf8FromCp932(part);
        std::string found;
        if (searching && FindEntry(path, part, utf8, found, index)) {
            path = JoinPath(path, found);
            continue;
        }
        if (mustExist) return false;
        // Nothing can exist below a missing component, so the rest is appended as spelled, in
        // UTF-8.
        searching = false;
        path = JoinPath(path, utf8);
    }
    out = path;
    return true;
}

// The index is keyed by paths built here, so a change in how they are spelled makes lookups miss.
std::string JoinPath(const std::string& a, const std::string& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    if (a.back() == '/') return a + b;
    return a + "/" + b;
}

std::string PlatDataHome()
{
    const char* x = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored, as the XDG rules ask.
    if (x && x[0] == '/') return x;
    const char* home = std::getenv("HOME");
    return JoinPath(home && home[0] ? home : "/tmp", ".local/share");
}

// Processes that get different folders here don't see each other's named mutexes.
std::string PlatRuntimeDir()
{
    const char* x = std::getenv("XDG_RUNTIME_DIR");
    if (x && x[0] == '/') return x;
    return "/tmp";
}
