#pragma once
// The "cdaudio" device of the media command interpreter (Host_Mci.h): the disc
// of Host_CdDisc.h, its tracks played through a player of Host_MciPlayer.h.
// Positions are written in the device's time format: "milliseconds" (from the
// start of the first track), "msf" (mm:ss:ff, 75 frames a second) or "tmsf"
// (tt:mm:ss:ff, within track tt). Without a disc it answers as a drive
// holding none.
#include "Host/Host_MciWords.h"

// A command whose second word names the device ("open cdaudio", "status cdaudio mode"...).
int32_t HMciCd_Send(const HMciWords& words, char* reply, int32_t size);
void HMciCd_Idle();
// Closes the device (the door's state and the time format stay).
void HMciCd_Close();
