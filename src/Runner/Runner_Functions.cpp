// The groups of built-in functions, registered in this order by the header
// pass. The order matters where two groups register the same name: lookup
// finds the first. A subsystem adds its registrar to its group's line.
#include "Base/Console.h"
#include "Function/Function_Action.h"
#include "Function/Function_3D.h"
#include "Function/Function_Audio.h"
#include "Function/Function_Buffer.h"
#include "Function/Function_D3DDraw.h"
#include "Function/Function_D3DModel.h"
#include "Function/Function_Data_Structures.h"
#include "Function/Function_File.h"
#include "Function/Function_GPUState.h"
#include "Function/Function_Game.h"
#include "Runner/Runner_GameSave.h"
#include "Function/Function_Graphics.h"
#include "Function/Function_Gamepad.h"
#include "Function/Function_Interaction.h"
#include "Function/Function_Layer.h"
#include "Function/Function_Lights.h"
#include "Function/Function_Math.h"
#include "Function/Function_Misc.h"
#include "Function/Function_Particle.h"
#include "Function/Function_Physics.h"
#include "Function/Function_Resource.h"
#include "Function/Function_Shader.h"
#include "Function/Function_Vertex.h"
#include "Function/Function_Http.h"
#include "Function/Function_Network.h"
#include "Platform/Kivo_Functions.h"
#include "Platform/Kivo_Stubs.h"
#include "Platform/Platform_Main.h"
#include "Runner/Runner_Player.h"
#include "Runner/Runner_StartUp.h"
#include "Storefront/Storefront_Functions.h"
#include "IO/IO_Score.h"

namespace {
using Registrar = void (*)();

// The table holds functions without parameters, so this wrapper supplies the argument
// InitMiscFunctions takes. Platform_MiscRoutines runs when the group is registered, not when the
// table is built.
void InitMisc() { InitMiscFunctions(Platform_MiscRoutines()); }
// Hands InitPlayerFunctions over as a pointer instead of calling it here.
void InitKivo() { InitKivoFunctions(KivoRunnerRoutines{InitPlayerFunctions}); }

struct BuiltinGroup {
    const char* line;
    // Slots a row leaves out are null by aggregate initialization: the "3D.." row fills five and
    // leaves seven. A row with more than twelve registrars does not compile.
    Registrar registrars[12];
};

const BuiltinGroup kBuiltinGroups[] = {
    {"HighScore..", {Score_Load}},
    {"Game..", {InitGameFunctions, InitGameSaveLoadFunctions}},
    {"Math..", {InitMathFunctions}},
    {"Graphic..", {InitGraphicFunctions}},
    {"Action..", {InitActionFunctions, InitActionSaveLoadFunctions}},
    {"File..", {InitFileFunctions, InitHttpFunctions}},
    {"Resource..", {InitResourceFunctions}},
    {"Interaction..", {InitInteractionFunctions}},
    {"3D..", {Init3DFunctions, InitLightFunctions, InitGpuStateFunctions, InitD3DDrawFunctions,
              InitD3DModelFunctions}},
    {"Particle..", {InitParticleFunctions}},
    {"Misc..", {InitMisc}},
    {"DS..", {InitDataStructureFunctions}},
    {"Sound..", {InitSoundFunctions}},
    {"Physics..", {InitPhysicsFunctions}},
    {"Gamepad..", {InitGamepadFunctions}},
    {"Buffers..", {InitVertexFunctions, InitBufferFunctions}},
    {"Networking..", {InitNetworkingFunctions, InitSteamFunctions}},
    {"Shaders..", {InitShaderFunctions, InitVertexFormatFunctions, InitPushFunctions}},
    {"Kivo..", {InitKivo, InitWin8Functions, InitLayerFunctions}},
};
}  // namespace

// HeaderPass_General calls this after setting FormatVersion, LayerMode and NewCodeFormat, so they
// hold the new game's values while the registrars run. Each call runs the whole table again, so it
// belongs once in a header pass.
void InitQSCFunctions()
{
    for (const BuiltinGroup& group : kBuiltinGroups) {
        // The name carries no line break, so the groups form one progress line that "Fini" ends.
        // It goes out before the group's registrars run, so a start that stops here shows which
        // group was in progress.
        VerboseConsole->Output("%s", group.line);
        for (Registrar registrar : group.registrars) {
            // Null marks an unused slot, and calling it would crash.
            if (registrar) registrar();
        }
    }
    VerboseConsole->Output("Fini\n");
}
