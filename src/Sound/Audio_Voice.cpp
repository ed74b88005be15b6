/*
 * Shares a limited pool of OpenAL sources among plays, through voice records tied to a source by
 * index. A new play takes a voice from Audio_AllocVoice, clears it with Audio_RenewVoice and
 * starts it with Audio_StartVoice, which uses a whole buffer, queued buffers or an Ogg channel.
 * Ogg channels go by the same source index, so stopping, pausing and resuming such a voice is left
 * to the Ogg calls. Audio_CreateSources has to run first, since without sources no voice can be
 * made.
 */
#include "Sound/Audio_Voice.h"

#include <AL/al.h>

#include <cstring>

#include "Base/Array.h"
#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Host/Host_Audio.h"
#include "IO/LoadSave.h"
#include "Sound/Audio_BufferSound.h"
#include "Sound/Audio_Emitter.h"
#include "Sound/Audio_Engine.h"
#include "Sound/Audio_Listener.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_Sound.h"

namespace {
cARRAY_CLASS<AudioVoice> s_voices;  // in creation order; voice i owns source i
ALuint* s_sources = nullptr;
int32_t s_sourceCount = 0;
int32_t s_nextVoiceId = kAudioVoiceIdBase + 1;

ALint SourceState(const AudioVoice* voice)
{
    // A voice without a source reads as AL_INITIAL, which Audio_AllocVoice takes as free.
    ALint state = AL_INITIAL;
    const ALuint source = Audio_VoiceSource(voice);
    if (source != 0) alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

bool IsOggPlayedSound(int32_t soundId)
{
    const AudioSound* sound = Audio_GetSound(soundId);
    return sound && sound->IsOggPlayed();
}

// A voice of a play queue keeps its source while buffers wait on it.
bool HoldsQueuedBuffers(const AudioVoice* voice)
{
    if (!Audio_IsQueueId(voice->soundId)) return false;
    ALint queued = 0;
    // The source's state is not enough here: a queue's source can have stopped with buffers still
    // attached, and would look idle.
    if (const ALuint source = Audio_VoiceSource(voice)) alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    return queued > 0;
}
}  // namespace

void Audio_ResolveStreamPath(AudioSound* sound)
{
    if (!sound->streamed || sound->resolvedPath || !sound->fileName) return;
    char path[LOADSAVE_PATH_SIZE];
    LoadSave_MakeBundlePath(path, sizeof path, sound->fileName);
    if (path[0] == '\0' || !LoadSave_BundleFileExists(sound->fileName)) return;
    sound->resolvedPath = Audio_CopyText(path);
}

void Audio_CreateSources(int32_t count)
{
    // Never more sources than the device offers: the Ogg channels split them
    // in fours, so a smaller device gives a multiple of 4 where it can.
    const int32_t offered = HAudio_MaxSources();
    if (count > offered) {
        // An offer of 30 when 32 are asked for gives 28; an offer of 3 is used as it is.
        const int32_t fitted = offered >= 4 ? offered - offered % 4 : offered;
        LogConsole->Output("Audio: the device offers %d sources; using %d of the %d asked for\n", offered, fitted,
                           count);
        count = fitted;
    }
    if (count < 0) count = 0;
    // Room for at least one name is asked for, so a null result means a failed allocation and not
    // a count of zero.
    s_sources = static_cast<ALuint*>(QS_ALLOC(sizeof(ALuint) * static_cast<size_t>(count > 0 ? count : 1), true));
    s_sourceCount = 0;
    // Clears an error left by earlier calls, which the check in the loop would otherwise blame on
    // the first source.
    alGetError();
    // One at a time, so that a device that runs out still leaves the ones made.
    for (int32_t i = 0; s_sources && i < count; ++i) {
        alGenSources(1, &s_sources[i]);
        if (alGetError() != AL_NO_ERROR) {
            LogConsole->Output("Error creating audio sources %d\n", count);
            break;
        }
        // Only sources really made are counted. If the 21st of 32 fails, the limit is 20 and the
        // indexes 0 to 19 are valid.
        ++s_sourceCount;
    }
    OggAudio_Init(4, s_sourceCount);
    Audio_CheckALError("Audio_CreateSources");
}

void Audio_DeleteSources()
{
    for (int32_t i = 0; i < s_voices.length; ++i) Audio_StopVoice(s_voices.items[i], true);
    // Comes after the stops, which call OggAudio_Stop for Ogg-played voices, and before the
    // sources go that the channels play on.
    OggAudio_Quit();
    for (int32_t i = 0; i < s_sourceCount; ++i) alSourcei(s_sources[i], AL_BUFFER, 0);
    if (s_sourceCount > 0) alDeleteSources(s_sourceCount, s_sources);
    QS_FREE(s_sources);
    s_sources = nullptr;
    s_sourceCount = 0;
    // Pointers from Audio_VoiceAt or the find calls are no longer valid after this.
    s_voices.SetLength(0);
}

int32_t Audio_GetSourceCount()
{
    return s_sourceCount;
}

int32_t Audio_VoiceCount()
{
    return s_voices.length;
}

AudioVoice* Audio_VoiceAt(int32_t index)
{
    return index >= 0 && index < s_voices.length ? s_voices.items[index] : nullptr;
}

uint32_t Audio_VoiceSource(const AudioVoice* voice)
{
    // 0 is not a valid OpenAL source name, so callers can test for it before touching the source.
    if (!voice || voice->sourceIndex < 0 || voice->sourceIndex >= s_sourceCount) return 0;
    return s_sources[voice->sourceIndex];
}

uint32_t Audio_SourceAt(int32_t index)
{
    return index >= 0 && index < s_sourceCount ? s_sources[index] : 0;
}

AudioVoice* Audio_FindVoice(int32_t voiceId)
{
    for (int32_t i = 0; i < s_voices.length; ++i) {
        AudioVoice* v = s_voices.items[i];
        // Once a soft stop begins, the id no longer finds its voice, although the voice is still
        // active.
        if (v->active && v->stopCountdown == 0 && v->voiceId == voiceId) return v;
    }
    return nullptr;
}

AudioVoice* Audio_FindVoiceBySound(int32_t soundId)
{
    for (int32_t i = 0; i < s_voices.length; ++i) {
        AudioVoice* v = s_voices.items[i];
        if (v->stopCountdown == 0 && v->soundId == soundId) return v;
    }
    return nullptr;
}

// Tries the cheapest choice first: the voice a queue already has, then one that is finished, then
// a new one, and only then a steal. The voice still carries its last play's settings, so
// Audio_RenewVoice has to follow.
AudioVoice* Audio_AllocVoice(int32_t soundId, float priority)
{
    if (!Audio_IsOn()) return nullptr;
    const bool streamedRequest = IsOggPlayedSound(soundId);
    if (Audio_IsQueueId(soundId) && Audio_GetSound(soundId))
        if (AudioVoice* v = Audio_FindVoiceBySound(soundId)) return v;
    for (int32_t i = 0; i < s_voices.length; ++i) {
        AudioVoice* v = s_voices.items[i];
        // Only this pass spares such voices; the steal further down may still take one of low
        // priority.
        if (HoldsQueuedBuffers(v)) continue;
        if (!v->active) return v;
        if (!v->oggPlayed) {
            const ALint state = SourceState(v);
            // A play that ran to its end is still marked active, so the source's state is what
            // shows that it is over. Audio_FreeVoice then detaches the old buffer before the voice
            // is reused.
            if (state == AL_STOPPED || state == AL_INITIAL) {
                Audio_FreeVoice(v);
                return v;
            }
        } else if (v->stopRequested && streamedRequest && v->stopCountdown == 0) {
            // Only another Ogg-played sound may take a voice whose channel is still stopping,
            // because the channel may not have let go of the source.
            if (v->emitter) v->emitter->RemoveVoice(v);
            return v;
        }
    }
    if (s_voices.length < s_sourceCount) {
        AudioVoice* v = new AudioVoice;
        // Voices are added at the end and removed only all together, so position and source index
        // stay equal.
        v->sourceIndex = s_voices.length;
        const int32_t at = s_voices.length;
        if (!s_voices.SetLength(at + 1)) {
            delete v;
            return nullptr;
        }
        s_voices.items[at] = v;
        return v;
    }
    // Steal the lowest priority below the request; the earliest wins a tie.
    AudioVoice* chosen = nullptr;
    for (int32_t i = 0; i < s_voices.length; ++i) {
        AudioVoice* v = s_voices.items[i];
        // Stopping an Ogg-played voice only asks its channel to stop, so its source is not free at
        // once for a plain buffer.
        if (v->oggPlayed && !streamedRequest) continue;
        // With priorities 1, 0.5 and 0.5, a request at 0.8 takes the second voice. A request at
        // 0.5 takes none and the result is null, since the priority has to be strictly lower.
        if (v->priority < priority && (!chosen || v->priority < chosen->priority)) chosen = v;
    }
    if (chosen) Audio_StopVoice(chosen, true);
    return chosen;
}

// The source index is kept, since it ties the voice to its source. The active, oggPlayed and
// stopRequested flags are left to Audio_StartVoice, which sets them once the play has begun.
void Audio_RenewVoice(AudioVoice* voice, int32_t soundId, bool loop, float priority)
{
    // A stolen Ogg-played voice stays on its emitter and in its soft stop
    // until its channel lets it go: neither may reach the new play.
    if (voice->emitter) voice->emitter->RemoveVoice(voice);
    voice->stopCountdown = 0;
    // The new id also cuts off the earlier play: a caller still holding the old id finds nothing
    // instead of controlling the new sound.
    voice->voiceId = s_nextVoiceId++;  // ids are never handed out twice in a process
    voice->soundId = soundId;
    voice->loop = loop;
    voice->priority = priority;
    voice->pitch = 1.0f;
    voice->gain = 1.0f;
    voice->fadeStep = 0.0f;
    voice->fadeFrames = 0;
    voice->listenerMask = Audio_GetListenerMask();
}

bool Audio_StartVoice(AudioSound* sound, AudioVoice* voice)
{
    bool started = false;
    // Tested first because a queue's data is already waiting on the source, so playing it needs no
    // buffer from the sound.
    if (Audio_IsQueueId(voice->soundId)) {
        alSourcePlay(Audio_VoiceSource(voice));
        started = true;
    } else if (sound->IsOggPlayed()) {
        Audio_ResolveStreamPath(sound);
        started = OggAudio_PlaySound(voice->sourceIndex, sound, voice->loop, sound->startPosition) != -1;
    } else if (sound->alBuffer > 0) {
        // Reached only with a real buffer. A sound whose alBuffer is -1 or 0 starts nothing, and
        // the result is false.
        const ALuint source = Audio_VoiceSource(voice);
        alSourcei(source, AL_BUFFER, sound->alBuffer);
        if (alGetError() != AL_NO_ERROR) LogConsole->Output("Error setting sample buffer\n");
        // Set for either case, because the source keeps the looping flag of its last play.
        alSourcei(source, AL_LOOPING, voice->loop ? AL_TRUE : AL_FALSE);
        if (sound->startPosition > 0.0f) {
            // Set before playing, so that the start of the sound is not heard first.
            alSourcef(source, AL_SEC_OFFSET, sound->startPosition);
            Audio_CheckALError("set track position offset failed");
        }
        alSourcePlay(source);
        started = true;
    }
    // After a failed start the flags stay as they were, so a voice that was inactive can be handed
    // out again.
    if (started) {
        voice->stopRequested = false;
        voice->oggPlayed = sound->IsOggPlayed();
        voice->active = true;
    }
    return started;
}

void Audio_StopVoice(AudioVoice* voice, bool immediate)
{
    // Queue voices pass even when inactive, since they may still hold buffers that Audio_FreeVoice
    // has to reclaim.
    if (!Audio_IsOn() || !voice || (!voice->active && !Audio_IsQueueId(voice->soundId))) return;
    if (!immediate) {
        // A second soft stop must not set the countdown back to 1.
        if (voice->stopCountdown != 0) return;
        voice->stopCountdown = 1;
        voice->gain = 0.0f;
        voice->priority = -1000000000.0f;  // taken first by the next steal
        // The source is muted but keeps running, and the voice stays active while the countdown is
        // on.
        alSourcef(Audio_VoiceSource(voice), AL_GAIN, 0.0f);
        return;
    }
    voice->stopRequested = true;
    if (voice->oggPlayed) {
        // Audio_FreeVoice is not called here: the voice stays active, with stopRequested set,
        // until its channel lets it go.
        OggAudio_Stop(voice->sourceIndex);
        return;
    }
    // The source has to stop before Audio_FreeVoice, as OpenAL refuses to change the buffer of a
    // playing or paused source.
    alSourceStop(Audio_VoiceSource(voice));
    const ALenum code = alGetError();
    if (code != AL_NO_ERROR) LogConsole->Output("Error stopping sound %d error code %d\n", voice->soundId, code);
    Audio_FreeVoice(voice);
}

void Audio_FreeVoice(AudioVoice* voice)
{
    voice->active = false;
    voice->stopCountdown = 0;
    voice->stopRequested = false;
    if (voice->emitter) voice->emitter->RemoveVoice(voice);
    // Needs the sound id of the play that is ending, so a voice must be freed before
    // Audio_RenewVoice overwrites it.
    Audio_ReclaimQueueBuffers(voice, voice->soundId, true);
    const ALuint source = Audio_VoiceSource(voice);
    // Buffer 0 detaches whatever the source held; OpenAL will not delete a buffer while a source
    // still uses it.
    if (source != 0) alSourcei(source, AL_BUFFER, 0);
}

void Audio_PauseVoice(AudioVoice* voice)
{
    if (!voice->active) return;
    if (voice->oggPlayed) {
        OggAudio_Pause(voice->sourceIndex);
        return;
    }
    // A source that has already finished is left as it is. A paused voice stays active, and its
    // AL_PAUSED state keeps Audio_AllocVoice from taking it as finished.
    if (SourceState(voice) != AL_PLAYING) return;
    alSourcePause(Audio_VoiceSource(voice));
    const ALenum code = alGetError();
    if (code != AL_NO_ERROR) LogConsole->Output("Error pausing sound %d error code %d\n", voice->soundId, code);
}

void Audio_ResumeVoice(AudioVoice* voice)
{
    if (!voice->active) return;
    if (voice->oggPlayed) {
        OggAudio_Resume(voice->sourceIndex);
        return;
    }
    // alSourcePlay on a source that is already playing would start it again from the beginning, so
    // only a paused one is resumed.
    if (SourceState(voice) != AL_PAUSED) return;
    alSourcePlay(Audio_VoiceSource(voice));
    const ALenum code = alGetError();
    if (code != AL_NO_ERROR) LogConsole->Output("Error resuming sound %d error code %d\n", voice->soundId, code);
}

bool Audio_VoiceIsPlaying(const AudioVoice* voice)
{
    if (!voice->active) return false;
    // An Ogg-played voice counts as playing until it turns inactive, even after its stop was
    // requested.
    if (voice->oggPlayed) return true;
    const ALint state = SourceState(voice);
    return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_VoiceIsPaused(const AudioVoice* voice)
{
    // For a paused voice both this and Audio_VoiceIsPlaying are true.
    return voice->active && SourceState(voice) == AL_PAUSED;
}

void Audio_ApplyVoiceGain(AudioVoice* voice)
{
    // Without the countdown test, a gain change during a soft stop would make the muted sound
    // heard again.
    if (!voice->active || voice->stopCountdown != 0) return;
    const ALuint source = Audio_VoiceSource(voice);
    if (source != 0) alSourcef(source, AL_GAIN, Audio_EffectiveGain(voice));
}

void Audio_PlaceAtListener(AudioVoice* voice, float gain, float pitch)
{
    const ALuint source = Audio_VoiceSource(voice);
    alSourcef(source, AL_MAX_DISTANCE, 100000.0f);
    alSourcef(source, AL_GAIN, gain);
    alSourcef(source, AL_PITCH, pitch);
    // With relative placement the zero position below means the listener itself, so the sound
    // follows the listener without updates.
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    // A positioned play before may have left its falloff, which would change
    // the gain even at the listener.
    alSourcef(source, AL_REFERENCE_DISTANCE, 1.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 1.0f);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    // A velocity left from a positioned play could shift the pitch through the Doppler effect.
    alSource3f(source, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
}

float Audio_EffectiveGain(const AudioVoice* voice)
{
    const AudioSound* sound = Audio_GetSound(voice->soundId);
    // A voice at 0.5, a sound at 0.8 and an emitter at 0.5 give 0.2. A missing sound or emitter
    // counts as 1, so it leaves the product unchanged.
    return voice->gain * (sound ? sound->gain : 1.0f) * (voice->emitter ? voice->emitter->gain : 1.0f);
}

void Audio_ApplySoundGain(int32_t soundId)
{
    // Several voices may be playing the same sound, so the search does not end at the first match.
    for (int32_t i = 0; i < s_voices.length; ++i)
        if (s_voices.items[i]->soundId == soundId) Audio_ApplyVoiceGain(s_voices.items[i]);
}
