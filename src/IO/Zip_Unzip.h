#pragma once
// Unpacking zip archives into the save area.
#include <cstdint>

// Unpacks the archive (found in the save area, else the bundle) into the
// save-area folder destination: every entry with bytes becomes a file there,
// its folders made; entries whose path would leave the save area are not
// written, nor those packed by a method that cannot be unpacked (logged), nor
// those that need a folder where an earlier entry left a file (which stays).
// Each entry is streamed into its file whole or not at all: one whose
// data ends before its stated size, runs past it or fails its check sum is
// damaged and not written. An archive whose stated total would leave too
// little of the disk free is refused before anything is written (logged).
// The number of entries in the archive; 0 when it cannot be opened, is
// refused, or an entry could not be written. Cut short by the end of the
// process, the number of entries made before it (those land). An unpacking
// that made no entry takes back the folders it made for them.
int32_t Zip_Unzip(const char* archive, const char* destination);
