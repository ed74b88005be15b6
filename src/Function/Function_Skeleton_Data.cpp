// The skeleton built-ins that read and shape skeleton data: attachments made
// from sprites, bone values through maps, the bounding polygons, and the
// animation, skin and slot lists of a skeleton sprite.
#include "Function/Function_Skeleton.h"

#include <string>
#include <vector>

#include "Animation/Animation.h"
#include "Animation/SkeletonAnimation_Class.h"
#include "Animation/SkeletonData.h"
#include "Animation/Skin.h"
#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Code/Code_ValueConvert.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "Function/Function_RealArray.h"
#include "Graphics/Graphics_Texture.h"
#include "Graphics/TexturePages.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "World/Instance.h"

namespace {
using Args = ScriptValue*;

// Moves skeleton data between the runtime and script values: sprite frames become region
// attachments, bone values travel through script maps, polygons come back as arrays, and names
// from a skeleton sprite are appended to script lists. The attachment, bone and bounds built-ins
// work on the calling instance's skeleton, found by SkeletonOf, while the list built-ins take a
// sprite index and need no instance. F_Bone serves the four bone names through its template
// parameters, and ListBuiltin holds the checks that the list built-ins share.
CSkeletonInstance* SkeletonOf(CInstance* self) { return self ? self->GetSkeletonInstance() : nullptr; }

} // namespace

// Follows the frame to its texture-page entry and the entry to its texture, then gives the
// skeleton a region in texture coordinates. A missing skeleton or sprite fails silently; a missing
// entry or texture fails with the console message.
bool Skeleton_CreateAttachmentFromSprite(CSkeletonInstance* skeleton, const char* name, int32_t spriteIndex, int32_t frame, float x, float y,
                                         float xscale, float yscale, float rotation)
{
    const CSprite* sprite = Sprite_Get(spriteIndex);
    if (!skeleton || !sprite) return false;
    const STexturePageEntry* entry = sprite->HasPageEntries() ? sprite->GetPageEntry(frame) : nullptr;
    // The texture is needed now, not at draw time, because its texel size and dimensions go into
    // the region below.
    const STexture* texture = entry ? GR_Texture_Preload(entry->texture) : nullptr;
    if (!texture) {
        OutputConsole->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n", sprite->GetName() ? sprite->GetName() : "");
        return false;
    }
    // Texel sizes turn page pixels into texture coordinates. With a texelWidth of 1/1024, an entry
    // at x 256 that is 128 wide gives u = 0.25 and u2 = 384/1024 = 0.375.
    const float u = entry->x * texture->texelWidth, v = entry->y * texture->texelHeight;
    const float u2 = (entry->x + entry->width) * texture->texelWidth, v2 = (entry->y + entry->height) * texture->texelHeight;
    // The region's size is taken from the sprite and its coordinates from the page entry, so the
    // attachment keeps the sprite's dimensions even if its area on the page is stored at another
    // size.
    skeleton->CreateRegionAttachment(name, sprite->GetName(), entry->texture, texture->width, texture->height,
                                     static_cast<float>(sprite->width), static_cast<float>(sprite->height), u, v, u2, v2, x, y, xscale,
                                     yscale, rotation);
    return true;
}

namespace {
// skeleton_attachment_create (name, sprite, frame, xorigin, yorigin, xscale, yscale, rotation)
QS_BUILTIN(F_AttachmentCreate)
{
    ScriptValue_SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton || !Arg_Need(argc, 8, "skeleton_attachment_create")) return;
    const int32_t sprite = Arg_Int32(args, 1), frame = Arg_Int32(args, 2);
    // An unknown sprite or a negative frame ends the call with -1 before the remaining arguments
    // are read.
    if (!Sprite_Exists(sprite) || frame < 0) return;
    Skeleton_CreateAttachmentFromSprite(skeleton, Arg_String(args, 0), sprite, frame, Arg_Float(args, 3), Arg_Float(args, 4), Arg_Float(args, 5),
                                        Arg_Float(args, 6), Arg_Float(args, 7));
    ScriptValue_SetReal(result, 1);
}

// Map values of the bone built-ins; the map is looked up and used under DsMutex.
void PutReal(DsMap* map, const char* key, double value)
{
    // The key is a temporary string value, set back to undefined after the call so that it gives
    // up its text. The number holds nothing that needs this.
    ScriptValue k = ScriptValue_Undefined(), v = ScriptValue_Real(value);
    ScriptValue_SetString(&k, key);
    map->Replace(&k, &v);
    ScriptValue_SetUndefined(&k);
}

void PutText(DsMap* map, const char* key, const std::string& text)
{
    // Unlike in PutReal, the value is a string as well, so both temporaries are cleared at the
    // end.
    ScriptValue k = ScriptValue_Undefined(), v = ScriptValue_Undefined();
    ScriptValue_SetString(&k, key);
    ScriptValue_SetString(&v, text.c_str());
    map->Replace(&k, &v);
    ScriptValue_SetUndefined(&k);
    ScriptValue_SetUndefined(&v);
}

