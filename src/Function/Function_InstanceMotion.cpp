/*
 * Passes motion and path calls from game code on to the calling instance, and does nothing when
 * there is none.
 */
#include "Function/Function_InstanceMotion.h"

#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "World/Instance.h"

QS_BUILTIN(F_MotionSet)
{
    const float dir = Arg_Float(args, 0);
    const float speed = Arg_Float(args, 1);
    if (!self) return;
    self->SetDirection(dir);
    self->SetSpeed(speed);
}

QS_BUILTIN(F_MotionAdd)
{
    const float dir = Arg_Float(args, 0);
    const float length = Arg_Float(args, 1);
    if (self) self->AddMotion(dir, length);
}

QS_BUILTIN(F_PathStart)
{
    const int32_t path = Arg_Int32(args, 0);
    const float speed = Arg_Float(args, 1);
    const int32_t endAction = Arg_Int32(args, 2);
    const bool absolute = Arg_Bool(args, 3);
    // SetPath takes the opposite flag, so the script's absolute argument is inverted.
    if (self) self->SetPath(path, speed, 1.0f, 0.0f, !absolute, endAction);
}

QS_BUILTIN(F_PathEnd)
{
    // Ending a path means setting path -1 at speed 0.
    if (self) self->SetPath(-1, 0.0f, 1.0f, 0.0f, false, 0);
}
