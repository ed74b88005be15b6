/*
 * Turns lines of assembly text into code entries and gathers the uses of names across them. Each
 * line's "@name" gives way to 0 while its entry index and byte offset are recorded; the joined
 * text is then assembled whole, so branches can find labels on other lines.
 */
#include "gamedata/NamedCode.h"

#include "gamedata/Assembler.h"

namespace gamedata {
namespace {
template <typename T>
T& Named(std::vector<T>& list, const std::string& name)
{
    for (T& item : list)
        if (item.name == name) return item;
    list.push_back(T{});
    list.back().name = name;
    return list.back();
}
}  // namespace

uint32_t NamedCode::Add(const std::string& name, const std::vector<std::string>& lines, uint16_t locals)
{
    const auto index = static_cast<uint32_t>(entries.size());
    std::string text;
    uint32_t offset = 0;
    for (std::string line : lines) {
        if (const size_t at = line.find('@'); at != std::string::npos) {
            // "call.i @sqrt 1" gives used = "sqrt" and becomes "call.i 0 1".
            const size_t end = line.find_first_not_of("abcdefghijklmnopqrstuvwxyz_0123456789", at + 1);
            const std::string used = line.substr(at + 1, (end == std::string::npos ? line.size() : end) - at - 1);
            // The offset still points at this instruction's start; its size is added further down.
            if (line.compare(0, 4, "call") == 0) Named(functions, used).uses.push_back({index, offset});
            else Named(variables, used).uses.push_back({index, offset});
            line.replace(at, used.size() + 1, "0");
        }
        text += line + "\n";
        // Labels take no room and branches one word; the rest are measured alone.
        if (line.back() == ':') continue;
        if (line[0] == 'b') offset += 4;
        else offset += static_cast<uint32_t>(Assemble(line).words.size() * 4);
    }
    const Assembled assembled = Assemble(text);
    // Later errors are dropped, but the entry is still appended, keeping returned indices in step
    // with entries.
    if (!assembled.error.empty() && error.empty()) error = name + ": " + assembled.error;
    CodeEntry entry;
    entry.name = name;
    entry.bytecode = assembled.words;
    entry.locals = locals;
    entries.push_back(entry);
    return index;
}

}  // namespace gamedata
