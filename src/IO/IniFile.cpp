/*
 * Parses ini text into linked lists of sections and entries, answers lookups from them and turns
 * them back into text. Both ways of loading put the text in m_text and run Parse, which moves the
 * shared position m_pos through ReadSection and ReadEntry; the text is released afterwards. The
 * name index lives just as long as the parse, and later lookups walk the lists. Strings handed out
 * by lookups belong to the entries and end with a change, a delete or a reload. Edits touch the
 * lists and set m_dirty; the save file changes in WriteBack.
 */
#include "IO/IniFile.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "IO/LoadSave.h"

// The sections and keys parsed so far, found by name in constant time, so
// that a text of many entries parses in time proportional to its length.
struct IniParseIndex {
    // The map keys here are views of text owned by the records, so a name or key must not be freed
    // while the index is in use. Values may be replaced.
    struct Section {
        IniSection* record;
        std::unordered_map<std::string_view, IniEntry*> entries;
    };
    std::unordered_map<std::string_view, Section> sections;
    Section* current = nullptr;
};

namespace {
char* CopyRange(const char* start, int length)
{
    // The extra byte is for the terminator, so a length of 0 still gives a valid empty string.
    char* copy = static_cast<char*>(QS_ALLOC(static_cast<size_t>(length) + 1, false));
    std::memcpy(copy, start, static_cast<size_t>(length));
    copy[length] = '\0';
    return copy;
}

// The caller must have unlinked the entry or saved its next pointer, as the record itself goes
// too.
void FreeEntry(IniEntry* e)
{
    QS_FREE(e->key);
    QS_FREE(e->value);
    QS_FREE(e);
}

void FreeSection(IniSection* s)
{
    while (s->entries) {
        IniEntry* e = s->entries;
        s->entries = e->next;
        FreeEntry(e);
    }
    QS_FREE(s->name);
    QS_FREE(s);
}

char* CopyText(const char* text)
{
    return CopyRange(text, static_cast<int>(std::strlen(text)));
}

// Comment marks count as blanks, so trimming a key's end removes them as well. UnwritableKey
// relies on the same test to match what the reader would strip.
bool IsBlankOrComment(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ';';
}

// Why a text cannot hold this section name or key (it would read back as
// another), or null when it can.
const char* UnwritableName(const char* name)
{
    // The reader stops at the first "]", so a section "a]b" would come back as "a".
    return std::strchr(name, ']') ? "a section's name cannot hold \"]\"" : nullptr;
}

const char* UnwritableKey(const char* key)
{
    const size_t length = std::strlen(key);
    // The reader splits at the first "=": key "a=b" with value "c" would come back as key "a".
    if (std::strchr(key, '=')) return "a key cannot hold \"=\"";
    // On reading, "#x" would be skipped as a comment, "[x" taken for a section header, and " x"
    // would lose its blank. An empty key passes these tests and reads back as empty.
    if (length > 0 && (IsBlankOrComment(key[0]) || key[0] == '['))
        return "a key cannot begin with a blank, \"[\", \"#\" or \";\"";
    if (length > 0 && IsBlankOrComment(key[length - 1])) return "a key cannot end with a blank, \"#\" or \";\"";
    return nullptr;
}
}  // namespace

IniFile::IniFile(const char* name)
{
    if (!name) return;
    m_name = CopyText(name);
    uint32_t size = 0;
    uint8_t* data = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                                  : LoadSave_ReadBundleFile(name, &size);
    if (!data) return;
    // The file's buffer is taken over without a copy and has no terminator, so the parser must
    // test m_pos against m_size before it looks at a character.
    m_text = reinterpret_cast<char*>(data);
    // Positions are ints, so a larger file is left unparsed and the ini stays empty.
    if (size <= static_cast<uint32_t>(INT_MAX - 1)) {
        m_size = static_cast<int>(size);
        Parse();
    }
    FreeText();
}

IniFile::~IniFile()
{
    // Nothing is written back here: changes since the last successful WriteBack are lost with the
    // object.
    Clear();
    if (m_name) QS_FREE(m_name);
}

void IniFile::FreeText()
{
    if (m_text) QS_FREE(m_text);  // the text is only needed while parsing
    // Clear calls this again later, and the null keeps the text from being freed twice.
    m_text = nullptr;
}

// The name and the dirty flag are kept, so an ini filled again by LoadFromString still belongs to
// the same save file.
void IniFile::Clear()
{
    while (m_sections) {
        IniSection* s = m_sections;
        m_sections = s->next;
        FreeSection(s);
    }
    FreeText();
    m_size = 0;
    m_pos = 0;
}

void IniFile::LoadFromString(const char* text)
{
    Clear();
    if (!text) return;
    const size_t length = std::strlen(text);
    if (length > static_cast<size_t>(INT_MAX - 1)) return;
    m_size = static_cast<int>(length);
    m_text = CopyRange(text, m_size);
    Parse();
    FreeText();
}