// A number the map holds under key replaces value; anything else leaves it.
void GetReal(DsMap* map, const char* key, float* value)
{
    ScriptValue k = ScriptValue_Undefined();
    ScriptValue_SetString(&k, key);
    const DsMapElement* element = map->FindElement(&k);
    // Cleared before the null test, so that the early return does not leave the key's string
    // behind.
    ScriptValue_SetUndefined(&k);
    if (!element) return;
    // Text is not converted: a map holding the string "90" under angle leaves the bone's angle as
    // it was.
    const int kind = element->value.Kind();
    if (kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL)
        *value = static_cast<float>(ScriptValue_ToReal(&element->value));
}

// Chooses the set of values a bone built-in works on: Setup goes through GetBoneData and
// SetBoneData, Live through GetBoneState and SetBoneState.
enum class BoneValues { Setup, Live };

// Replaces the map's entries under these keys and leaves other keys alone. Only Setup writes
// length and only Live writes the world values, appliedAngle and signs; the rest is common to
// both.
void PutBone(DsMap* map, const SkeletonBoneValues& bone, BoneValues which)
{
    if (which == BoneValues::Setup) PutReal(map, "length", bone.length);
    PutReal(map, "x", bone.x);
    PutReal(map, "y", bone.y);
    PutReal(map, "angle", bone.angle);
    PutReal(map, "xscale", bone.xscale);
    PutReal(map, "yscale", bone.yscale);
    if (which == BoneValues::Live) {
        PutReal(map, "worldX", bone.worldX);
        PutReal(map, "worldY", bone.worldY);
        PutReal(map, "appliedAngle", bone.appliedAngle);
        PutReal(map, "worldSignX", bone.worldSignX);
        PutReal(map, "worldSignY", bone.worldSignY);
    }
    // A bone without a parent name writes no parent key, so scripts filling a new map can test for
    // the key itself.
    if (!bone.parent.empty()) PutText(map, "parent", bone.parent);
}

// Reads back only the values a script may change. The world values, appliedAngle, the signs and
// parent are not read, so editing them in the map has no effect on the bone.
void GetBone(DsMap* map, SkeletonBoneValues* bone, BoneValues which)
{
    if (which == BoneValues::Setup) GetReal(map, "length", &bone->length);
    GetReal(map, "x", &bone->x);
    GetReal(map, "y", &bone->y);
    GetReal(map, "angle", &bone->angle);
    GetReal(map, "xscale", &bone->xscale);
    GetReal(map, "yscale", &bone->yscale);
}

// The four bone built-ins: 1 when the bone and the map exist, else 0.
template <BoneValues which, bool write>
QS_BUILTIN(F_Bone)
{
    ScriptValue_SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton || !Arg_Need(argc, 2, nullptr)) return;
    const char* bone = Arg_String(args, 0);
    const int32_t handle = Arg_Int32(args, 1);
    // Taken before the lookup and held until the function returns, so that a thread using the same
    // lock cannot remove the map while it is being read or filled.
    DsMutexLock lock;
    DsMap* map = DsMapTable.Get(handle);
    SkeletonBoneValues values;
    const bool setup = which == BoneValues::Setup;
    // The current values are fetched even for a write, because GetBone overwrites only what the
    // map holds: a map with just angle = 45 changes the angle and passes x, y and the scales back
    // as they were. Testing map first keeps a bad handle away from the bone calls.
    bool done = map && (setup ? skeleton->GetBoneData(bone, &values) : skeleton->GetBoneState(bone, &values));
    if (done && write) {
        GetBone(map, &values, which);
        done = setup ? skeleton->SetBoneData(bone, values) : skeleton->SetBoneState(bone, values);
    } else if (done) {
        PutBone(map, values, which);
    }
    // From here on an unknown bone or map answers 0; the -1 set at the start remains only for a
    // missing skeleton or too few arguments.
    ScriptValue_SetReal(result, done ? 1 : 0);
}

QS_BUILTIN(F_GetNumBounds)
{
    CSkeletonInstance* skeleton = SkeletonOf(self);
    ScriptValue_SetReal(result, skeleton ? skeleton->GetNumBounds() : 0);
}

QS_BUILTIN(F_GetMinMax)
{
    float extent[4] = {0, 0, 0, 0};
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // Whatever a failed GetMinMax left in the array is cleared, so the script receives four zeros,
    // the same as without a skeleton.
    if (skeleton && !skeleton->GetMinMax(extent)) extent[0] = extent[1] = extent[2] = extent[3] = 0;
    Function_ReturnFloatArray(result, 4, extent);
}

