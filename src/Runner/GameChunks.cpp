/*
 * Loads a game by walking the chunks of its data image and handing each to the reader found by tag
 * in a table. Before the walk, the managers are emptied, the options take their defaults and the
 * image is recorded; after it, names gathered from the chunks are resolved. Readers share global
 * tables and options, so an earlier chunk can steer a later one, as OPTN does for the sound
 * chunks. A malformed chunk ends the load at once, while an unknown one lets the walk go on but
 * still makes the result false.
 */
#include "Runner/GameChunks.h"
#include "Runner/Runner_ObjectModel.h"

#include <cstring>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Link.h"
#include "Variable/Variable_Value.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/Graphics_WindowCoords.h"
#include "Particle/Particle_Main.h"
#include "Path/Path_Main.h"
#include "Code/CodeChunks.h"
#include "Script/Script_Main.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"
#include "IO/LoadSave.h"
#include "World/Camera.h"
#include "World/Object_Main.h"
#include "World/Room_Main.h"
#include "World/TimeLine_Main.h"
#include "Runner/Run_Room.h"
#include "Runner/Runner_Entry.h"
#include "GameData/GameOptions.h"
#include "Graphics/Graphics_Primitive.h"
#include "GameData/Language.h"
#include "Graphics/TexturePages.h"
#include "Background/Background_Main.h"
#include "Code/Object/JS_Main.h"
#include "Font/Font_Main.h"
#include "Graphics/ShaderM.h"
#include "Graphics/VertexFormat.h"
#include "Sound/Audio_Main.h"
#include "Sprite/Sprite_Main.h"
#include "Runner/Runner_GameHeader.h"
#include "Platform/Extension_Main.h"

namespace {
// The options chunk's window colour reaches the window as soon as it is read.
bool OPTN_LoadAndApply(const uint8_t* payload, uint32_t length, const uint8_t* data)
{
    // When the reader fails, neither colour is applied.
    if (!OPTN_Load(payload, length, data)) return false;
    GR_Window_SetColour(GameOptions.windowColour);
    // A game constant of the draw colour sets it.
    if (GameOptions.drawColourSet) DrawColour = GameOptions.drawColour;
    return true;
}
}  // namespace

namespace {
// Images named after a particle shape replace the built-in shape.
bool EMBI_Load(const uint8_t* payload, uint32_t length, const uint8_t* data)
{
    // The shapes are looked up only after the embedded images have loaded, because they are found
    // among them.
    if (!GR_Texture_LoadEmbedded(payload, length, data)) return false;
    Particle_LoadShapes();
    return true;
}

// The tag holds four characters and a terminator. A null second reader means that the choice of
// sound layer makes no difference to the chunk.
struct ChunkDispatch {
    char tag[5];
    ChunkReader reader;
    ChunkReader legacyAudioReader;  // used instead when the options chose the legacy sound layer
};

// In file order the authoring tool writes OPTN before SOND and AUDO, TPAG
// before TXTR and CODE before FUNC; the readers rely on it.
const ChunkDispatch kDispatch[] = {
    {"GEN8", GEN8_Load, nullptr},
    {"GEN7", GEN8_Load, nullptr},
    {"GENL", GEN8_Load, nullptr},
    {"OPTN", OPTN_LoadAndApply, nullptr},
    {"LANG", Language_Load, nullptr},
    {"EXTN", Extension_Load, nullptr},
    {"SOND", Audio_Load, Sound_Init},
    {"AGRP", AudioGroup_Load, Chunk_Ignore},
    {"SPRT", Sprite_Load, nullptr},
    {"BGND", Background_Load, nullptr},
    {"PATH", Path_Load, nullptr},
    {"SCPT", SCPT_Load, nullptr},
    {"GLOB", GLOB_Load, nullptr},
    {"SHDR", Shader_Load, nullptr},
    {"FONT", Font_Load, nullptr},
    {"TMLN", TimeLine_Load, nullptr},
    {"OBJT", OBJT_Load, nullptr},
    {"ROOM", Room_Load, nullptr},
    {"EMBI", EMBI_Load, nullptr},
    {"TPAG", TPAG_Load, nullptr},
    {"CODE", CODE_Load, nullptr},
    {"FUNC", FUNC_Load, nullptr},
    {"TXTR", TXTR_Load, nullptr},
    {"AUDO", Audio_WAVs_Main, Wave_Init},
    {"STRG", Chunk_Ignore, nullptr},
    {"VARI", Chunk_Ignore, nullptr},
    {"DAFL", Chunk_Ignore, nullptr},
    {"HELP", Chunk_Ignore, nullptr},
    {"RASP", Chunk_Ignore, nullptr},
    {"PSPS", Chunk_Ignore, nullptr},
    {"STAT", Chunk_Ignore, nullptr},
};

// Empties what an earlier load left in the managers, so that the readers start from clear tables.
// It runs before the container is checked, so a refused image still costs the previous game its
// resources.
void ResetManagers()
{
    TexturePages_Free();
    Language_Free();
    Extension_Free();
    GameTables.globCount = 0;
    // The list points into the previous image, so it must not outlive that load.
    GameTables.globList = nullptr;
    Sound_Clear();
    Sprite_Init();
    Background_DeleteAll();
    Path_ResetAll();
    Script_DeleteAll();
    Font_Reset();
    TimeLine_Init();
    Object_Init();
    Room_Init();
    // A game without an OPTN chunk then runs on the defaults instead of the previous game's
    // options.
    Option_SetDefaults();
    // The old cameras go first, so the default camera is made in an empty list.
    if (LayerMode) {
        CameraList::Clear();
        InitDefaultCamera();
    }
}
// Compares exactly four bytes and returns null for an unknown tag.
const ChunkDispatch* FindReader(const char* tag)
{
    for (const ChunkDispatch& row : kDispatch)
        if (std::memcmp(row.tag, tag, 4) == 0) return &row;
    return nullptr;
}
}  // namespace

