#pragma once
// The motion and path built-ins: motion_set, motion_add, path_start, path_end
// (the instance and motion group registers them).
// None of them sets a result.
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"

class CInstance;

QS_BUILTIN(F_MotionSet);
QS_BUILTIN(F_MotionAdd);
QS_BUILTIN(F_PathStart);
QS_BUILTIN(F_PathEnd);
