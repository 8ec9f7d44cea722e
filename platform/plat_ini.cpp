// The profile-file reader and writer.
#include "plat_ini.h"

#include "plat_file.h"
#include "plat_text.h"

namespace {

// Keeps a profile file as a plain list of lines and answers each lookup by scanning that list
// again, so comments, blank lines and spacing survive a load and a save. IniParse splits the
// bytes, and the lookups walk the lines with a flag that tells whether the latest header matched.
// A line is tested as a header before it is tested as a key, so a header containing '=' is never
// taken for a key. The helpers return views into the lines, so results are copied out before the
// document changes.
std::string_view Trim(std::string_view s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
    return s.substr(a, b - a);
}

// Names of different length are settled before either one is folded.
bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && FoldCp932(a) == FoldCp932(b);
}

// A line is a section header, a key line or neither.
bool SectionOf(std::string_view line, std::string_view& name)
{
    std::string_view t = Trim(line);
    if (t.empty() || t[0] != '[') return false;
    size_t close = t.find(']');
    // In "[abc]" the bracket closes at 4, so close - 1 takes the 3 characters after the opening
    // one. Without a ']' the rest of the line is the name, and text after a ']' is ignored.
    name = Trim(t.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    return true;
}

bool KeyOf(std::string_view line, std::string_view& key, std::string_view& value)
{
    // Only the first '=' splits, so "a=b=c" has the key a and the value b=c.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return false;
    key = Trim(line.substr(0, eq));
    value = Trim(line.substr(eq + 1));
    // The blanks were trimmed before this, so blanks inside the quotes survive. The size test
    // keeps a value that is a single quote character from being its own closing quote.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return !key.empty();
}

} // namespace

bool IniLoad(const std::string& path, IniDoc& doc)
{
    doc.Lines.clear();
    std::vector<u8> bytes;
    if (!PlatReadFile(path, bytes)) return false;
    IniParse(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), doc);
    return true;
}

void IniParse(std::string_view bytes, IniDoc& doc)
{
    doc.Lines.clear();
    std::string cur;
    for (char b : bytes) {
        if (b == '\n') {
            if (!cur.empty() && cur.back() == '\r') cur.pop_back();
            doc.Lines.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(b);
        }
    }
    // Keeps a last line that has no break; text ending in '\n' adds no empty line here.
    if (!cur.empty()) doc.Lines.push_back(cur);
}

bool IniSave(const std::string& path, const IniDoc& doc)
{
    // Each line gets CR LF, so a file read with bare LF breaks is saved with CR LF, and its last
    // line gains a break.
    std::string text;
    for (const std::string& line : doc.Lines) {
        text += line;
        text += "\r\n";
    }
    return PlatWriteFileSafe(path, text.data(), text.size());
}

bool IniFind(const IniDoc& doc, std::string_view section, std::string_view key, std::string& value)
{
    bool inSection = false;
    for (const std::string& line : doc.Lines) {
        std::string_view name, k, v;
        if (SectionOf(line, name)) {
            // A later header of the same name turns the flag on again, so the search goes on
            // through repeated sections. Keys above the first header never match.
            inSection = SameName(name, section);
            continue;
        }
        if (inSection && KeyOf(line, k, v) && SameName(k, key)) {
            value.assign(v);
            return true;
        }
    }
    return false;
}

std::string IniString(const IniDoc& doc, std::string_view section, std::string_view key, std::string_view def,
                      size_t maxLen)
{
    std::string v;
    // A key that is present but empty stays empty here; IniInt would give the default.
    if (!IniFind(doc, section, key, v)) v.assign(def);
    if (v.size() > maxLen) {
        size_t cut = 0;
        // Walks from the start because a trail byte can look like a lead byte. With maxLen 2, one
        // ASCII byte and then a double-byte character: the second step would reach 3, so the cut
        // stays at 1.
        for (size_t i = 0; i < maxLen;) {
            size_t w = (IsCp932Lead(static_cast<u8>(v[i])) && i + 1 < v.size()) ? 2 : 1;
            if (i + w > maxLen) break;
            i += w;
            cut = i;
        }
        v.resize(cut);
    }
    return v;
}

i32 IniParseInt(std::string_view t)
{
    size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
    bool neg = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
    // Unsigned, so that too many digits wrap instead of overflowing a signed number: 4294967295
    // comes out as -1.
    u32 v = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) v = v * 10u + static_cast<u32>(t[i] - '0');
    return static_cast<i32>(neg ? 0u - v : v);
}

i32 IniInt(const IniDoc& doc, std::string_view section, std::string_view key, i32 def)
{
    std::string v;
    if (!IniFind(doc, section, key, v) || v.empty()) return def;
    return IniParseInt(v);
}

std::vector<std::pair<std::string, std::string>> IniKeys(const IniDoc& doc, std::string_view section)
{
    std::vector<std::pair<std::string, std::string>> keys;
    bool inSection = false;
    for (const std::string& line : doc.Lines) {
        std::string_view name, k, v;
        if (SectionOf(line, name)) {
            inSection = SameName(name, section);
            continue;
        }
        if (inSection && KeyOf(line, k, v)) keys.emplace_back(std::string(k), std::string(v));
    }
    return keys;
}

void IniSet(IniDoc& doc, std::string_view section, std::string_view key, std::string_view value)
{
    bool inSection = false;
    // The new key goes after the section's last line that is not blank, so the blank lines before
    // the next header stay there. Header at 0, key at 1, blank at 2, next header at 3: the entry
    // goes in at 2.
    size_t insertAt = doc.Lines.size();
    bool sectionSeen = false;
    for (size_t i = 0; i < doc.Lines.size(); ++i) {
        std::string_view name, k, v;
        const std::string& line = doc.Lines[i];
        if (SectionOf(line, name)) {
            if (inSection) break; // end of the first matching section
            inSection = SameName(name, section);
            if (inSection) {
                sectionSeen = true;
                insertAt = i + 1;
            }
            continue;
        }
        if (!inSection) continue;
        if (KeyOf(line, k, v) && SameName(k, key)) {
            // Keeps the file's spelling of the key but drops its spacing and quotes. k points into
            // this line, so the new text is built in full before it is assigned.
            doc.Lines[i] = std::string(k) + "=" + std::string(value);
            return;
        }
        if (!Trim(line).empty()) insertAt = i + 1;
    }
    std::string entry = std::string(key) + "=" + std::string(value);
    if (sectionSeen) {
        doc.Lines.insert(doc.Lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        return;
    }
    doc.Lines.push_back("[" + std::string(section) + "]");
    doc.Lines.push_back(entry);
}

void IniDeleteSection(IniDoc& doc, std::string_view section)
{
    std::vector<std::string> kept;
    kept.reserve(doc.Lines.size());
    bool inSection = false;
    for (std::string& line : doc.Lines) {
        std::string_view name;
        // The header sets the flag before the test below, so it goes with its keys, while lines
        // above the first header are kept.
        if (SectionOf(line, name)) inSection = SameName(name, section);
        if (!inSection) kept.push_back(std::move(line));
    }
    doc.Lines = std::move(kept);
}
