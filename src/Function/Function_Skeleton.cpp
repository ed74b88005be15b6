// The skeleton built-ins of an instance: each finds the calling instance's
// skeleton (none when its sprite is not a skeleton sprite), answers its
// default result without one, and otherwise calls one operation of it.
#include "Function/Function_Skeleton.h"

#include <string>

#include "Animation/SkeletonAnimation_Class.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"
#include "World/Instance.h"

namespace {
using Args = ScriptValue*;

// Turns script calls into operations on the skeleton of the calling instance. Each handler writes
// a default result first and then asks SkeletonOf for the skeleton, so an early return leaves that
// default in place. Setters that report success overwrite it with 1, and getters overwrite it with
// the value read. Arguments come through Name and Int, which put up with a short argument list, or
// follow an explicit check of argc. InitSkeletonFunctions ties the handlers to their script names.
CSkeletonInstance* SkeletonOf(CInstance* self) { return self ? self->GetSkeletonInstance() : nullptr; }

void SetText(ScriptValue* r, const std::string& text) { ScriptValue_SetString(r, text.c_str()); }

// A missing argument gives null, so the skeleton receives a null name and nothing is read past the
// end of the argument array.
const char* Name(int argc, Args a, int n) { return n < argc ? Arg_String(a, n) : nullptr; }
// A missing number counts as 0, which makes track 0 the default wherever a track is read this way.
int32_t Int(int argc, Args a, int n) { return n < argc ? Arg_Int32(a, n) : 0; }

QS_BUILTIN(F_AnimationSet)
{
    ScriptValue_SetReal(result, 0);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    skeleton->SetAnimation(Name(argc, args, 0));
    // The old frame belonged to the animation just replaced, so the instance starts again at 0.
    // self cannot be null here, because SkeletonOf found a skeleton through it.
    self->image_index = 0;
    ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_AnimationSetExt)
{
    ScriptValue_SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const int32_t track = Int(argc, args, 1);
    skeleton->SetAnimationExt(Name(argc, args, 0), track);
    // Only track 0 resets the instance's frame; an animation set on track 2 leaves image_index
    // where it was.
    if (track == 0) self->image_index = 0;
    ScriptValue_SetReal(result, 1);
}

// skeleton_animation_get and skeleton_animation_get_ext: the track is read
// only when exactly one argument is passed.
QS_BUILTIN(F_AnimationGet)
{
    ScriptValue_SetString(result, "");
    // Both script names end here: a call without arguments asks about track 0, while
    // skeleton_animation_get_ext(2) asks about track 2.
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) SetText(result, skeleton->GetTrackAnimationName(argc == 1 ? Arg_Int32(args, 0) : 0));
}

QS_BUILTIN(F_AnimationMix)
{
    ScriptValue_SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // The three arguments are read directly below, without the bounds check of Name and Int, so
    // the count has to be settled first. A short call answers -1, just as a missing skeleton does.
    if (!skeleton || argc < 3) return;
    skeleton->SetMix(Arg_String(args, 0), Arg_String(args, 1), Arg_Float(args, 2));
    ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_AnimationClear)
{
    ScriptValue_SetReal(result, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) skeleton->ClearTrack(Int(argc, args, 0));
}

QS_BUILTIN(F_AnimationGetFrame)
{
    ScriptValue_SetReal(result, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) ScriptValue_SetReal(result, skeleton->GetTrackFrame(Int(argc, args, 0)));
}

QS_BUILTIN(F_AnimationSetFrame)
{
    ScriptValue_SetReal(result, 0);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    // Both arguments are required, and a short call changes nothing. The result is 0 either way,
    // so a script cannot tell from it whether the frame was set.
    if (skeleton && argc >= 2) skeleton->SetTrackFrame(Arg_Int32(args, 0), Arg_Float(args, 1));
}

QS_BUILTIN(F_AnimationGetDuration)
{
    ScriptValue_SetReal(result, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) ScriptValue_SetReal(result, skeleton->GetAnimationDuration(Name(argc, args, 0)));
}

QS_BUILTIN(F_AnimationGetFrames)
{
    ScriptValue_SetReal(result, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) ScriptValue_SetReal(result, skeleton->GetAnimationFrames(Name(argc, args, 0)));
}

QS_BUILTIN(F_SkinSet)
{
    ScriptValue_SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    skeleton->SetSkin(Name(argc, args, 0));
    ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_SkinGet)
{
    ScriptValue_SetString(result, "");
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) SetText(result, skeleton->GetSkinName());
}

QS_BUILTIN(F_AttachmentGet)
{
    ScriptValue_SetString(result, "");
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) SetText(result, skeleton->GetSlotAttachmentName(Name(argc, args, 0)));
}

// A text names the attachment; a number names a sprite, whose name is looked
// up among the attachments and made from the sprite when there is none (no
// sprite: the slot is emptied).
QS_BUILTIN(F_AttachmentSet)
{
    ScriptValue_SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton || argc < 2) return;
    const char* slot = Arg_String(args, 0);
    if (args[1].Kind() == VALUE_STRING) {
        skeleton->SetAttachment(slot, Arg_String(args, 1));
    } else {
        const int32_t sprite = Arg_Int32(args, 1);
        const CSprite* found = Sprite_Get(sprite);
        const char* name = found ? Sprite_GetName(sprite) : nullptr;
        // Creation is skipped when the slot already finds an attachment of this name, so repeated
        // calls with one sprite only select it. A new one is made from frame 0 with the sprite's
        // own origin, scale 1 and no rotation.
        if (name && !skeleton->FindAttachment(slot, name))
            Skeleton_CreateAttachmentFromSprite(skeleton, name, sprite, 0, static_cast<float>(found->xorigin),
                                                static_cast<float>(found->yorigin), 1, 1, 0);
        skeleton->SetAttachment(slot, name);
    }
    ScriptValue_SetReal(result, 1);
}

QS_BUILTIN(F_CollisionDrawSet)
{
    ScriptValue_SetReal(result, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    // A call without an argument stores false, because argc is tested before the argument is read.
    skeleton->drawCollision = argc > 0 && Arg_Bool(args, 0);
    ScriptValue_SetReal(result, 1);
}

} // namespace

void InitSkeletonFunctions()
{
    const BuiltinRow entries[] = {
        {"skeleton_animation_set", F_AnimationSet, 1},
        {"skeleton_animation_set_ext", F_AnimationSetExt, 2},
        {"skeleton_animation_get", F_AnimationGet, 0},
        {"skeleton_animation_get_ext", F_AnimationGet, 1},
        {"skeleton_animation_mix", F_AnimationMix, 3},
        {"skeleton_animation_clear", F_AnimationClear, 1},
        {"skeleton_animation_get_frame", F_AnimationGetFrame, 1},
        {"skeleton_animation_set_frame", F_AnimationSetFrame, 2},
        {"skeleton_animation_get_duration", F_AnimationGetDuration, 1},
        {"skeleton_animation_get_frames", F_AnimationGetFrames, 1},
        {"skeleton_skin_set", F_SkinSet, 2},
        {"skeleton_skin_get", F_SkinGet, 2},
        {"skeleton_attachment_get", F_AttachmentGet, 2},
        {"skeleton_attachment_set", F_AttachmentSet, 2},
        {"skeleton_collision_draw_set", F_CollisionDrawSet, 1},
    };
    // F_AnimationGet stands behind two rows, so a change to it affects both names.
    CodeFunction_RegisterTable(entries);
}
