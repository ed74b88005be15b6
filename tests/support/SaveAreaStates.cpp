/*
 * Turns a directory tree into a sorted map from relative path to contents and compares such maps.
 * SaveArea_Read builds the map, leaving out what SaveArea_Hidden picks; SaveArea_Matches then
 * checks it against an expected state, and SaveArea_Describe prints either one.
 */
#include "support/SaveAreaStates.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <system_error>

const std::string kSaveAreaFolder = "<folder>";
const std::string kSaveAreaHolding = "<holding>";

// ".a.txt.123-4f.qssave" is hidden, but ".rename.qssave" is not, as it lacks the number and the
// hexadecimal part.
bool SaveArea_Hidden(const std::string& name)
{
    // A temporary's name: ".<name>.<process id>-<random part>.qssave".
    static const std::regex kTemporary(R"(\..*\.[0-9]+-[0-9a-f]+\.qssave)");
    return std::regex_match(name, kTemporary) || name.rfind("zz.", 0) == 0;
}

SaveAreaState SaveArea_Read(const std::string& area)
{
    namespace fs = std::filesystem;
    SaveAreaState state;
    std::error_code ignored;
    // An error ends the walk without throwing, so a missing area reads as an empty state.
    for (auto it = fs::recursive_directory_iterator(area, ignored); it != fs::recursive_directory_iterator();
         it.increment(ignored)) {
        const std::string name = it->path().filename();
        if (SaveArea_Hidden(name)) {
            // A folder destroyed and not yet emptied is out of the game's reach.
            it.disable_recursion_pending();
            continue;
        }
        const std::string path = fs::relative(it->path(), area);
        if (it->is_directory()) {
            state[path] = kSaveAreaFolder;
        } else {
            std::ifstream f(it->path(), std::ios::binary);
            state[path] = std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
    }
    return state;
}

bool SaveArea_Matches(const SaveAreaState& found, const SaveAreaState& expected)
{
    // With equal sizes, finding every expected name also rules out extra ones.
    if (found.size() != expected.size()) return false;
    for (const auto& [name, bytes] : expected) {
        const auto at = found.find(name);
        if (at == found.end()) return false;
        // An expected "<holding>i3" accepts a file with "i3" anywhere in it; other entries must
        // match byte for byte.
        const bool holding = bytes.rfind(kSaveAreaHolding, 0) == 0;
        if (holding ? at->second.find(bytes.substr(kSaveAreaHolding.size())) == std::string::npos
                    : at->second != bytes)
            return false;
    }
    return true;
}

std::string SaveArea_Describe(const SaveAreaState& state)
{
    std::string text;
    for (const auto& [name, bytes] : state)
        text += name + "=" + (bytes.size() > 40 ? "<" + std::to_string(bytes.size()) + " bytes>" : bytes) + " ";
    return text;
}
