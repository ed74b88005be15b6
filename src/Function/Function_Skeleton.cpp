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

CSkeletonInstance* SkeletonOf(CInstance* self) { return self ? self->GetSkeletonInstance() : nullptr; }

void SetText(ScriptValue* r, const std::string& text) { ScriptValue_SetString(r, text.c_str()); }

const char* Name(int argc, Args a, int n) { return n < argc ? Arg_String(a, n) : nullptr; }
int32_t Int(int argc, Args a, int n) { return n < argc ? Arg_Int32(a, n) : 0; }

void F_AnimationSet(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, 0);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    skeleton->SetAnimation(Name(argc, a, 0));
    self->image_index = 0;
    ScriptValue_SetReal(r, 1);
}

void F_AnimationSetExt(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    const int32_t track = Int(argc, a, 1);
    skeleton->SetAnimationExt(Name(argc, a, 0), track);
    if (track == 0) self->image_index = 0;
    ScriptValue_SetReal(r, 1);
}

// skeleton_animation_get and skeleton_animation_get_ext: the track is read
// only when exactly one argument is passed.
void F_AnimationGet(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetString(r, "");
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) SetText(r, skeleton->GetTrackAnimationName(argc == 1 ? Arg_Int32(a, 0) : 0));
}

void F_AnimationMix(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton || argc < 3) return;
    skeleton->SetMix(Arg_String(a, 0), Arg_String(a, 1), Arg_Float(a, 2));
    ScriptValue_SetReal(r, 1);
}

void F_AnimationClear(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) skeleton->ClearTrack(Int(argc, a, 0));
}

void F_AnimationGetFrame(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) ScriptValue_SetReal(r, skeleton->GetTrackFrame(Int(argc, a, 0)));
}

void F_AnimationSetFrame(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, 0);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (skeleton && argc >= 2) skeleton->SetTrackFrame(Arg_Int32(a, 0), Arg_Float(a, 1));
}

void F_AnimationGetDuration(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) ScriptValue_SetReal(r, skeleton->GetAnimationDuration(Name(argc, a, 0)));
}

void F_AnimationGetFrames(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, 0);
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) ScriptValue_SetReal(r, skeleton->GetAnimationFrames(Name(argc, a, 0)));
}

void F_SkinSet(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    skeleton->SetSkin(Name(argc, a, 0));
    ScriptValue_SetReal(r, 1);
}

void F_SkinGet(ScriptValue* r, CInstance* self, CInstance*, int, Args)
{
    ScriptValue_SetString(r, "");
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) SetText(r, skeleton->GetSkinName());
}

void F_AttachmentGet(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetString(r, "");
    if (CSkeletonInstance* skeleton = SkeletonOf(self)) SetText(r, skeleton->GetSlotAttachmentName(Name(argc, a, 0)));
}

// A text names the attachment; a number names a sprite, whose name is looked
// up among the attachments and made from the sprite when there is none (no
// sprite: the slot is emptied).
void F_AttachmentSet(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton || argc < 2) return;
    const char* slot = Arg_String(a, 0);
    if (a[1].Kind() == VALUE_STRING) {
        skeleton->SetAttachment(slot, Arg_String(a, 1));
    } else {
        const int32_t sprite = Arg_Int32(a, 1);
        const CSprite* found = Sprite_Get(sprite);
        const char* name = found ? Sprite_GetName(sprite) : nullptr;
        if (name && !skeleton->FindAttachment(slot, name))
            Skeleton_CreateAttachmentFromSprite(skeleton, name, sprite, 0, static_cast<float>(found->xorigin),
                                                static_cast<float>(found->yorigin), 1, 1, 0);
        skeleton->SetAttachment(slot, name);
    }
    ScriptValue_SetReal(r, 1);
}

void F_CollisionDrawSet(ScriptValue* r, CInstance* self, CInstance*, int argc, Args a)
{
    ScriptValue_SetReal(r, -1);
    CSkeletonInstance* skeleton = SkeletonOf(self);
    if (!skeleton) return;
    skeleton->drawCollision = argc > 0 && Arg_Bool(a, 0);
    ScriptValue_SetReal(r, 1);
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
    CodeFunction_RegisterTable(entries);
}