// [point count, name, x0, y0, x1, y1, ...]; [0, ""] when there is no such polygon.
QS_BUILTIN(F_GetBounds)
{
    CSkeletonInstance* skeleton = SkeletonOf(self);
    std::string name;
    std::vector<float> points;
    if (!skeleton || argc < 1 || !skeleton->GetBounds(Arg_Int32(args, 0), &name, &points)) {
        // An entry with a null text stands for its number, and one with a text stands for that
        // text.
        const MixedValue none[2] = {{0, nullptr}, {0, ""}};
        Function_ReturnMixedArray(result, 2, none);
        return;
    }
    std::vector<MixedValue> values;
    values.reserve(points.size() + 2);
    // points holds x and y in turn, so a triangle has 6 floats and reports 3 points, and the
    // returned array has 6 + 2 = 8 entries.
    values.push_back({static_cast<double>(points.size() / 2), nullptr});
    // This entry borrows the text of name, so name must stay alive and unchanged until the array
    // has been returned.
    values.push_back({0, name.c_str()});
    for (float p : points) values.push_back({p, nullptr});
    Function_ReturnMixedArray(result, static_cast<int32_t>(values.size()), values.data());
}

// The list built-ins: a skeleton sprite's data and an existing list, else a report.
const SkeletonData* SpriteSkeletonData(int32_t index, const char* message)
{
    const CSprite* sprite = Sprite_Get(index);
    // Each test guards the next dereference, from the sprite down to its data. The message comes
    // from the caller, so the report names the built-in concerned.
    if (!sprite || sprite->kind != SPRITE_KIND_SKELETON || !sprite->skeleton || !sprite->skeleton->data) {
        ReportRuntimeError(message, false);
        return nullptr;
    }
    return sprite->skeleton->data;
}

// Reports a bad handle itself, so a caller only has to skip its work on null.
CDS_List* TargetList(int32_t handle)
{
    CDS_List* list = DsListTable.Get(handle);
    if (!list) Ds_ReportBadHandle();
    return list;
}

// Appends the text as a string value; the temporary is set back to undefined once Add has
// returned.
void AddText(CDS_List* list, const std::string& text)
{
    ScriptValue v = ScriptValue_Undefined();
    ScriptValue_SetString(&v, text.c_str());
    list->Add(&v);
    ScriptValue_SetUndefined(&v);
}

// Runs fill once both the sprite's data and the list are known to exist. The sprite is tested
// first, so a call with both wrong gives only the sprite's report. The result is -1 even on
// success: the real output is what fill appends, after any entries already in the list.
template <typename Fill>
void ListBuiltin(ScriptValue* r, int argc, Args a, const char* message, Fill fill)
{
    ScriptValue_SetReal(r, -1);
    if (!Arg_Need(argc, 2, nullptr)) return;
    const SkeletonData* data = SpriteSkeletonData(Arg_Int32(a, 0), message);
    if (!data) return;
    if (CDS_List* list = TargetList(Arg_Int32(a, 1))) fill(data, list);
}

QS_BUILTIN(F_AnimationList)
{
    ListBuiltin(result, argc, args, "skeleton_animation_list: Sprite is not a Skeleton", [](const SkeletonData* data, CDS_List* list) {
        for (const auto& animation : data->animations) AddText(list, animation->name);
    });
}

QS_BUILTIN(F_SkinList)
{
    ListBuiltin(result, argc, args, "skeleton_skin_list: Sprite is not a Skeleton", [](const SkeletonData* data, CDS_List* list) {
        for (const auto& skin : data->skins) AddText(list, skin->name);
    });
}

// One new map per slot: its name, bone and setup attachment ("(none)" without one).
QS_BUILTIN(F_SlotData)
{
    ListBuiltin(result, argc, args, "skeleton_slot_map: Sprite is not a Skeleton", [](const SkeletonData* data, CDS_List* list) {
        for (const auto& slot : data->slots) {
            const char* attachment = slot->hasAttachmentName ? slot->attachmentName.c_str() : "(none)";
            const int32_t map = DsMap_CreateFromTriples(3, "name", 0.0, slot->name.c_str(), "bone", 0.0, slot->bone->name.c_str(),
                                                        "attachment", 0.0, attachment);
            // The list receives the map's index as a plain number. Nothing here destroys the map,
            // so it outlives this call and is left to the script.
            const ScriptValue index = ScriptValue_Real(map);
            list->Add(&index);
        }
    });
}

} // namespace

void InitSkeletonDataFunctions()
{
    // The four bone rows differ only in template arguments: Setup or Live picks the values, and
    // false or true picks reading or writing.
    const BuiltinRow entries[] = {
        {"skeleton_attachment_create", F_AttachmentCreate, 1},
        {"skeleton_bone_data_get", F_Bone<BoneValues::Setup, false>, 2},
        {"skeleton_bone_data_set", F_Bone<BoneValues::Setup, true>, 2},
        {"skeleton_bone_state_get", F_Bone<BoneValues::Live, false>, 2},
        {"skeleton_bone_state_set", F_Bone<BoneValues::Live, true>, 2},
        {"skeleton_get_num_bounds", F_GetNumBounds, 0},
        {"skeleton_get_minmax", F_GetMinMax, 0},
        {"skeleton_get_bounds", F_GetBounds, 1},
        {"skeleton_animation_list", F_AnimationList, 2},
        {"skeleton_skin_list", F_SkinList, 2},
        {"skeleton_slot_data", F_SlotData, 2},
    };
    CodeFunction_RegisterTable(entries);
}
