/*
 * Lets game code read, change and close one ini at a time, held in a single file-wide pointer. An
 * open call replaces the ini, reads and writes then work on it, and closing writes it back and
 * clears the pointer. Calls that need an open ini first go through ForReading or ForChanging,
 * which report when there is none. Reads then give the caller's default and changes do nothing.
 */
#include "Function/Function_Ini.h"

#include <cstdio>
#include <cstdlib>

#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "IO/IniFile.h"

namespace {
IniFile* s_ini = nullptr;  // the one ini game code has open

// Writes the open ini back (when it changed) and lets it go.
void CloseOpenIni()
{
    if (!s_ini) return;
    // WriteBack has to run before the delete, which drops the entries; its returned text is not
    // needed here but still has to be freed.
    QS_FREE(s_ini->WriteBack());
    delete s_ini;
    s_ini = nullptr;
}

IniFile* ForReading()
{
    // The report is not fatal and control comes back here, so callers must test for null before
    // they touch s_ini.
    if (!s_ini) ReportRuntimeError("Trying to read from undefined INI file", false);
    return s_ini;
}

IniFile* ForChanging()
{
    if (!s_ini) ReportRuntimeError("Trying to change undefined INI file", false);
    return s_ini;
}

// Takes over the text: it is freed here, so the caller must not use it afterwards.
void SetNewText(ScriptValue* result, char* text)
{
    ScriptValue_SetString(result, text);
    QS_FREE(text);
}

QS_BUILTIN(F_IniOpen)
{
    if (!Arg_Need(argc, 1, "ini_open")) return;
    const char* name = Arg_String(args, 0);
    // Without a name the call stops before CloseOpenIni, so an ini already open stays open.
    if (!name) return;
    CloseOpenIni();
    s_ini = new IniFile(name);
}

QS_BUILTIN(F_IniOpenFromString)
{
    if (!Arg_Need(argc, 1, "ini_open_from_string")) return;
    const char* text = Arg_String(args, 0);
    CloseOpenIni();
    s_ini = new IniFile();
    // A missing text gives an empty ini; the previous one is closed either way.
    s_ini->LoadFromString(text ? text : "");
}

QS_BUILTIN(F_IniClose)
{
    if (!s_ini) {
        ScriptValue_SetString(result, "");
        return;
    }
    // The written text is the result of ini_close, so this can't go through CloseOpenIni, which
    // frees it.
    SetNewText(result, s_ini->WriteBack());
    delete s_ini;
    s_ini = nullptr;
}

QS_BUILTIN(F_IniReadString)
{
    if (!Arg_Need(argc, 3, "ini_read_string")) return;
    const char* section = Arg_String(args, 0);
    const char* key = Arg_String(args, 1);
    const IniEntry* entry = ForReading() ? s_ini->GetKey(section, key) : nullptr;
    if (entry) ScriptValue_SetString(result, entry->value);
    else SetNewText(result, ValueToNewString(&args[2]));
}

QS_BUILTIN(F_IniReadReal)
{
    if (!Arg_Need(argc, 3, "ini_read_real")) return;
    const char* section = Arg_String(args, 0);
    const char* key = Arg_String(args, 1);
    const IniEntry* entry = ForReading() ? s_ini->GetKey(section, key) : nullptr;
    // atof takes the leading number: "12abc" gives 12 and "abc" gives 0. The default is for a
    // missing key, not for a text that is no number.
    ScriptValue_SetReal(result, entry ? std::atof(entry->value) : Arg_Real(args, 2));
}

QS_BUILTIN(F_IniWriteString)
{
    if (!Arg_Need(argc, 3, "ini_write_string")) return;
    const char* section = Arg_String(args, 0);
    const char* key = Arg_String(args, 1);
    if (!ForReading()) return;
    // A number is stored as its text.
    char* value = ValueToNewString(&args[2]);
    s_ini->WriteString(section, key, value);
    QS_FREE(value);
}

QS_BUILTIN(F_IniWriteReal)
{
    if (!Arg_Need(argc, 3, "ini_write_real")) return;
    const char* section = Arg_String(args, 0);
    const char* key = Arg_String(args, 1);
    const double number = Arg_Real(args, 2);
    if (!ForReading()) return;
    char text[400];  // "%f" of the largest double
    // Six decimals are kept, so 0.1234567 is stored as 0.123457.
    std::snprintf(text, sizeof text, "%f", number);
    s_ini->WriteString(section, key, text);
}

QS_BUILTIN(F_IniKeyExists)
{
    if (!Arg_Need(argc, 2, "ini_key_exists")) return;
    const char* section = Arg_String(args, 0);
    const char* key = Arg_String(args, 1);
    // ForReading comes first, so that GetKey is not reached without an open ini.
    ScriptValue_SetReal(result, ForReading() && s_ini->GetKey(section, key) ? 1 : 0);
}

QS_BUILTIN(F_IniSectionExists)
{
    if (!Arg_Need(argc, 1, "ini_section_exists")) return;
    const char* section = Arg_String(args, 0);
    ScriptValue_SetReal(result, ForReading() && s_ini->FindSection(section) ? 1 : 0);
}

QS_BUILTIN(F_IniKeyDelete)
{
    if (!Arg_Need(argc, 2, "ini_key_delete")) return;
    const char* section = Arg_String(args, 0);
    const char* key = Arg_String(args, 1);
    if (ForChanging()) s_ini->DeleteKey(section, key);
}

QS_BUILTIN(F_IniSectionDelete)
{
    if (!Arg_Need(argc, 1, "ini_section_delete")) return;
    const char* section = Arg_String(args, 0);
    if (ForChanging()) s_ini->DeleteSection(section);
}
}  // namespace

void Ini_Reset()
{
    CloseOpenIni();
}

void InitIniFunctions()
{
    static const BuiltinRow kRows[] = {
        {"ini_open", F_IniOpen, 1},
        {"ini_open_from_string", F_IniOpenFromString, 1},
        {"ini_close", F_IniClose, 0},
        {"ini_read_string", F_IniReadString, 3},
        {"ini_read_real", F_IniReadReal, 3},
        {"ini_write_string", F_IniWriteString, 3},
        {"ini_write_real", F_IniWriteReal, 3},
        {"ini_key_exists", F_IniKeyExists, 2},
        {"ini_section_exists", F_IniSectionExists, 1},
        {"ini_key_delete", F_IniKeyDelete, 2},
        {"ini_section_delete", F_IniSectionDelete, 1},
    };
    CodeFunction_RegisterTable(kRows);
}
