#include "Runner/Runner_ObjectModel.h"

#include "Background/Background_Main.h"
#include "Code/Code_Value.h"
#include "Code/Object/JS_Array.h"
#include "Code/Object/JS_Date.h"
#include "Code/Object/JS_Error.h"
#include "Code/Object/JS_Function.h"
#include "Code/Object/JS_Global.h"
#include "Code/Object/JS_Main.h"
#include "Code/Object/JS_Math.h"
#include "Code/Object/JS_Number.h"
#include "Code/Object/JS_ObjectConstructor.h"
#include "Code/Object/JS_String.h"
#include "Code/ObjectBase.h"
#include "DataStructure/DS_JsonObject.h"
#include "Font/Font_Main.h"
#include "Graphics/ShaderM.h"
#include "Path/Path_Main.h"
#include "Script/Script_Main.h"
#include "Sound/Audio_Sound.h"
#include "Sprite/Sprite_Main.h"
#include "World/Object_Main.h"
#include "World/Room_Main.h"
#include "World/TimeLine_Main.h"

namespace {
// One asset table: its count, whether an index holds an asset, and its name.
struct AssetTable {
    int32_t (*count)();
    bool (*exists)(int32_t);
    const char* (*name)(int32_t);
};

const char* ShaderName(int32_t index)
{
    const ShaderResource* shader = Shader_Get(index);
    return shader ? shader->name : nullptr;
}
}  // namespace

void JS_InitBuiltInObjects()
{
    // Object.prototype comes third: the chains made before it are mended by its set-up.
    JS_InitFunction();
    JS_InitGlobalObject();
    JS_InitObjectBuiltins();
    JS_InitArrayBuiltins();
    JS_InitString();
    JS_InitMath();
    JS_InitBoolean();
    JS_InitErrors();
    JS_InitNumber();
    JS_InitDate();
    JS_InitRegExp();
    JS_InitJSON();
}

void JS_CreateResourceObject()
{
    KVObjectBase* global = JS_GlobalObject();
    if (!global) return;
    // Later tables win a name both use (an audio asset over a legacy sound).
    // The legacy sound list offers no count yet: its sounds are named once it does.
    static const AssetTable kTables[] = {
        {Object_Count, [](int32_t i) { return Object_Get(i) != nullptr; }, [](int32_t i) { return Object_NameOf(i); }},
        {Sprite_Count, Sprite_Exists, Sprite_GetName},
        {Audio_GetAssetCount, [](int32_t i) { return Audio_GetAsset(i) != nullptr; }, Audio_GetAssetName},
        {Background_Count, Background_Exists, Background_Name},
        {Path_Count, Path_Exists, Path_Name},
        {Font_Count, Font_Exists, Font_Name},
        {TimeLine_Count, TimeLine_Exists, [](int32_t i) { return TimeLine_Name(i); }},
        {Script_GetCount, [](int32_t i) { return Script_Get(i) != nullptr; }, Script_NameOf},
        {Room_Count, Room_Exists, Room_Name},
        {[] { return static_cast<int32_t>(Shader_Count()); }, [](int32_t i) { return Shader_Exists(i); }, ShaderName},
    };
    ScriptValue made = ScriptValue_Undefined();
    JS_NewStandardObject(&made, nullptr, nullptr, 0, nullptr);
    for (const AssetTable& table : kTables) {
        const int32_t count = table.count();
        for (int32_t i = 0; i < count; ++i) {
            const char* name = table.exists(i) ? table.name(i) : nullptr;
            if (name && *name) made.obj->AddReal(name, i, VALUE_FLAG_ENUMERABLE);
        }
    }
    global->AddObject("resource", made.obj, VALUE_FLAG_ENUMERABLE);
}
