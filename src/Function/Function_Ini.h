#pragma once
// The ini built-ins (part of the "File.." group): game code has one ini open
// at a time; the next open and ini_close write it back into the save area
// when it changed.

// Writes back the ini a game left open (when it changed) and lets it go, so
// that what the game wrote is kept and the next game finds none open.
void Ini_Reset();
void InitIniFunctions();
