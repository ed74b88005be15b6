/*
 * Declares the script-callable built-ins for kind tests, arrays, numbers, random and strings, so
 * that their addresses can be taken where their bodies are not visible. Each is declared through
 * QS_BUILTIN, the macro that also heads the definitions, which keeps both signatures in step.
 */
#pragma once
// The routines of the "Math.." group, shared by its three source files and
// the registrar.
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"

class CInstance;

// Kind tests, arrays and conversions.
QS_BUILTIN(F_IsBool); QS_BUILTIN(F_IsReal); QS_BUILTIN(F_IsString); QS_BUILTIN(F_IsArray);
QS_BUILTIN(F_IsUndefined); QS_BUILTIN(F_IsInt32); QS_BUILTIN(F_IsInt64); QS_BUILTIN(F_IsPtr);
QS_BUILTIN(F_IsVec3); QS_BUILTIN(F_IsVec4); QS_BUILTIN(F_IsMatrix); QS_BUILTIN(F_TypeOf);
QS_BUILTIN(F_ArrayLength1D); QS_BUILTIN(F_ArrayLength2D); QS_BUILTIN(F_ArrayHeight2D);
QS_BUILTIN(F_ArrayGet); QS_BUILTIN(F_ArraySet); QS_BUILTIN(F_ArraySetPre); QS_BUILTIN(F_ArraySetPost);
QS_BUILTIN(F_ArrayGet2D); QS_BUILTIN(F_ArraySet2D); QS_BUILTIN(F_ArraySet2DPre);
QS_BUILTIN(F_ArraySet2DPost); QS_BUILTIN(F_ArrayEquals); QS_BUILTIN(F_ArrayCreate);
QS_BUILTIN(F_ArrayCopy); QS_BUILTIN(F_Real); QS_BUILTIN(F_Int64); QS_BUILTIN(F_Ptr);

// Numbers and random.
QS_BUILTIN(F_Random); QS_BUILTIN(F_RandomRange); QS_BUILTIN(F_IRandom); QS_BUILTIN(F_IRandomRange);
QS_BUILTIN(F_RandomUseOldVersion); QS_BUILTIN(F_RandomSetSeed); QS_BUILTIN(F_RandomGetSeed);
QS_BUILTIN(F_Randomize); QS_BUILTIN(F_Abs); QS_BUILTIN(F_Round); QS_BUILTIN(F_Floor);
QS_BUILTIN(F_Ceil); QS_BUILTIN(F_Sign); QS_BUILTIN(F_Frac); QS_BUILTIN(F_Sqrt); QS_BUILTIN(F_Sqr);
QS_BUILTIN(F_Exp); QS_BUILTIN(F_Ln); QS_BUILTIN(F_Log2); QS_BUILTIN(F_Log10); QS_BUILTIN(F_Sin);
QS_BUILTIN(F_Cos); QS_BUILTIN(F_Tan); QS_BUILTIN(F_ArcSin); QS_BUILTIN(F_ArcCos);
QS_BUILTIN(F_ArcTan); QS_BUILTIN(F_ArcTan2); QS_BUILTIN(F_DSin); QS_BUILTIN(F_DCos);
QS_BUILTIN(F_DTan); QS_BUILTIN(F_DArcSin); QS_BUILTIN(F_DArcCos); QS_BUILTIN(F_DArcTan);
QS_BUILTIN(F_DArcTan2); QS_BUILTIN(F_DegToRad); QS_BUILTIN(F_RadToDeg); QS_BUILTIN(F_Power);
QS_BUILTIN(F_LogN); QS_BUILTIN(F_Min); QS_BUILTIN(F_Max); QS_BUILTIN(F_Mean);
QS_BUILTIN(F_Median); QS_BUILTIN(F_Choose); QS_BUILTIN(F_Clamp); QS_BUILTIN(F_Lerp);
QS_BUILTIN(F_PointDistance); QS_BUILTIN(F_PointDirection); QS_BUILTIN(F_LengthDirX);
QS_BUILTIN(F_LengthDirY); QS_BUILTIN(F_PointDistance3D); QS_BUILTIN(F_DotProduct);
QS_BUILTIN(F_DotProductNormalised); QS_BUILTIN(F_DotProduct3D); QS_BUILTIN(F_DotProduct3DNormalised);
QS_BUILTIN(F_MathSetEpsilon); QS_BUILTIN(F_MathGetEpsilon); QS_BUILTIN(F_AngleDifference);

// Strings.
QS_BUILTIN(F_String); QS_BUILTIN(F_StringFormat); QS_BUILTIN(F_Chr); QS_BUILTIN(F_AnsiChar);
// F_StringPos takes the substring first and the text second; it gives a 1-based character
// position, or 0 when nothing is found.
QS_BUILTIN(F_Ord); QS_BUILTIN(F_StringLength); QS_BUILTIN(F_StringPos); QS_BUILTIN(F_StringCopy);
// Past the last character, F_StringCharAt gives an empty string and F_StringOrdAt gives -1.
QS_BUILTIN(F_StringCharAt); QS_BUILTIN(F_StringOrdAt); QS_BUILTIN(F_StringByteLength);
// F_StringByteAt clamps its index into the text and reads the byte as signed, so 0xC3 gives -61.
// F_StringSetByteAt reports an index out of range and returns the text unchanged.
QS_BUILTIN(F_StringByteAt); QS_BUILTIN(F_StringSetByteAt); QS_BUILTIN(F_StringDelete);
QS_BUILTIN(F_StringInsert); QS_BUILTIN(F_StringLower); QS_BUILTIN(F_StringUpper);
// F_StringLetters and F_StringDigits keep ASCII only, so accented letters are dropped.
QS_BUILTIN(F_StringRepeat); QS_BUILTIN(F_StringLetters); QS_BUILTIN(F_StringDigits);
QS_BUILTIN(F_StringLettersDigits); QS_BUILTIN(F_StringReplace); QS_BUILTIN(F_StringReplaceAll);
// Overlaps count: "aa" occurs twice in "aaa", though F_StringReplaceAll would replace it once.
QS_BUILTIN(F_StringCount); QS_BUILTIN(F_StringHashToNewline);
