/*
 * Sets and reads the gain and pitch of sounds and voices, telling them apart by id range. An
 * immediate gain is stored and applied to the sources straight away, while a timed one becomes a
 * step and a frame count that Audio_Tick works through. Pitch has no fade and goes to the sources
 * at once. Bad input, NaN included, is brought into range before it is stored.
 */
#include <AL/al.h>

#include "Base/Timing.h"
#include "GameData/GameHeader.h"
#include "Sound/Audio_Emitter.h"
#include "Sound/Audio_Engine.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Audio_Voice.h"
#include "World/Room_Class.h"

namespace {
constexpr float kMinPitch = 0.0039f;
constexpr float kMaxPitch = 256.0f;

// Frames per second for fades: the game-speed timer with the layer system,
// else the room speed (30 without a room). A rate below 1 (a frame longer
// than a second, a room speed of 0) counts as 1, never as a division by zero.
int32_t FadeRate()
{
    double fps = 30.0;
    if (LayerMode) fps = GameFrameTimer.GetFPS();
    else fps = Run_Room ? Run_Room->speed : 30;
    // Written as a negation so that NaN, which fails every comparison, also ends up as 1.
    if (!(fps >= 1.0)) return 1;
    // The cap comes before the cast, since converting a double too large for int32_t is undefined.
    return fps > 1000000.0 ? 1000000 : static_cast<int32_t>(fps);
}

// Sets a gain at once or starts a fade towards it.
template <typename Target>
bool SetGainOn(Target* target, float gain, int32_t timeMs)
{
    // True tells the caller to apply the gain to the sources now. False means that nothing changed
    // or that a fade has been set up, whose steps the tick will apply.
    if (timeMs <= 0) {
        if (target->gain == gain && target->fadeFrames == 0) return false;
        target->gain = gain;
        target->fadeFrames = 0;
        return true;
    }
    const int32_t frames = Audio_FadeFrames(timeMs);
    // Going from 1.0 to 0.25 in 500 ms at 30 frames per second takes 15 frames, so the step is
    // -0.75 / 15 = -0.05. A new fade starts from the gain reached so far.
    target->fadeStep = (gain - target->gain) / static_cast<float>(frames);
    target->fadeFrames = frames;
    return false;
}
}  // namespace

int32_t Audio_FadeFrames(int32_t timeMs)
{
    // Whole milliseconds make fades slightly longer in frames: at 60 per second a frame counts as
    // 16 ms, so 1000 ms takes 62 frames. Rates above 1000 would give 0 and divide by zero below.
    int32_t msPerFrame = 1000 / FadeRate();
    if (msPerFrame < 1) msPerFrame = 1;
    const int32_t frames = timeMs / msPerFrame;
    return frames < 1 ? 1 : frames;
}

void Audio_SetGain(int32_t id, double gain, int32_t timeMs)
{
    if (!Audio_IsOn()) return;
    const float target = !(gain >= 0.0) ? 0.0f : static_cast<float>(gain);
    if (id >= kAudioVoiceIdBase) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (voice && SetGainOn(voice, target, timeMs)) Audio_ApplyVoiceGain(voice);
        return;
    }
    AudioSound* sound = Audio_GetSound(id);
    if (sound && SetGainOn(sound, target, timeMs)) Audio_ApplySoundGain(id);
}

double Audio_GetGain(int32_t id)
{
    if (!Audio_IsOn()) return 0.0;
    if (id >= kAudioVoiceIdBase) {
        const AudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->gain : 0.0;
    }
    const AudioSound* sound = Audio_GetSound(id);
    // During a fade this is the gain reached so far, not the target.
    return sound ? sound->gain : 0.0;
}

void Audio_SetPitch(int32_t id, double pitch)
{
    if (!Audio_IsOn()) return;
    // The negated test sends NaN to the lowest pitch along with values that are too small.
    const float p = !(pitch >= kMinPitch) ? kMinPitch : pitch > kMaxPitch ? kMaxPitch : static_cast<float>(pitch);
    if (id >= kAudioVoiceIdBase) {
        AudioVoice* voice = Audio_FindVoice(id);
        if (!voice) return;
        voice->pitch = p;
        if (const ALuint source = Audio_VoiceSource(voice)) alSourcef(source, AL_PITCH, p);
        return;
    }
    AudioSound* sound = Audio_GetSound(id);
    if (!sound) return;
    sound->pitch = p;
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) {
        const AudioVoice* v = Audio_VoiceAt(i);
        // Voices on an emitter keep its factor: a sound pitch of 1.5 on an emitter at 2.0 sets the
        // source to 3.0. Voices in a soft stop are skipped.
        if (v->active && v->stopCountdown == 0 && v->soundId == id)
            alSourcef(Audio_VoiceSource(v), AL_PITCH, p * (v->emitter ? v->emitter->pitch : 1.0f));
    }
}

double Audio_GetPitch(int32_t id)
{
    if (!Audio_IsOn()) return 1.0;
    if (id >= kAudioVoiceIdBase) {
        const AudioVoice* voice = Audio_FindVoice(id);
        return voice ? voice->pitch : 1.0;
    }
    const AudioSound* sound = Audio_GetSound(id);
    return sound ? sound->pitch : 1.0;
}
