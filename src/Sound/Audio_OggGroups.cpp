// Sync groups as the engine's back ends see them: ids are slots of the
// group table, and an id that names no group does nothing.
#include <AL/al.h>

#include "Base/Console.h"
#include "Options/Options_Runner.h"
#include "Sound/Audio_Debug.h"
#include "Sound/Audio_Engine.h"
#include "Sound/Audio_Group.h"
#include "Sound/Audio_Ogg.h"
#include "Sound/Audio_OggAudio.h"
#include "Sound/Audio_OggSync.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Audio_Voice.h"

namespace {
constexpr uint32_t kSyncGroupPanel = 32;

SOggSyncGroup* GroupOf(int32_t id)
{
    // Null while audio is off, for an id outside the table and for an emptied slot, so callers
    // need to test only the pointer.
    return Audio_IsOn() ? OggAudio.SyncGroup(id) : nullptr;
}
}  // namespace

SOggSyncGroup* COggAudio::SyncGroup(int32_t id)
{
    // Slots are emptied rather than removed, so an id inside the table can still give null.
    return id >= 0 && id < syncGroups.length ? syncGroups.items[id] : nullptr;
}

int32_t COggAudio::CreateSyncGroup(bool loop)
{
    auto* g = new SOggSyncGroup;
    // The slot is taken before Start because the group is started with its id. When no slot can be
    // had, the group is still owned here and is deleted.
    const int32_t id = syncGroups.Add(g);
    if (id < 0) {
        delete g;
        return -1;
    }
    // As many tracks as one thread has channels.
    const int32_t capacity = threadCount > 0 ? channelTotal / threadCount : 0;
    // With 128 channels on 4 threads a group holds 32 tracks; with no threads the capacity is 0. A
    // group that fails to start leaves its slot empty, and the other ids stay valid.
    if (!g->Start(id, capacity, loop, !threadless)) {
        syncGroups.items[id] = nullptr;
        delete g;
        return -1;
    }
    return id;
}

void COggAudio::DestroySyncGroup(int32_t id)
{
    SOggSyncGroup* g = SyncGroup(id);
    if (!g) return;
    // Emptied before the delete, so the table never holds a pointer to a deleted group.
    syncGroups.items[id] = nullptr;
    delete g;  // stops and joins its thread, deletes its source and buffers
}

int32_t Audio_CreateSyncGroup(bool loop)
{
    if (!Audio_IsOn()) return -1;
    const int32_t id = OggAudio.CreateSyncGroup(loop);
    Audio_CheckALError("Audio_CreateSyncGroup");
    return id;
}

void Audio_DestroySyncGroup(int32_t group)
{
    if (GroupOf(group)) OggAudio.DestroySyncGroup(group);
}

int32_t Audio_PlayInSyncGroup(int32_t group, int32_t soundId)
{
    if (!Audio_IsOn()) return -1;
    AudioSound* sound = Audio_GetSound(soundId);
    if (!sound) {
        LogConsole->Output("Error: no sound exists for soundid %d\n", soundId);
        return -1;
    }
    if (!sound->IsOggPlayed()) {
        LogConsole->Output("Error: cannot play uncompressed sounds in a sync group\n");
        return -1;
    }
    if (!AudioGroup_IsLoaded(sound->group)) {
        LogConsole->Output("%s: Audio Group %d is not loaded\n", Audio_GetSoundName(soundId), sound->group);
        return -1;
    }
    // OpenStream opens a streamed sound by its resolvedPath, so this has to come before the sound
    // is handed over.
    Audio_ResolveStreamPath(sound);
    // Tested after the sound, so a bad sound is logged even when the group does not exist; a
    // missing group gives -1 without a message.
    if (!GroupOf(group)) return -1;
    // Source -1 because the track feeds no voice of its own, and no loop because looping was
    // chosen for the whole group when it was created.
    return OggAudio.PlaySound(-1, sound, false, 0.0f, group);
}

