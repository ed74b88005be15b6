/*
 * Drives playback: it starts, stops and pauses voices by id and advances the whole engine once per
 * frame. An id is first sorted into voice or sound by its range; a voice id reaches one voice, a
 * sound id all voices playing that sound. Requests such as fades and soft stops only leave
 * counters on the records, and Audio_Tick carries them out over the following frames. Audio_IsOn
 * guards the public operations, because without an open device there is no context for the OpenAL
 * calls.
 */
#include "Sound/Audio_Engine.h"

#include <AL/al.h>

#include "Base/Console.h"
#include "GameData/GameOptions.h"
#include "Host/Host_Audio.h"
#include "Options/Options_Runner.h"
#include "Sound/Audio_BufferSound.h"
#include "Sound/Audio_Emitter.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Listener.h"
#include "Sound/Audio_Recorder.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Audio_Voice.h"

namespace {
constexpr uint32_t kPlayingSourcesPanel = 16;

bool IsVoiceId(int32_t id)
{
    return id >= kAudioVoiceIdBase;
}

// Applies f to the voice of a voice id, or to every active voice of a sound id.
template <typename F>
void ForEachVoiceOf(int32_t id, F f)
{
    // A voice id that is no longer found calls f for nothing, so queries on a finished voice
    // answer false.
    if (IsVoiceId(id)) {
        if (AudioVoice* v = Audio_FindVoice(id)) f(v);
        return;
    }
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) {
        AudioVoice* v = Audio_VoiceAt(i);
        if (v->active && v->soundId == id) f(v);
    }
}

template <typename F>
bool AnyVoiceOf(int32_t id, F test)
{
    bool found = false;
    // The walk cannot be cut short, but once one voice has passed, the test is not run on the
    // others.
    ForEachVoiceOf(id, [&](AudioVoice* v) { found = found || test(v); });
    return found;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v;
}

void TickVoice(AudioVoice* v)
{
    if (v->stopCountdown != 0) {
        // A soft stop mutes at once and stops for good two frames later.
        ++v->stopCountdown;
        // From a count of 1, the first tick makes it 2 and the second makes it 3, where the voice
        // is stopped for good. A count that gets past 3 returns to 0, which ends the soft-stop
        // state.
        if (v->stopCountdown > 3) v->stopCountdown = 0;
        else if (v->stopCountdown == 3) Audio_StopVoice(v, true);
        // A stopping voice gets no fade step and no gain update, since a new gain would make the
        // muted source audible again.
        return;
    }
    if (v->fadeFrames > 0) {
        // Clamping each step keeps rounding in the summed steps from carrying the gain outside
        // 0..1.
        v->gain = Clamp01(v->gain + v->fadeStep);
        --v->fadeFrames;
    }
    const ALuint source = Audio_VoiceSource(v);
    if (source != 0) alSourcef(source, AL_GAIN, Audio_EffectiveGain(v));
}
}  // namespace

bool Audio_IsEnabled()
{
    return GameOptions.newAudioEngine && !NoAudio;
}

bool Audio_IsOn()
{
    return Audio_IsEnabled() && HAudio_IsOpen();
}

bool Audio_CheckALError(const char* label)
{
    // Reading the error also clears it, so each error is reported by just one check.
    const ALenum code = alGetError();
    if (code == AL_NO_ERROR) return false;
    if (label) LogConsole->Output("OpenAL error: %d (%s)\n", code, label);
    else LogConsole->Output("OpenAL error: %d\n", code);
    return true;
}

void Audio_Init()
{
    // This comes before the Audio_IsOn test, which would return first and leave the game's choice
    // set.
    if (NoAudio) {
        GameOptions.newAudioEngine = false;
        return;
    }
    if (!Audio_IsOn()) return;
    Audio_ResetListener();
    Audio_CreateSources(kAudioDefaultSources);
    alDistanceModel(AL_INVERSE_DISTANCE);
    Audio_UpdateListener();  // the listener record is the one orientation OpenAL hears with
    Audio_CheckALError("Audio_Init");
}

void Audio_Quit()
{
    // The sounds are forgotten even when the engine never played, so that
    // the next game read starts from an empty table.
    if (Audio_IsOn()) {
        // Sources go before the buffer sounds, because OpenAL refuses to delete a buffer that is
        // still attached to a source.
        Audio_DeleteSources();
        Audio_FreeBufferSounds();
    }
    Audio_FreeEmitters();
    Audio_FreeRecorders();
    AudioGroup_Free();
    Audio_FreeAssets();
}

