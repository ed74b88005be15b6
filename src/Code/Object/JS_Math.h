#pragma once
// The Math object of the object model: its constants and functions, and the
// generator of Math.random, which is its own (a 15-bit linear congruential
// generator seeded with the same value whenever a game starts), so that the
// values repeat from run to run.
#include "Code/Code_Function.h"

struct ScriptValue;
class CInstance;

// Makes Math and names it "Math" on the global object.
void JS_InitMath();
// Seeds Math.random's generator (the game starts or restarts).
void JS_Math_Seed();

QS_BUILTIN(JS_Math_abs);
QS_BUILTIN(JS_Math_round);
QS_BUILTIN(JS_Math_atan2);
QS_BUILTIN(JS_Math_max);
QS_BUILTIN(JS_Math_min);
QS_BUILTIN(JS_Math_pow);
QS_BUILTIN(JS_Math_random);