void Audio_StartSyncGroup(int32_t group)
{
    SOggSyncGroup* g = GroupOf(group);
    if (!g) return;
    // A track plays only while its audio group is loaded: an unloaded
    // group's file may be gone.
    MutexScope hold(g->lock);
    for (int32_t i = 0; i < g->count; ++i) {
        SOggChannel& c = g->channels[i];
        // Judged again at each start, track by track, from the sound waiting there; a track with
        // no pending sound is not playable.
        c.playable = c.pendingSound && AudioGroup_IsLoaded(c.pendingSound->group);
    }
    // Made after the flags and under the same hold of the lock, so a thread that takes the lock to
    // read the request finds them settled.
    g->Request(&SOggSyncGroup::playRequest);
}

void Audio_StopSyncGroup(int32_t group)
{
    if (SOggSyncGroup* g = GroupOf(group)) g->Request(&SOggSyncGroup::stopRequest);
}

void Audio_PauseSyncGroup(int32_t group)
{
    if (SOggSyncGroup* g = GroupOf(group)) g->Request(&SOggSyncGroup::pauseRequest);
}

void Audio_ResumeSyncGroup(int32_t group)
{
    if (SOggSyncGroup* g = GroupOf(group)) g->Request(&SOggSyncGroup::resumeRequest);
}

bool Audio_SyncGroupIsPlaying(int32_t group)
{
    SOggSyncGroup* g = GroupOf(group);
    if (!g) return false;
    g->lock.Lock();
    // Copied out under the lock; the group may change state as soon as it is released.
    const bool playing = g->isPlaying;
    g->lock.Unlock();
    return playing;
}

double Audio_GetSyncGroupTrackPos(int32_t group)
{
    SOggSyncGroup* g = GroupOf(group);
    return g ? g->TrackPosition() : -1.0;
}

void Audio_SetSyncGroupDebug(int32_t group)
{
    OggAudio.debugSyncGroup = group;
    // Replaces the whole of DebugFlags, so any other flag set there is cleared as well.
    DebugFlags = group == -1 ? 0 : kSyncGroupPanel;
}

// The panel reads what the group's thread writes without its lock, as a
// display that may be a block behind.
bool Audio_SyncGroupDebugState(AudioSyncGroupState* state)
{
    SOggSyncGroup* g = GroupOf(OggAudio.debugSyncGroup);
    if (!g) return false;
    *state = AudioSyncGroupState{};
    state->index = OggAudio.debugSyncGroup;
    state->count = g->count;
    state->fails = g->fails;
    state->outChannels = g->outChannels;
    alGetSourcei(g->source, AL_BUFFERS_QUEUED, &state->queued);
    alGetSourcei(g->source, AL_SAMPLE_OFFSET, &state->sampleOffset);
    // Preset so that a failed query shows as initial, like any state not matched below.
    ALint sourceState = AL_INITIAL;
    alGetSourcei(g->source, AL_SOURCE_STATE, &sourceState);
    state->sourceState = sourceState == AL_PLAYING  ? AudioSyncGroupState::kPlaying
                         : sourceState == AL_PAUSED ? AudioSyncGroupState::kPaused
                         : sourceState == AL_STOPPED ? AudioSyncGroupState::kStopped
                                                     : AudioSyncGroupState::kInitial;
    return true;
}

bool Audio_SyncGroupDebugTrack(int32_t channel, AudioSyncTrackState* track)
{
    SOggSyncGroup* g = GroupOf(OggAudio.debugSyncGroup);
    if (!g || channel < 0 || channel >= g->count) return false;
    const SOggChannel& c = g->channels[channel];
    // A track that has not been opened yet has only its pending sound to show.
    AudioSound* sound = c.sound ? c.sound : c.pendingSound;
    *track = AudioSyncTrackState{};
    track->rate = 44100;
    if (sound) {
        // The length and format are read from the data only while the rate is unknown; if that
        // fails, the track keeps the 44100 set above.
        if (sound->sampleRate <= 0) OggAudio.ReadSoundInfo(sound);
        track->fileName = sound->fileName ? sound->fileName : "";
        track->channels = sound->channels;
        if (sound->sampleRate > 0) track->rate = sound->sampleRate;
        track->audible = sound->gain > 0.01f;
    }
    track->totalSamples = c.totalSamples;
    // The group's position wrapped to this track's length: 100000 in a track of 44100 shows as
    // 11800. Until a stream is opened the total is INT64_MAX, so nothing wraps; a total of zero or
    // less shows 0.
    track->position = c.totalSamples > 0 ? g->position % c.totalSamples : 0;
    return true;
}