bool Chunk_Ignore(const uint8_t*, uint32_t, const uint8_t*)
{
    return true;
}

bool GLOB_Load(const uint8_t* payload, uint32_t length, const uint8_t*)
{
    uint32_t count = 0;
    if (!GameData_CheckList("GLOB", payload, length, &count)) return false;
    GameTables.globCount = count;
    // The list is not copied: it points just past the four-byte count, so the image has to stay in
    // memory for as long as the table is used.
    GameTables.globList = payload + 4;
    return true;
}

bool LoadGameChunks(const uint8_t* data, uint32_t size)
{
    VerboseConsole->Output("initialise everything!\n");
    ResetManagers();
    GameData_SetImage(data, size);
    if (!GameData_CheckContainer(data, size)) return false;
    // Done before the walk so that the name tables are in place when the readers run;
    // LinkRecord_ResolveNames completes the work once the chunks are in.
    LinkRecord_BindNameTables();
    Variable_CreateGlobalObject();
    bool result = true;
    // Skips the container's own eight-byte header. The first chunk's header is therefore at 8 and
    // its payload at 16, which is why messages subtract 8 from the payload offset.
    uint32_t pos = 8;
    GameChunk chunk;
    while (GameData_NextChunk(data, size, &pos, &chunk)) {
        VerboseConsole->Output("Process Chunk: %s   %d\n", chunk.tag, static_cast<int>(chunk.length));
        // Tested before the tag lookup, so an empty chunk with an unknown tag does not fail the
        // load, and no reader is handed an empty payload.
        if (chunk.length == 0) continue;
        const ChunkDispatch* row = FindReader(chunk.tag);
        if (!row) {
            LogConsole->Output("unknown Chunk %s:%d\n", chunk.tag, static_cast<int>(GameData_U32(data + chunk.offset - 8)));
            // The refusal that follows the walk shows this reason.
            result = GameData_Fail(chunk.tag, "unknown chunk at offset %u", chunk.offset - 8);
            continue;
        }
        // The option is looked at for each chunk as it comes up. An OPTN chunk placed after SOND
        // would leave SOND to the default sound layer.
        const ChunkReader reader =
            (row->legacyAudioReader && !GameOptions.newAudioEngine) ? row->legacyAudioReader : row->reader;
        MemoryManager::PushLabel(chunk.tag);
        const bool ok = reader(chunk.payload, chunk.length, data);
        // Popped before the result is tested, so the labels stay balanced when a reader fails.
        MemoryManager::PopLabel();
        if (!ok) return false;
    }
    // Also reached after an unknown chunk, though the load then returns false; a malformed chunk
    // returns earlier and skips both closing steps.
    if (ObjectMode) JS_CreateResourceObject();
    LinkRecord_ResolveNames();
    return result;
}

bool LoadGameData()
{
    VerboseConsole->Output("LoadGameData()\n");
    return LoadGameChunks(GameData, GameDataSize);
}
