#include "Runner/Engine_Reset.h"

#include "Animation/Animation_Reset.h"
#include "Background/Background_Reset.h"
#include "Base/Base_Reset.h"
#include "Buffer/Buffer_Reset.h"
#include "Code/Code_Reset.h"
#include "DataStructure/DataStructure_Reset.h"
#include "Debug/Debug_Reset.h"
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
#include "Physics/Physics_Reset.h"
#include "Platform/Platform_Reset.h"
#include "Runner/Runner_Entry.h"
#include "Runner/Runner_Hooks.h"
#include "Runner/Runner_Reset.h"
#include "Sound/Sound_Reset.h"
#include "Sprite/Sprite_Reset.h"
#include "Storefront/Storefront_Reset.h"
#include "Variable/Variable_Reset.h"
#include "World/Room_Main.h"
#include "World/World_Reset.h"

namespace {
struct LayerReset {
    const char* layer;
    void (*dropBorrowed)();  // null: the layer borrows nothing
    void (*reset)();
};

// Every layer that holds state, top first, in the order of the qs_layer
// lines read backwards. Draw, Path and Script keep no state of their own
// outside the game that the runner unloads.
constexpr LayerReset kLayers[] = {
    {"Runner", nullptr, Runner_ResetLayer},
    {"Debug", Debug_DropBorrowed, Debug_ResetLayer},
    {"Interpreter", nullptr, Interpreter_ResetLayer},
    {"Storefront", nullptr, Storefront_ResetLayer},
    {"Platform", nullptr, Platform_ResetLayer},
    {"Function", nullptr, Function_ResetLayer},
    {"Motion", nullptr, Motion_ResetLayer},
    {"Variable", nullptr, Variable_ResetLayer},
    {"Particle", nullptr, Particle_ResetLayer},
    {"Sound", nullptr, Sound_ResetLayer},
    {"World", World_DropBorrowed, World_ResetLayer},
    {"Physics", nullptr, Physics_ResetLayer},
    {"Font", nullptr, Font_ResetLayer},
    {"Background", nullptr, Background_ResetLayer},
    {"Sprite", nullptr, Sprite_ResetLayer},
    {"Animation", nullptr, Animation_ResetLayer},
    {"Graphics", nullptr, Graphics_ResetLayer},
    {"Network", nullptr, Network_ResetLayer},
    {"DataStructure", nullptr, DataStructure_ResetLayer},
    {"Code", Code_DropBorrowed, Code_ResetLayer},
    {"Buffer", nullptr, Buffer_ResetLayer},
    {"IO", nullptr, IO_ResetLayer},
    {"GameData", nullptr, GameData_ResetLayer},
    {"Options", nullptr, Options_ResetLayer},
    {"Base", Base_DropBorrowed, Base_ResetLayer},
    {"Host", Host_DropBorrowed, Host_ResetLayer},
};
}  // namespace

void Engine_Reset()
{
    Runner_InstallHooks();  // first: the resets below may go through them
    for (const LayerReset& layer : kLayers)
        if (layer.dropBorrowed) layer.dropBorrowed();
    for (const LayerReset& layer : kLayers) layer.reset();
}

void Engine_ForgetErrors()
{
    Base_ForgetErrors();
    PendingRoomCode = -1;
    Runner_DiscardMessages();  // the quit a fatal report posts
}
