// Writes the seed corpus of the saved-game fuzz target: the fuzz world's own
// save, and the same after a second current-room instance and a global string.
#include <string>
#include <vector>

#include "SaveGame_world.h"
#include "TextSeeds.h"
#include "FuzzEntry.h"

namespace {
std::string Saved()
{
    const std::vector<uint8_t> bytes = savegame::Save();
    return std::string(bytes.begin(), bytes.end());
}
}  // namespace

static int WriteSeeds(const std::string& folder)
{
    savegame::StartWorld();
    std::vector<std::string> seeds = {Saved()};
    Run_Room->CreateInstance(5, 5, 1)->SetAlarm(0, 3);
    ScriptValue text = ScriptValue_Undefined();
    ScriptValue_SetString(&text, "global");
    Variable_SetGlobalValue(VARIABLE_ID_BASE + 1, ARRAY_INDEX_NONE, &text);
    ScriptValue_SetUndefined(&text);
    seeds.push_back(Saved());
    const int32_t slot = Variable_FindOrAddTableSlot(VARIABLE_TABLE_INSTANCE, "named");
    ScriptValue_SetReal(Run_Room->activeInstances.first->SlotAt(slot), 4);
    const int32_t global = Variable_FindOrAddTableSlot(VARIABLE_TABLE_GLOBAL, "gnamed");
    ScriptValue_SetReal(Variable_GlobalInstance()->SlotAt(global), 5);
    seeds.push_back(Saved());
    return WriteByteSeeds(folder, seeds);
}

QS_SEED_WRITER(SaveGame, WriteSeeds);
