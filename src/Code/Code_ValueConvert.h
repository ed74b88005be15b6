#pragma once
// Operations every part of the runtime applies to values: conversion to
// numbers, kind names, the text form, hashing, tolerant comparison and the
// compound operators of compiled code.
#include <cstdint>

#include "Code/Code_Value.h"

struct HeapTextBuilder;

double ScriptValue_ToReal(ScriptValue* value);
int32_t ScriptValue_ToInt32(ScriptValue* value);
int64_t ScriptValue_ToInt64(ScriptValue* value);
intptr_t ScriptValue_ToPointer(ScriptValue* value);
// Const forms for values known not to be arrays (arrays convert through a write).
inline double ScriptValue_ToReal(const ScriptValue* value) { return ScriptValue_ToReal(const_cast<ScriptValue*>(value)); }

// Float to integer with a defined result for every input: NaN gives 0, values
// beyond the int64 range saturate; 32-bit results are the low 32 bits of that.
int64_t DoubleToInt64(double d);
inline int32_t DoubleToInt32(double d) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(DoubleToInt64(d)))); }

// Double to single precision; beyond the float range the result is an infinity.
float DoubleToFloat(double d);

const char* ScriptValue_KindName(const ScriptValue* value);

// Room for the text form of a number, integer, boolean or pointer value.
constexpr int kNumberTextSize = 64;
// Writes the text form of a number, integer, boolean or pointer value and its
// terminator into number (kNumberTextSize bytes); the text's length, or -1
// (nothing written) for the other kinds.
int ScriptValue_NumberText(const ScriptValue* value, char* number);
void ScriptValue_AppendText(char** cursor, char** start, int32_t* capacity, const ScriptValue* value);
// Appends the text form of value to a heap text builder.
void TextBuilder_AppendValue(HeapTextBuilder* builder, const ScriptValue* value);
char* AppendTextGrow(char** cursor, char** start, int32_t* capacity, const char* text);
// The value's text as string() gives it: a new memory-manager text the caller frees.
char* ValueToNewString(const ScriptValue* value);

uint32_t ScriptValue_Hash(const ScriptValue* value);

// The order of two values. A NaN lies neither below, at nor above any
// number: the pair is unordered, and unequal.
enum ValueOrder : int { ORDER_LESS = -1, ORDER_EQUAL = 0, ORDER_GREATER = 1, ORDER_UNORDERED = 2 };

inline int Value_OrderReversed(int order) { return order == ORDER_UNORDERED ? order : -order; }
// Two numbers, equal within tolerance; like infinities are equal, though
// their difference is NaN.
int Value_OrderNumbers(double a, double b, double tolerance);
// A 64-bit integer against a number by their real values, never through a
// rounding of either: a number past the 64-bit range lies beyond every
// integer.
int Value_OrderIntegerNumber(int64_t i, double d, double tolerance);
// Whether comparison form 1..6 (<, <=, ==, !=, >=, >) holds for an order;
// != holds exactly where == does not.
bool Value_OrderHolds(int order, int form);
// The order of a and b (ValueOrder), or -1 and +1 for a pair of kinds that
// has none: -1 when a is a number.
int Value_CompareEpsilon(const ScriptValue* a, const ScriptValue* b, double tolerance);
// Value_CompareEpsilon for sorting and for the least or greatest: a NaN
// after every number and level with another NaN, so that the order stays
// one order.
int Value_SortOrder(const ScriptValue* a, const ScriptValue* b, double tolerance);

void ScriptValue_OperatorTypeError(const char* op, const ScriptValue* lhs, const ScriptValue* rhs);
