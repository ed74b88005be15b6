/*
 * Checks the arguments of the cloud save calls and answers with the number AsyncId_Peek gives,
 * without sending or storing anything. Each save call sets its result to 0 first, so a refused
 * call leaves 0, and replaces it once its checks have passed. The file save also goes to disk, but
 * just to prove that the file can be read.
 */
#include "Platform/Kivo_Cloud.h"

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "IO/LoadSave.h"
#include "Network/Async_Requests.h"

namespace {
using Args = ScriptValue*;
constexpr int kPathSize = LOADSAVE_PATH_SIZE;

// Makes the error report itself, so a caller has only to return on false.
bool SaveArgumentsValid(int argc, Args a)
{
    if (argc != 2) {
        ReportRuntimeError("Illegal argument count", false);
        return false;
    }
    if (a[0].Kind() != VALUE_STRING && a[1].Kind() != VALUE_STRING) {
        ReportRuntimeError("Illegal argument type", false);
        return false;
    }
    return true;
}

QS_BUILTIN(F_FileSave)
{
    ScriptValue_SetReal(result, 0);
    if (!SaveArgumentsValid(argc, args)) return;
    const char* name = Arg_String(args, 0);
    Arg_String(args, 1);
    char path[kPathSize];
    path[0] = '\0';
    // The save area is asked first, so a saved file hides a bundled one of the same name. When
    // neither has it, path stays empty.
    if (LoadSave_SaveFileExists(name))
        LoadSave_FindSavePath(path, kPathSize, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_MakeBundlePath(path, kPathSize, name);
    if (!path[0]) {
        LogConsole->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
        return;
    }
    uint8_t* data = LoadSave_ReadWholeFile(path, nullptr);
    if (!data) {
        LogConsole->Output("ERROR!!! :: Failed to open file: %s\n", path);
        return;
    }
    ScriptValue_SetReal(result, AsyncId_Peek());
    // The contents served as proof of reading; the buffer still has to be freed here.
    MemoryManager::Free(data);
}

QS_BUILTIN(F_StringSave)
{
    ScriptValue_SetReal(result, 0);
    if (!SaveArgumentsValid(argc, args)) return;
    Arg_String(args, 0);
    Arg_String(args, 1);
    ScriptValue_SetReal(result, AsyncId_Peek());
}

QS_BUILTIN(F_Synchronise) { ScriptValue_SetReal(result, AsyncId_Peek()); }
}  // namespace

void InitKivoCloudFunctions()
{
    static const BuiltinRow kRows[] = {
        {"cloud_file_save", F_FileSave, 2},
        {"cloud_string_save", F_StringSave, 2},
        {"cloud_synchronise", F_Synchronise, 0},
    };
    CodeFunction_RegisterTable(kRows, 1);
}
