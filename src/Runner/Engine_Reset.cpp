/*
 * Returns the engine's global state to its starting point by walking one table of layers twice.
 * The first walk drops pointers into memory that callers owned, and the second resets the layers
 * from the top down. One flag decides whether state that outlives a single game goes too, which is
 * the whole difference between the two public resets. Forgetting errors is a separate, smaller
 * step that does not touch the table.
 */
#include "Runner/Engine_Reset.h"

#include "Animation/Animation_Reset.h"
#include "Background/Background_Reset.h"
#include "Base/Base_Reset.h"
#include "Buffer/Buffer_Reset.h"
#include "Code/Code_Reset.h"
#include "DataStructure/DataStructure_Reset.h"
#include "Debug/Debug_Reset.h"
#include "Draw/Draw_Reset.h"
#include "Font/Font_Reset.h"
#include "Function/Function_Reset.h"
#include "GameData/GameData_Reset.h"
#include "Graphics/Graphics_Reset.h"
#include "Host/Host_Reset.h"
#include "IO/IO_Reset.h"
#include "Interpreter/Interpreter_Reset.h"
#include "Motion/Motion_Reset.h"
#include "Network/Network_Reset.h"
#include "Options/Options_Reset.h"
#include "Particle/Particle_Reset.h"
#include "Path/Path_Reset.h"
#include "Physics/Physics_Reset.h"
#include "Platform/Platform_Reset.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_Hooks.h"
#include "Runner/Runner_Reset.h"
#include "Script/Script_Reset.h"
#include "Sound/Sound_Reset.h"
#include "Sprite/Sprite_Reset.h"
#include "Storefront/Storefront_Reset.h"
#include "Variable/Variable_Reset.h"
#include "World/Room_Main.h"
#include "World/World_Reset.h"

namespace {
// One row per layer. A null slot is skipped, so a layer fills in only the steps it needs. The
// first pair of functions runs on every reset, the second pair only when the whole process is
// reset.
struct LayerReset {
    const char* layer;
    void (*dropBorrowed)();  // null: the layer borrows nothing
    void (*reset)();         // null: all its state is the process's
    // What the process keeps from one game to the next (null: nothing).
    void (*dropProcessBorrowed)();
    void (*resetProcess)();
};

// Every layer that holds state, top first, in the order of the qs_layer
// lines read backwards.
constexpr LayerReset kLayers[] = {
    {"Runner", nullptr, Runner_ResetLayer, nullptr, Runner_ResetProcess},
    {"Debug", Debug_DropBorrowed, Debug_ResetLayer, nullptr, nullptr},
    {"Interpreter", nullptr, Interpreter_ResetLayer, nullptr, nullptr},
    {"Storefront", nullptr, Storefront_ResetLayer, nullptr, Storefront_ResetProcess},
    {"Platform", nullptr, Platform_ResetLayer, nullptr, nullptr},
    {"Function", nullptr, Function_ResetLayer, nullptr, nullptr},
    {"Motion", nullptr, Motion_ResetLayer, nullptr, nullptr},
    {"Variable", nullptr, Variable_ResetLayer, nullptr, nullptr},
    {"Draw", nullptr, Draw_ResetLayer, nullptr, nullptr},
    {"Particle", nullptr, Particle_ResetLayer, nullptr, nullptr},
    {"Sound", nullptr, Sound_ResetLayer, nullptr, nullptr},
    {"World", World_DropBorrowed, World_ResetLayer, nullptr, nullptr},
    {"Physics", nullptr, Physics_ResetLayer, nullptr, nullptr},
    {"Path", nullptr, Path_ResetLayer, nullptr, nullptr},
    {"Font", nullptr, Font_ResetLayer, nullptr, nullptr},
    {"Background", nullptr, Background_ResetLayer, nullptr, nullptr},
    {"Sprite", nullptr, Sprite_ResetLayer, nullptr, nullptr},
    {"Animation", nullptr, Animation_ResetLayer, nullptr, nullptr},
    {"Graphics", nullptr, Graphics_ResetLayer, nullptr, nullptr},
    {"Script", nullptr, Script_ResetLayer, nullptr, nullptr},
    {"Network", nullptr, Network_ResetLayer, nullptr, nullptr},
    {"DataStructure", nullptr, DataStructure_ResetLayer, nullptr, nullptr},
    {"Code", Code_DropBorrowed, Code_ResetLayer, nullptr, nullptr},
    {"Buffer", nullptr, Buffer_ResetLayer, nullptr, nullptr},
    {"IO", nullptr, IO_ResetLayer, nullptr, nullptr},
    {"GameData", nullptr, GameData_ResetLayer, nullptr, nullptr},
    {"Options", nullptr, nullptr, nullptr, Options_ResetProcess},
    {"Base", Base_DropBorrowed, Base_ResetLayer, Base_DropProcessBorrowed, Base_ResetProcess},
    {"Host", nullptr, nullptr, Host_DropProcessBorrowed, Host_ResetProcess},
};

// With wholeProcess false, the rows for Options and Host do nothing, since they fill only process
// slots, and Base runs two of its four functions.
void ResetLayers(bool wholeProcess)
{
    Runner_InstallHooks();  // first: the resets below may go through them
    // This walk has to finish for all layers before the next one starts. A reset in an upper layer
    // may call into a lower one, which must not still hold a pointer to memory its caller has
    // already released.
    for (const LayerReset& layer : kLayers) {
        if (layer.dropBorrowed) layer.dropBorrowed();
        if (wholeProcess && layer.dropProcessBorrowed) layer.dropProcessBorrowed();
    }
    // The row order matters here: Runner goes first and Host last, so a layer is still intact
    // while those above it are being reset. A new layer belongs above everything its reset uses.
    for (const LayerReset& layer : kLayers) {
        if (layer.reset) layer.reset();
        // Runs straight after the same layer's own reset, before any lower layer is touched, so it
        // too may rely on the layers below.
        if (wholeProcess && layer.resetProcess) layer.resetProcess();
    }
}
}  // namespace

void Engine_Reset()
{
    ResetLayers(true);
}

void Engine_ResetForNextGame()
{
    ResetLayers(false);
}

void Engine_ForgetErrors()
{
    Base_ForgetErrors();
    // Cancels a pending room change, so the one a fatal report asked for is not carried out later.
    PendingRoomCode = -1;
    Runner_DiscardMessages();  // the quit a fatal report posts
}
