/*
 * Turns the options payload into GameOptions and a few runner globals, and owns the copies of the
 * game's constants. The top bit of the first word picks one of two layouts: packed flag bits, or
 * one word per flag. Both loaders share ReadOptions and differ in how they report a newer layout
 * of another version: Option_Load returns false, OPTN_Load true. Values that a payload does not
 * carry keep what the record held before, so defaults belong ahead of a load.
 */
#include "GameData/GameOptions.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "Options/Options_Runner.h"

GameOptionsRecord GameOptions;

namespace {
// Flag bits of the newer layout with the 4-byte field of the older one.
struct FlagField {
    int bit;
    uint32_t olderOffset;
    bool GameOptionsRecord::*option;
};

const FlagField kFlags[] = {
    {0, 0, &GameOptionsRecord::fullScreen},
    {2, 8, &GameOptionsRecord::newAudioEngine},
    {4, 16, &GameOptionsRecord::showCursor},
    {7, 36, &GameOptionsRecord::displayModeChange},
    {9, 60, &GameOptionsRecord::altEnterFullScreen},
    {15, 88, &GameOptionsRecord::pauseWhenInactive},
    {21, 128, &GameOptionsRecord::allErrorsFatal},
    {22, 132, &GameOptionsRecord::unsetVariablesAreErrors},
};

// Start of the constant list in each layout, which is also the shortest payload accepted. The
// count sits in the 4 bytes before it.
constexpr uint32_t kNewerConstantsAt = 64;
constexpr uint32_t kOlderConstantsAt = 144;

// Reads the number at the start of the text and clamps it to 32 bits: "12abc" gives 12,
// "9999999999" gives 2147483647, and text without digits gives 0.
int32_t LeadingDecimal(const char* text)
{
    const long long v = std::strtoll(text, nullptr, 10);
    return static_cast<int32_t>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
}

// Null becomes an empty string, so each stored name and value is an allocation that Option_Free
// can release.
char* CopyText(const char* text)
{
    if (!text) text = "";
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(QS_ALLOC(n, false));
    std::memcpy(copy, text, n);
    return copy;
}

bool IsRunnerConstant(const char* name)
{
    return name && (std::strcmp(name, "@@SleepMargin") == 0 || std::strcmp(name, "@@DrawColour") == 0);
}

// Two passes: the first checks and counts, so the arrays get their exact size and a bad string is
// reported while the previous constants are still in place.
bool ReadConstants(const uint8_t* payload, uint32_t length, uint32_t countAt)
{
    const uint32_t count = GameData_U32(payload + countAt);
    const uint32_t listAt = countAt + 4;
    // An entry is two words, name and value. Dividing the remaining length avoids the overflow
    // that 8 * count could have; a list at 64 in a payload of 84 bytes holds at most 20 / 8 = 2
    // entries. ReadOptions has already checked that length reaches listAt.
    if (count > (length - listAt) / 8)
        return GameData_Fail("OPTN", "constant count %u does not fit in the payload of %u bytes", count, length);
    // First pass: check every string and take the runner's own constants.
    uint32_t gameConstants = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        if (!GameData_String("OPTN", GameData_U32(payload + listAt + 8 * i), &name)) return false;
        if (!GameData_String("OPTN", GameData_U32(payload + listAt + 8 * i + 4), &value)) return false;
        if (!IsRunnerConstant(name)) {
            ++gameConstants;
            continue;
        }
        if (!value) value = "";
        if (std::strcmp(name, "@@SleepMargin") == 0) {
            SleepMargin = LeadingDecimal(value);
        } else {
            // Base 0 lets the text choose its notation: "0xFF" and "255" both give 255, while a
            // leading 0 means octal.
            GameOptions.drawColour = static_cast<uint32_t>(std::strtoull(value, nullptr, 0));
            GameOptions.drawColourSet = true;
        }
    }
    // Also zeroes constantCount, which the second pass uses as its write index.
    Option_Free();
    if (gameConstants == 0) return true;
    GameOptions.constantNames = static_cast<char**>(QS_ALLOC(sizeof(char*) * gameConstants, true));
    GameOptions.constantValues = static_cast<char**>(QS_ALLOC(sizeof(char*) * gameConstants, true));
    for (uint32_t i = 0; i < count; ++i) {
        const char* name = nullptr;
        const char* value = nullptr;
        GameData_String("OPTN", GameData_U32(payload + listAt + 8 * i), &name);
        GameData_String("OPTN", GameData_U32(payload + listAt + 8 * i + 4), &value);
        // The same test as in the first pass, so n stays below gameConstants.
        if (IsRunnerConstant(name)) continue;
        const uint32_t n = GameOptions.constantCount++;
        GameOptions.constantNames[n] = CopyText(name);
        GameOptions.constantValues[n] = CopyText(value);
        if (name && value && std::strcmp(name, "VersionMajor") == 0) GameOptions.versionMajor = LeadingDecimal(value);
        if (name && value && std::strcmp(name, "VersionMinor") == 0) GameOptions.versionMinor = LeadingDecimal(value);
    }
    return true;
}
}  // namespace

