// The skeleton draw built-ins. A sprite that does not exist or is not a
// skeleton sprite draws nothing, silently; every one answers -1.
#include "Function/Function_Skeleton_Draw.h"

#include "Base/Console.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "Sprite/Sprite_Skeleton.h"
#include "World/Instance.h"
#include "World/Instance_Lookup.h"

namespace {
using Args = ScriptValue*;

uint32_t Colour(Args a, int n) { return static_cast<uint32_t>(Arg_Int32(a, n)); }

// Arguments from first on: frame or time, x, y, xscale, yscale, rotation.
struct Placement {
    float x, y, xscale, yscale, angle;
};
Placement PlacementAt(Args a, int first)
{
    return {Arg_Float(a, first), Arg_Float(a, first + 1), Arg_Float(a, first + 2), Arg_Float(a, first + 3), Arg_Float(a, first + 4)};
}

// draw_skeleton(sprite, animation, skin, frame, x, y, xscale, yscale, rotation, colour, alpha): the caller's own
// skeleton is posed when it has one.
QS_BUILTIN(F_DrawSkeleton)
{
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 11, "draw_skeleton")) return;
    const CSkeletonSprite* sprite = Sprite_GetSkeleton(Arg_Int32(args, 0));
    if (!sprite) return;
    const Placement p = PlacementAt(args, 4);
    SkeletonSprite_DrawSkeleton(sprite, Arg_String(args, 1), Arg_String(args, 2), Arg_Int32(args, 3), p.x, p.y, p.xscale, p.yscale, p.angle,
                                Colour(args, 9), Arg_Float(args, 10), self ? self->GetSkeletonInstance() : nullptr);
}

// draw_skeleton_time(sprite, animation, skin, time, x, y, xscale, yscale, rotation, colour, alpha)
QS_BUILTIN(F_DrawSkeletonTime)
{
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 11, "draw_skeleton_time")) return;
    const CSkeletonSprite* sprite = Sprite_GetSkeleton(Arg_Int32(args, 0));
    if (!sprite) return;
    const Placement p = PlacementAt(args, 4);
    SkeletonSprite_DrawTime(sprite, Arg_String(args, 1), Arg_String(args, 2), Arg_Float(args, 3), p.x, p.y, p.xscale, p.yscale, p.angle,
                            Colour(args, 9), Arg_Float(args, 10));
}

// draw_skeleton_collision(sprite, animation, frame, x, y, xscale, yscale, rotation, colour): the outlines take
// the draw colour; the colour argument is read but not used.
QS_BUILTIN(F_DrawSkeletonCollision)
{
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 9, "draw_skeleton_collision")) return;
    const CSkeletonSprite* sprite = Sprite_GetSkeleton(Arg_Int32(args, 0));
    if (!sprite) return;
    const Placement p = PlacementAt(args, 3);
    Colour(args, 8);
    SkeletonSprite_DrawCollision(sprite, Arg_String(args, 1), Arg_Int32(args, 2), p.x, p.y, p.xscale, p.yscale, p.angle);
}

// draw_skeleton_instance(id, animation, skin, frame, x, y, xscale, yscale, rotation, colour, alpha): a copy of
// the instance's skeleton is drawn; the instance is not changed.
QS_BUILTIN(F_DrawSkeletonInstance)
{
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 11, "draw_skeleton_instance")) return;
    const int32_t id = Arg_Int32(args, 0);
    CInstance* instance = Instance_Find(id);
    if (!instance) {
        LogConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    const CSkeletonInstance* skeleton = instance->GetSkeletonInstance();
    if (!skeleton) {
        LogConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    if (!Sprite_GetSkeleton(instance->sprite_index)) return;
    const Placement p = PlacementAt(args, 4);
    SkeletonSprite_DrawInstance(skeleton, Arg_String(args, 1), Arg_String(args, 2), Arg_Int32(args, 3), p.x, p.y, p.xscale, p.yscale, p.angle,
                                Colour(args, 9), Arg_Float(args, 10));
}

} // namespace

void InitSkeletonDrawFunctions()
{
    static const BuiltinRow kRows[] = {
        {"draw_skeleton", F_DrawSkeleton, 11},
        {"draw_skeleton_time", F_DrawSkeletonTime, 11},
        {"draw_skeleton_collision", F_DrawSkeletonCollision, 9},
        {"draw_skeleton_instance", F_DrawSkeletonInstance, 4},
    };
    CodeFunction_RegisterTable(kRows);
}
