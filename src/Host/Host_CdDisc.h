#pragma once
// A CD in a drive, read through the CD library: its table of tracks and the
// PCM frames of its audio (44100 Hz, 16-bit stereo, 588 frames per sector).
// The device is the one the environment variable QS_CD_DEVICE names (a drive's
// device file, or a CUE sheet of a BIN/CUE image), else the system's default
// drive. Frame numbers count from the start of the first track.
#include <cstdint>

#include "Host/Host_MciPlayer.h"

constexpr int32_t kHCdRate = 44100;
constexpr int32_t kHCdSectorFrames = 588;

struct HCdDisc;

// Null when there is no drive, no disc in it, or no track on the disc.
HCdDisc* HCdDisc_Open();
void HCdDisc_Close(HCdDisc* disc);
// True when the drive reports another disc than the one read when it opened.
bool HCdDisc_Changed(HCdDisc* disc);
// Tracks are numbered from 1.
int32_t HCdDisc_TrackCount(const HCdDisc* disc);
// The first frame of a track; the track after the last gives the end of the disc.
int64_t HCdDisc_TrackStart(const HCdDisc* disc, int32_t track);
bool HCdDisc_IsAudio(const HCdDisc* disc, int32_t track);
// The frames of the whole disc for a player; the disc must outlive the player.
HMciFrames HCdDisc_Frames(HCdDisc* disc);
// Opens the drive's tray (the disc is closed with it) or closes it; false when
// the device has no tray (an image) or refuses.
bool HCdDisc_Eject(HCdDisc** disc);
bool HCdDisc_CloseTray();
