// vertex_format_*: open a format, add its elements, close it into the table.
#include "Function/Function_Vertex.h"

#include <cstdio>

#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Graphics/VertexFormat.h"

namespace {
void Report(const char* message) { ReportRuntimeError(message, false); }

// Adds an element and reports, in the name of the routine, an add with no
// open format or one past the 32nd element.
void Add(const char* routine, int type, int usage)
{
    // A result of 0 means the element was added. A result of 1 means no format is open, and any
    // other value is reported as too many elements.
    const int result = VertexFormat_Add(type, usage);
    if (result == 0) return;
    // The longest text, for vertex_format_add_position_3d with no open format, is 62 characters
    // plus the NUL, so 128 leaves ample room.
    char text[128];
    std::snprintf(text, sizeof text, result == 1 ? "%s(): haven't started a new format." : "%s(): Too many elements",
                  routine);
    Report(text);
}

QS_BUILTIN(F_Begin)
{
    // The script gets -1 on every path, success included. The usable id comes only from
    // vertex_format_end, so -1 here does not signal failure.
    ScriptValue_SetReal(result, -1);
    if (argc != 0) {
        Report("vertex_format_begin(): Illegal argument count");
        return;
    }
    if (!VertexFormat_Begin()) Report("vertex_format_begin(): Can't start a new format, still creating another one.");
}

QS_BUILTIN(F_End)
{
    const int id = VertexFormat_End();
    // On this path result is left as the caller prepared it, and only a closed format's id is
    // written to it.
    if (id < 0) {
        Report("vertex_format_end(): Can't end format, you haven't started one yet.");
        return;
    }
    ScriptValue_SetReal(result, id);
}

QS_BUILTIN(F_Delete)
{
    // Nothing to read: the batch is flushed all the same.
    VertexFormat_Delete(argc >= 1 ? static_cast<int>(Arg_UInt32(args, 0)) : -1);
}

QS_BUILTIN(F_AddPosition)
{
    Add("vertex_format_add_position", VERTEX_TYPE_FLOAT2, VERTEX_USE_POSITION);
}
// Differs from the plain position only in its three floats; the usage is the same.
QS_BUILTIN(F_AddPosition3D)
{
    Add("vertex_format_add_position_3d", VERTEX_TYPE_FLOAT3, VERTEX_USE_POSITION);
}
QS_BUILTIN(F_AddColour)
{
    Add("vertex_format_add_colour", VERTEX_TYPE_COLOUR, VERTEX_USE_COLOUR);
}
QS_BUILTIN(F_AddNormal)
{
    Add("vertex_format_add_normal", VERTEX_TYPE_FLOAT3, VERTEX_USE_NORMAL);
}
QS_BUILTIN(F_AddTexcoord)
{
    // The message carries the "textcoord" spelling even when the script called the routine as
    // vertex_format_add_texcoord.
    Add("vertex_format_add_textcoord", VERTEX_TYPE_FLOAT2, VERTEX_USE_TEXCOORD);
}

QS_BUILTIN(F_AddCustom)
{
    if (!Arg_Need(argc, 2, "vertex_format_add_custom")) return;
    const int type = Arg_Int32(args, 0), usage = Arg_Int32(args, 1);
    // Both range checks come before Add, so a bad type is reported even when no format is open,
    // and a bad usage goes unmentioned if the type is bad too.
    if (type < VERTEX_TYPE_FLOAT1 || type > VERTEX_TYPE_UBYTE4) {
        Report("vertex_format_add_custom(): illegal types");
        return;
    }
    if (usage < VERTEX_USE_POSITION || usage > VERTEX_USE_SAMPLE) {
        Report("vertex_format_add_custom(): illegal usage");
        return;
    }
    Add("vertex_format_add_custom", type, usage);
}

// Where two spellings exist, both rows share one routine. The number in each row matches how many
// arguments its routine reads, so change the two together.
const BuiltinRow kFunctions[] = {
    {"vertex_format_begin", F_Begin, 0},
    {"vertex_format_end", F_End, 0},
    {"vertex_format_delete", F_Delete, 1},
    {"vertex_format_add_position", F_AddPosition, 0},
    {"vertex_format_add_position_3d", F_AddPosition3D, 0},
    {"vertex_format_add_colour", F_AddColour, 0},
    {"vertex_format_add_color", F_AddColour, 0},
    {"vertex_format_add_normal", F_AddNormal, 0},
    {"vertex_format_add_textcoord", F_AddTexcoord, 0},
    {"vertex_format_add_texcoord", F_AddTexcoord, 0},
    {"vertex_format_add_custom", F_AddCustom, 2},
};

}  // namespace

void InitVertexFormatFunctions()
{
    CodeFunction_RegisterTable(kFunctions, 1);
}