// Leaves the other options alone. Clearing the pointers and the count makes a repeated call do
// nothing.
void Option_Free()
{
    for (uint32_t i = 0; i < GameOptions.constantCount; ++i) {
        QS_FREE(GameOptions.constantNames[i]);
        QS_FREE(GameOptions.constantValues[i]);
    }
    if (GameOptions.constantNames) QS_FREE(GameOptions.constantNames);
    if (GameOptions.constantValues) QS_FREE(GameOptions.constantValues);
    GameOptions.constantNames = nullptr;
    GameOptions.constantValues = nullptr;
    GameOptions.constantCount = 0;
}

void Option_SetDefaults()
{
    Option_Free();
    GameOptions = GameOptionsRecord{};
    // A game whose options give no draw colour starts drawing in white.
    GameOptions.drawColour = 0xFFFFFFFFu;
    GameOptions.showCursor = true;
    GameOptions.windowColour = 0xFFFFFF;
    GameOptions.altEnterFullScreen = true;
    // These two live outside the record, so clearing it does not reset them.
    AllErrorsFatal = false;
    ShowErrorDialogs = true;
}

namespace {
enum class OptionsResult { Loaded, OtherVersion, Malformed };

OptionsResult ReadOptions(const uint8_t* payload, uint32_t length)
{
    if (length < 4) {
        GameData_Fail("OPTN", "payload of %u bytes has no layout marker", length);
        return OptionsResult::Malformed;
    }
    // In the older layout this word is the full-screen flag; a set top bit makes it negative and
    // marks the newer layout.
    const bool newer = static_cast<int32_t>(GameData_U32(payload)) < 0;
    const uint32_t need = newer ? kNewerConstantsAt : kOlderConstantsAt;
    // Tested before the length, so another version is not measured against this layout's minimum,
    // and before anything is written to GameOptions.
    if (newer && length >= 8 && GameData_U32(payload + 4) != 2) return OptionsResult::OtherVersion;
    if (length < need) {
        GameData_Fail("OPTN", "payload of %u bytes is too short for its layout (needs %u)", length, need);
        return OptionsResult::Malformed;
    }
    if (newer) {
        const uint64_t flags = GameData_U64(payload + 8);
        // Flags of 0x14 have bits 2 and 4 set: newAudioEngine and showCursor become true and the
        // other fields in the table false.
        for (const FlagField& f : kFlags) GameOptions.*f.option = ((flags >> f.bit) & 1u) != 0;
        // The two collision options are read from the newer layout alone; the older branch leaves
        // them unchanged.
        GameOptions.collisionMode = ((flags >> 26) & 1u) != 0;
        GameOptions.collisionCompatibility = ((flags >> 27) & 1u) != 0;
        GameOptions.windowColour = GameData_U32(payload + 20);
        GameOptions.colourDepthCode = GameData_U32(payload + 24);
        GameOptions.resolutionCode = GameData_U32(payload + 28);
        GameOptions.frequencyCode = GameData_U32(payload + 32);
    } else {
        for (const FlagField& f : kFlags) GameOptions.*f.option = GameData_U32(payload + f.olderOffset) != 0;
        GameOptions.windowColour = GameData_U32(payload + 32);
        GameOptions.colourDepthCode = GameData_U32(payload + 40);
        GameOptions.resolutionCode = GameData_U32(payload + 44);
        GameOptions.frequencyCode = GameData_U32(payload + 48);
    }
    if (InAWindow) GameOptions.fullScreen = false;
    // The error report sits below the game data and reads its own copy.
    AllErrorsFatal = GameOptions.allErrorsFatal;
    // The count word is at 60 in the newer layout and at 140 in the older one.
    const bool ok = ReadConstants(payload, length, need - 4);
    return ok ? OptionsResult::Loaded : OptionsResult::Malformed;
}
}  // namespace

bool Option_Load(const uint8_t* payload, uint32_t length)
{
    return ReadOptions(payload, length) == OptionsResult::Loaded;
}

bool OPTN_Load(const uint8_t* payload, uint32_t length, const uint8_t*)
{
    return ReadOptions(payload, length) != OptionsResult::Malformed;
}