void IniFile::SkipBlanksAndComments()
{
    // A comment is passed up to its line break, which the next round then takes as a blank, so
    // runs of comment lines go in one call.
    while (m_pos < m_size && IsBlankOrComment(m_text[m_pos])) {
        if (m_text[m_pos] == '#' || m_text[m_pos] == ';') {
            while (m_pos < m_size && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
        } else {
            ++m_pos;
        }
    }
}

// A section header: the name runs to the first "]", and the rest of its
// line is passed over. A name met again continues that section.
bool IniFile::ReadSection(IniParseIndex& index)
{
    SkipBlanksAndComments();
    while (m_pos < m_size && m_text[m_pos] != '[') ++m_pos;
    if (m_pos >= m_size) return false;
    const int start = ++m_pos;
    while (m_pos < m_size && m_text[m_pos] != ']') ++m_pos;
    // A header without "]" before the end of the text adds no section and ends the parse.
    if (m_pos >= m_size) return false;
    const std::string_view name(m_text + start, static_cast<size_t>(m_pos - start));
    while (m_pos < m_size && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
    auto found = index.sections.find(name);
    if (found == index.sections.end()) {
        IniSection* s = static_cast<IniSection*>(QS_ALLOC(sizeof(IniSection), true));
        s->name = CopyRange(name.data(), static_cast<int>(name.size()));
        s->next = m_sections;
        m_sections = s;
        found = index.sections.emplace(std::string_view(s->name, name.size()), IniParseIndex::Section{s, {}}).first;
    }
    // The map does not move its elements when it grows, so this pointer stays good while further
    // sections are added.
    index.current = &found->second;
    return true;
}

// True means parsing can go on, also when the entry was dropped; false means a section header or
// the end of the text was reached.
bool IniFile::ReadEntry(IniParseIndex& index)
{
    SkipBlanksAndComments();
    if (m_pos >= m_size || m_text[m_pos] == '[') return false;
    const int keyStart = m_pos;
    while (m_pos < m_size && m_text[m_pos] != '=') ++m_pos;
    if (m_pos >= m_size) {
        m_pos = m_size;  // no "=" before the end: parsing ends
        return false;
    }
    int keyEnd = m_pos;
    while (keyEnd > keyStart && IsBlankOrComment(m_text[keyEnd - 1])) --keyEnd;
    ++m_pos;
    const int beforeValue = m_pos;
    SkipBlanksAndComments();
    // A value on another line means the key had none: the entry is dropped.
    bool crossedLine = false;
    // With "a=" on one line and "b=2" on the next, the skip ends at "b". The entry for "a" is
    // dropped and m_pos already stands where the next call starts.
    for (int i = beforeValue; i < m_pos; ++i) crossedLine |= (m_text[i] == '\r' || m_text[i] == '\n');
    if (crossedLine || m_pos >= m_size) return true;
    int valueStart = m_pos;
    int valueEnd;
    const char c = m_text[m_pos];
    // Quotes let a value hold "#" and ";": from "a;b" in quotes the value is a;b. It ends at the
    // same quote mark or at the line's end, and the rest of the line is ignored.
    if (c == '"' || c == '\'') {
        valueStart = ++m_pos;
        while (m_pos < m_size && m_text[m_pos] != c && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
        valueEnd = m_pos;
        while (m_pos < m_size && m_text[m_pos] != '\r' && m_text[m_pos] != '\n') ++m_pos;
    } else {
        // Without quotes a comment mark ends the value: "5 ; fast" stops before ";" and the trim
        // below leaves "5".
        while (m_pos < m_size && m_text[m_pos] != '#' && m_text[m_pos] != ';' && m_text[m_pos] != '\r' &&
               m_text[m_pos] != '\n')
            ++m_pos;
        valueEnd = m_pos;
    }
    while (valueEnd > valueStart && (m_text[valueEnd - 1] == ' ' || m_text[valueEnd - 1] == '\t')) --valueEnd;
    char* value = CopyRange(m_text + valueStart, valueEnd - valueStart);
    // A key given again in its section takes the later value.
    const std::string_view key(m_text + keyStart, static_cast<size_t>(keyEnd - keyStart));
    const auto found = index.current->entries.find(key);
    if (found != index.current->entries.end()) {
        // The entry keeps its place in the list and its key, so the index stays valid; just the
        // value changes hands.
        QS_FREE(found->second->value);
        found->second->value = value;
        return true;
    }
    IniEntry* e = static_cast<IniEntry*>(QS_ALLOC(sizeof(IniEntry), true));
    e->key = CopyRange(key.data(), static_cast<int>(key.size()));
    e->value = value;
    e->next = index.current->record->entries;
    index.current->record->entries = e;
    index.current->entries.emplace(std::string_view(e->key, key.size()), e);
    return true;
}

void IniFile::Parse()
{
    IniParseIndex index;
    // The size test comes first so that the comparison does not read past a text shorter than
    // three bytes.
    m_pos = (m_size > 2 && std::memcmp(m_text, "\xEF\xBB\xBF", 3) == 0) ? 3 : 0;
    // Text before the first header is passed over, and index.current is set before ReadEntry uses
    // it.
    if (!ReadSection(index)) return;
    while (m_pos < m_size) {
        if (ReadEntry(index)) continue;
        if (m_pos >= m_size || m_text[m_pos] != '[' || !ReadSection(index)) return;
    }
}

IniSection* IniFile::FindSection(const char* section) const
{
    if (!section) return nullptr;
    for (IniSection* s = m_sections; s; s = s->next)
        if (std::strcmp(s->name, section) == 0) return s;
    return nullptr;
}

IniEntry* IniFile::GetKey(const char* section, const char* key) const
{
    IniSection* s = FindSection(section);
    if (!s || !key) return nullptr;
    for (IniEntry* e = s->entries; e; e = e->next)
        if (std::strcmp(e->key, key) == 0) return e;
    return nullptr;
}

const char* IniFile::ReadString(const char* section, const char* key, const char* defaultValue) const
{
    IniEntry* e = GetKey(section, key);
    // The default stands for a missing key alone; a key with an empty value gives the empty text.
    return e ? e->value : defaultValue;
}

int IniFile::ReadInt(const char* section, const char* key, int defaultValue) const
{
    IniEntry* e = GetKey(section, key);
    if (!e) return defaultValue;
    // A value with no leading number gives 0, not the default, and "12px" gives 12.
    const long long v = std::strtoll(e->value, nullptr, 10);
    // Values outside the int range are clamped: "3000000000" reads as 2147483647.
    return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

bool IniFile::WriteString(const char* section, const char* key, const char* value)
{
    // Set before the command is looked at, so a flush of a named ini writes even when no value has
    // changed.
    m_dirty = true;
    if (section && std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (key && value && std::strcmp(key, "INI_FILE_FLUSH") == 0 && std::strcmp(value, "NOW") == 0)
            QS_FREE(WriteBack());
        // The command gives false even when the flush was carried out.
        return false;
    }
    if (!section || !key) return false;
    IniEntry* e = GetKey(section, key);
    if (!e) {
        IniSection* s = FindSection(section);
        if (!s) {
            s = static_cast<IniSection*>(QS_ALLOC(sizeof(IniSection), true));
            s->name = CopyText(section);
            s->next = m_sections;
            m_sections = s;
        }
        e = static_cast<IniEntry*>(QS_ALLOC(sizeof(IniEntry), true));
        e->key = CopyText(key);
        e->next = s->entries;
        s->entries = e;
    }
    // A new entry comes from zeroed memory, so its value is null and there is nothing to free.
    if (e->value) QS_FREE(e->value);
    e->value = CopyText(value ? value : "");
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    IniSection* s = FindSection(section);
    if (!s || !key) return false;
    // link is the address of the pointer that leads to the entry, so removing the first one needs
    // no special case.
    for (IniEntry** link = &s->entries; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->key, key) != 0) continue;
        IniEntry* e = *link;
        *link = e->next;
        FreeEntry(e);
        m_dirty = true;
        return true;
    }
    return false;
}

bool IniFile::DeleteSection(const char* section)
{
    if (!section) return false;
    for (IniSection** link = &m_sections; *link; link = &(*link)->next) {
        if (std::strcmp((*link)->name, section) != 0) continue;
        IniSection* s = *link;
        *link = s->next;
        // The section's entries are freed with it, after it has left the list.
        FreeSection(s);
        m_dirty = true;
        return true;
    }
    return false;
}

char* IniFile::WriteBack(int* size)
{
    std::string text;
    // Entries and sections go out newest first: a text with a before b is held as b, a and written
    // in that order, and reading it again turns it round once more.
    for (const IniSection* s = m_sections; s; s = s->next) {
        // The section's entries are left out with it, but it stays in memory and can still be
        // read.
        if (const char* why = UnwritableName(s->name)) {
            LogConsole->Output("INI: section \"%s\" is not written: %s\n", s->name, why);
            continue;
        }
        text.append("[").append(s->name).append("]\r\n");
        for (const IniEntry* e = s->entries; e; e = e->next) {
            if (const char* why = UnwritableKey(e->key)) {
                LogConsole->Output("INI: key \"%s\" of section \"%s\" is not written: %s\n", e->key, s->name, why);
                continue;
            }
            // A value ends at its line. One holding a double quote is
            // written in single quotes when it can be, so that it reads
            // back whole.
            const std::string_view value(e->value, std::strcspn(e->value, "\r\n"));
            const bool doubleQuote = value.find('"') != std::string_view::npos;
            // The value say "hi" is put in single quotes, while it's stays in double quotes.
            const char quote = doubleQuote && value.find('\'') == std::string_view::npos ? '\'' : '"';
            text.append(e->key).append("=").append(1, quote).append(value).append(1, quote).append("\r\n");
        }
    }
    // An ini whose save failed (logged) stays changed: the next write back tries again.
    if (m_dirty && m_name && LoadSave_WriteSaveFile(m_name, text.data(), text.size())) m_dirty = false;
    // The reported length is capped at INT_MAX; the block itself holds the whole text.
    if (size) *size = static_cast<int>(std::min<size_t>(text.size(), INT_MAX));
    char* copy = static_cast<char*>(QS_ALLOC(text.size() + 1, false));
    // The count includes the terminator that c_str supplies, so the caller can use the block as a
    // C string.
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}
