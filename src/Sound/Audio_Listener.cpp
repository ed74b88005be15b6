/*
 * Keeps one listener and a global mask in file-level state that the setters and getters share.
 * Position, velocity and orientation are stored at once but heard only after the next
 * Audio_UpdateListener, which replaces an unusable up vector on the way; the master gain goes to
 * OpenAL directly. Index 0 is the one accepted, and the setters that take an index drop their
 * values while the engine is off.
 */
#include "Sound/Audio_Listener.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>
#include <cstring>

#include "Base/Console.h"
#include "DataStructure/DS_Native.h"
#include "Sound/Audio_Engine.h"

namespace {
AudioListener s_listener;
uint32_t s_listenerMask = 1;

const char* const kNoText = nullptr;

// alGetError also clears the error, so each check reports on the calls since the previous one, and
// an error left by earlier OpenAL code shows up at the first.
void Check(const char* format)
{
    const ALenum code = alGetError();
    if (code != AL_NO_ERROR) LogConsole->Output(format, code);
}
// The orientation OpenAL hears with. An up parallel to the look-at
// direction (the default's) would collapse left and right onto the centre:
// +y is up then, or +z when the listener looks along y, so that a sound at
// a larger x than the listener's is heard on the right.
void HeardOrientation(const float* given, float* heard)
{
    std::memcpy(heard, given, 6 * sizeof(float));
    const float* at = given;
    const float* up = given + 3;
    const float cx = at[1] * up[2] - at[2] * up[1];
    const float cy = at[2] * up[0] - at[0] * up[2];
    const float cz = at[0] * up[1] - at[1] * up[0];
    const float atLength = at[0] * at[0] + at[1] * at[1] + at[2] * at[2];
    const float upLength = up[0] * up[0] + up[1] * up[1] + up[2] * up[2];
    // The squared cross product is compared with the product of the squared lengths, so the test
    // depends on the angle and not on how long the vectors are. The default look-at (0, 0, -1) and
    // up (0, 0, 1) give 0 > 1e-12, which fails, and up becomes (0, 1, 0): right, look-at cross up,
    // is then (1, 0, 0). A zero vector fails the test too, as 0 > 0.
    if (cx * cx + cy * cy + cz * cz > 1e-12f * atLength * upLength) return;
    const bool alongY = std::fabs(at[1]) > std::fabs(at[0]) && std::fabs(at[1]) > std::fabs(at[2]);
    heard[3] = 0.0f;
    heard[4] = alongY ? 0.0f : 1.0f;
    heard[5] = alongY ? 1.0f : 0.0f;
}
}  // namespace

// Changes the stored values only: the next Audio_UpdateListener hands over position, velocity and
// orientation, but not the gain.
void Audio_ResetListener()
{
    s_listener = AudioListener{};
    s_listenerMask = 1;
}

const AudioListener& Audio_Listener()
{
    return s_listener;
}

void Audio_UpdateListener()
{
    if (!alcGetCurrentContext()) return;
    alListener3f(AL_POSITION, s_listener.position[0], s_listener.position[1], s_listener.position[2]);
    Check("Error setting listener position %d\n");
    alListener3f(AL_VELOCITY, s_listener.velocity[0], s_listener.velocity[1], s_listener.velocity[2]);
    Check("Error setting listener velocity %d\n");
    float heard[6];
    // The replacement up goes into a copy, so Audio_GetListenerData still returns the orientation
    // the game set.
    HeardOrientation(s_listener.orientation, heard);
    alListenerfv(AL_ORIENTATION, heard);
    Check("Error setting listener orientation %d\n");
}

int32_t Audio_GetListenerCount()
{
    return 1;
}

int32_t Audio_GetListenerInfo(int32_t index)
{
    if (index != 0) return -1;
    return DsMap_CreateFromTriples(3, "name", 0.0, "default", "mask", 1.0, kNoText, "index", 0.0, kNoText);
}

int32_t Audio_GetListenerData(int32_t index)
{
    if (index != 0) return -1;
    const AudioListener& l = s_listener;
    return DsMap_CreateFromTriples(
        12, "x", double(l.position[0]), kNoText, "y", double(l.position[1]), kNoText, "z", double(l.position[2]),
        kNoText, "vx", double(l.velocity[0]), kNoText, "vy", double(l.velocity[1]), kNoText, "vz",
        double(l.velocity[2]), kNoText, "lookat_x", double(l.orientation[0]), kNoText, "lookat_y",
        double(l.orientation[1]), kNoText, "lookat_z", double(l.orientation[2]), kNoText, "up_x",
        double(l.orientation[3]), kNoText, "up_y", double(l.orientation[4]), kNoText, "up_z",
        double(l.orientation[5]), kNoText);
}

void Audio_SetListenerPosition(int32_t index, float x, float y, float z)
{
    if (index != 0 || !Audio_IsOn()) return;
    s_listener.position[0] = x;
    s_listener.position[1] = y;
    s_listener.position[2] = z;
}

void Audio_SetListenerVelocity(int32_t index, float x, float y, float z)
{
    if (index != 0 || !Audio_IsOn()) return;
    s_listener.velocity[0] = x;
    s_listener.velocity[1] = y;
    s_listener.velocity[2] = z;
}

void Audio_SetListenerOrientation(int32_t index, float lookX, float lookY, float lookZ, float upX, float upY,
                                  float upZ)
{
    if (index != 0 || !Audio_IsOn()) return;
    const float o[6] = {lookX, lookY, lookZ, upX, upY, upZ};
    for (int i = 0; i < 6; ++i) s_listener.orientation[i] = o[i];
}

uint32_t Audio_GetListenerMask()
{
    return s_listenerMask;
}

void Audio_SetListenerMask(uint32_t mask)
{
    s_listenerMask = mask;
}

void Audio_SetMasterGain(int32_t index, float gain)
{
    if (index != 0 || !Audio_IsOn()) return;
    // OpenAL refuses a negative gain, so -0.5 is stored and sent as 0.
    s_listener.gain = gain < 0.0f ? 0.0f : gain;
    alListenerf(AL_GAIN, s_listener.gain);
}

double Audio_GetMasterGain(int32_t index)
{
    return index == 0 && Audio_IsOn() ? s_listener.gain : 0.0;
}
