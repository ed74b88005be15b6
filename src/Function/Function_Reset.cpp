#include "Function/Function_Reset.h"

#include "Function/Function_Action.h"
#include "Function/Function_Device.h"
#include "Function/Function_File.h"
#include "Function/Function_FileSystem.h"
#include "Function/Function_Ini.h"
#include "Function/Function_Matrix.h"
#include "Function/Function_Window.h"

void Function_ResetLayer()
{
    Action_ResetParticles();  // its system and types went with the particle tables
    Ini_Reset();  // written back while the save area is still the game's
    File_Reset();
    FileSearch_Reset();
    Device_Reset();
    Matrix_Reset();
    Window_ResetPriorityLog();
}
