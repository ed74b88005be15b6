/*
 * Holds the globals that describe the loaded game's header and puts them back to the values of a
 * runner without a game. String lookups go through GameTables into the data image, so they need
 * that image to be set.
 */
#include "GameData/GameHeader.h"

#include <cstring>

#include "Base/MemoryManager.h"
#include "GameData/GameData.h"
#include "Options/Options_Strings.h"

int FormatVersion = 0;
bool NewCodeFormat = false;
bool LayerMode = false;
bool ObjectMode = false;
GameGeneralInfo GameGeneral;
GameDataTables GameTables;

namespace {
constexpr uint32_t kDefaultWidth = 800;
constexpr uint32_t kDefaultHeight = 480;
constexpr uint32_t kDefaultInfoFlags = 2;
constexpr const char* kDefaultDisplayName = "Quillstep";
}  // namespace

const char* GameGeneral_DisplayName()
{
    return GameGeneral.displayName ? GameGeneral.displayName : kDefaultDisplayName;
}

void GameHeader_Reset()
{
    FormatVersion = 0;
    NewCodeFormat = false;
    LayerMode = false;
    ObjectMode = false;
    // The names go first, because the struct assignment below would drop their pointers.
    Runner_ReplaceText(&GameGeneral.configName, nullptr);
    Runner_ReplaceText(&GameGeneral.gameName, nullptr);
    Runner_ReplaceText(&GameGeneral.displayName, nullptr);
    GameGeneral = GameGeneralInfo{};
    GameGeneral.windowWidth = GameGeneral.appSurfaceWidth = kDefaultWidth;
    GameGeneral.windowHeight = GameGeneral.appSurfaceHeight = kDefaultHeight;
    GameGeneral.infoFlags = kDefaultInfoFlags;
    GameGeneral.featureMask = ~0ull;
    GameTables = GameDataTables{};
}

const char* GameData_StringTableText(uint32_t index)
{
    if (index >= GameTables.stringCount) return nullptr;
    // Each entry's offset leads to a 4-byte field ahead of the characters, hence the + 4. Index 3
    // takes its offset from stringOffsets + 12.
    return reinterpret_cast<const char*>(GameData + GameData_U32(GameTables.stringOffsets + 4 * index) + 4);
}