void Audio_Tick()
{
    if (!Audio_IsOn()) return;
    AudioGroupTable_Update();
    Audio_UpdateListener();
    Audio_CheckALError("Audio_Tick Start");
    OggAudio_Update();
    Audio_ForEachSound([](AudioSound* sound) {
        if (sound->fadeFrames <= 0) return;
        sound->gain = Clamp01(sound->gain + sound->fadeStep);
        --sound->fadeFrames;
    });
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) {
        AudioVoice* v = Audio_VoiceAt(i);
        if (v->active) TickVoice(v);
    }
    // Placed after the voice loop, so that a voice stopped for good there can leave its emitter in
    // the same tick.
    Audio_UpdateEmitters();
    Audio_CollectRecordings();
    Audio_ReclaimAllQueues();
    Audio_CheckALError("Audio_Tick End");
}

int32_t Audio_PlaySimple(int32_t soundId, double priority, int32_t loop)
{
    if (!Audio_IsOn()) return -1;
    AudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        LogConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return 0;
    }
    if (!AudioGroup_IsLoaded(sound->group)) {
        LogConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetSoundName(soundId), sound->group);
        return -1;
    }
    AudioVoice* voice = Audio_AllocVoice(soundId, static_cast<float>(priority));
    if (!voice) return -1;
    // A queue that is already playing must not be started a second time; the call returns before
    // the voice is renewed, so its settings stay as they are.
    if (Audio_IsQueueId(soundId)) {
        ALint state = AL_INITIAL;
        alGetSourcei(Audio_VoiceSource(voice), AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) return -1;  // the queue plays already
    }
    // Clears an error left by earlier calls, which would otherwise be blamed on this sound below.
    const ALenum pending = alGetError();
    if (pending != AL_NO_ERROR) LogConsole->Output("Error before playing sample %d\n", pending);
    // Only a positive loop value repeats the sound; 0 and negative values play it once.
    Audio_RenewVoice(voice, soundId, loop > 0, static_cast<float>(priority));
    Audio_PlaceAtListener(voice, sound->gain, sound->pitch);
    Audio_StartVoice(sound, voice);
    const ALenum code = alGetError();
    if (code != AL_NO_ERROR) LogConsole->Output("Error playing simple sound %d\n", code);
    return voice->voiceId;
}

void Audio_StopSound(int32_t id)
{
    if (!Audio_IsOn()) return;
    if (IsVoiceId(id)) {
        Audio_StopVoice(Audio_FindVoice(id), false);
        return;
    }
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) {
        AudioVoice* v = Audio_VoiceAt(i);
        // Voices that were already asked to stop are passed over, so repeated calls do not issue
        // the stop again.
        if (v->soundId == id && !v->stopRequested) Audio_StopVoice(v, false);
    }
}

void Audio_StopAll(int32_t immediate)
{
    if (!Audio_IsOn()) return;
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) Audio_StopVoice(Audio_VoiceAt(i), immediate != 0);
}

void Audio_PauseSound(int32_t id)
{
    if (Audio_IsOn()) ForEachVoiceOf(id, Audio_PauseVoice);
}

void Audio_ResumeSound(int32_t id)
{
    if (Audio_IsOn()) ForEachVoiceOf(id, Audio_ResumeVoice);
}

void Audio_PauseAll()
{
    if (!Audio_IsOn()) return;
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) Audio_PauseVoice(Audio_VoiceAt(i));
}

void Audio_ResumeAll()
{
    if (!Audio_IsOn()) return;
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) Audio_ResumeVoice(Audio_VoiceAt(i));
}

bool Audio_IsPlaying(int32_t id)
{
    return Audio_IsOn() && AnyVoiceOf(id, Audio_VoiceIsPlaying);
}

bool Audio_IsPaused(int32_t id)
{
    return Audio_IsOn() && AnyVoiceOf(id, Audio_VoiceIsPaused);
}

void Audio_SetDebug(bool on)
{
    // The whole of DebugFlags is replaced, so any other bit set in it is lost when the panel is
    // switched on or off.
    DebugFlags = on ? kPlayingSourcesPanel : 0;
}

void Audio_SetChannelCount(int32_t count)
{
    if (!Audio_IsOn()) return;
    const int32_t offered = HAudio_MaxSources();
    if (count < 2) count = 2;
    if (count > offered) count = offered;
    // Rounds up to a multiple of 4, then back down if that passes the device's limit. With 30
    // asked for and 64 offered the result is 32; with only 30 offered, 32 is too many and it
    // becomes 28. A device offering fewer than 4 gives all it has.
    count = (count + 3) / 4 * 4;
    if (count > offered) count = offered >= 4 ? offered - offered % 4 : offered;
    // An unchanged count returns here, so the sources in use are not deleted for nothing.
    if (count == Audio_GetSourceCount()) return;
    LogConsole->Output("Audio setting channel count to %d\n", count);
    // The old sources are deleted first, so the two sets never count against the device's limit
    // together.
    Audio_DeleteSources();
    Audio_CreateSources(count);
}
