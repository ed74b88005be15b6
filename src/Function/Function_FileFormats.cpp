/*
 * Turns CSV files and JSON text into grids and maps, and maps back into JSON text. Parsing is left
 * to the data structure code, whose handle becomes the script's result.
 */
#include "Function/Function_FileFormats.h"

#include <cstdio>
#include <cstring>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "DataStructure/DS_Csv.h"
#include "DataStructure/DS_Json.h"
#include "IO/LoadSave.h"

int32_t CSV_Load(const char* name)
{
    uint32_t size = 0;
    uint8_t* bytes = nullptr;
    if (LoadSave_SaveFileExists(name))
        bytes = LoadSave_ReadSaveFile(name, &size);
    else if (LoadSave_BundleFileExists(name))
        bytes = LoadSave_ReadBundleFile(name, &size);
    // Reached with null when the file is in neither place or could not be read.
    if (!bytes) return -1;
    const int32_t handle = CSV_LoadText(reinterpret_cast<const char*>(bytes), size);
    QS_FREE(bytes);
    return handle;
}

QS_BUILTIN(F_LoadCsv)
{
    if (args[0].Kind() != VALUE_STRING) {
        ReportRuntimeError("load_csv - parameter should be a filename", false);
        ScriptValue_SetReal(result, -1.0);
        return;
    }
    ScriptValue_SetReal(result, CSV_Load(ScriptValue_StringText(&args[0])));
}

QS_BUILTIN(F_JsonEncode)
{
    char* text = nullptr;
    JSON_EncodeDsMap(Arg_Int32(args, 0), &text);
    // The buffer is handed over to result, so it is not freed here.
    if (text)
        ScriptValue_AdoptString(result, text, std::strlen(text));
    else
        ScriptValue_SetString(result, "");
}

QS_BUILTIN(F_JsonDecode)
{
    const char* text = args[0].Kind() == VALUE_STRING ? ScriptValue_StringText(&args[0]) : nullptr;
    // An empty string takes the number path below, like a value that is no string.
    if (text && *text) {
        ScriptValue_SetReal(result, JSON_DecodeText(text));
        return;
    }
    char number[400];  // "%.2f" of the largest double
    // The value 1.5 becomes { "default" : "1.50" }, which then parses like any other text.
    std::snprintf(number, sizeof number, "{ \"default\" : \"%.2f\" }", ScriptValue_ToReal(&args[0]));
    ScriptValue_SetReal(result, JSON_DecodeText(number));
}
