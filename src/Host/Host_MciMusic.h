#pragma once
// The frames of an MPEG audio file for a player of the media command
// interpreter (Host_MciPlayer.h).
#include "Host/Host_MciPlayer.h"

// Reads the file; false when it cannot be read.
bool HMciMusic_Frames(const char* path, HMciFrames* frames);
