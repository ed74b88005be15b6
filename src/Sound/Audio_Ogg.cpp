/*
 * Plays Ogg sounds through decoder channels, either one per source, spread over a fixed number of
 * decoder threads, or as tracks of a sync group. A source index gives its thread by remainder and
 * its channel by quotient, and a thread starts at the first call that needs it. The OggAudio_
 * functions forward to or walk one global COggAudio. Busy flags and commands are shared with the
 * decoders and touched here under the thread's or group's lock. A regular Update flushes the
 * decoders, frees voices whose channel has gone idle and deletes destroyed streams that nothing
 * holds.
 */
#include "Sound/Audio_Ogg.h"

#include <AL/al.h>

#include "Base/Console.h"
#include "IO/LoadSave.h"
#include "Sound/Audio_OggAudio.h"
#include "Sound/Audio_OggSync.h"
#include "Sound/Audio_OggThread.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Audio_Voice.h"

COggAudio OggAudio;

namespace {
// Whether a decoder thread's channel reads the sound, or is about to.
bool ThreadReads(SOggThread& t, const AudioSound* sound)
{
    // Both pointers are compared under one hold of the lock, so a sound passing from pending to
    // current cannot be missed. An idle channel may still point at its last sound, which does not
    // count as reading.
    MutexScope hold(t.lock);
    for (int32_t i = 0; i < t.channelCount; ++i) {
        const SOggChannel& c = t.channels[i];
        if (c.busy && (c.sound == sound || c.pendingSound == sound)) return true;
    }
    return false;
}

// Whether a track of the sync group holds the sound: reads it, or has a
// command for it still to take; with listed, whether any track is of it.
bool TrackHolds(SOggSyncGroup& g, const AudioSound* sound, bool listed)
{
    MutexScope hold(g.lock);
    for (int32_t i = 0; i < g.count; ++i) {
        const SOggChannel& c = g.channels[i];
        // A track keeps its sound in pendingSound even when idle, so without listed it counts only
        // while busy or with a command not yet taken.
        if (c.pendingSound == sound && (listed || c.busy || c.command != 0)) return true;
    }
    return false;
}

// Whether a decoder or a sync group's track holds the sound; with listed,
// also any track of it at all: a sync group opens its streams again at each
// start, so a stream's record outlives every listing.
bool Holds(const AudioSound* sound, bool listed)
{
    for (int32_t t = 0; t < OggAudio.threadCount; ++t) {
        SOggThread& thread = OggAudio.threads[t];
        if (thread.started && ThreadReads(thread, sound)) return true;
    }
    for (int32_t i = 0; i < OggAudio.syncGroups.length; ++i) {
        SOggSyncGroup* g = OggAudio.syncGroups.items[i];
        if (g && TrackHolds(*g, sound, listed)) return true;
    }
    return false;
}

void FreeFinishedVoices(SOggThread& t)
{
    for (int32_t i = 0; i < t.channelCount; ++i) {
        const SOggChannel& c = t.channels[i];
        // Source indices rise along a thread's channels (thread 1 of 4 has 1, 5, 9 and so on), so
        // the first one past the voice table ends the walk.
        if (c.sourceIndex >= Audio_VoiceCount()) break;
        AudioVoice* voice = Audio_VoiceAt(c.sourceIndex);
        if (!voice->active || !voice->oggPlayed) continue;
        // The lock covers the read alone; Audio_FreeVoice runs without it.
        t.lock.Lock();
        const bool busy = c.busy;
        t.lock.Unlock();
        if (!busy) Audio_FreeVoice(voice);
    }
}

void DeleteReleasedStreams()
{
    // Going down keeps the remaining slots valid if a deletion shortens the table.
    for (int32_t slot = Audio_TableLength(AudioTable::Stream) - 1; slot >= 0; --slot) {
        const AudioSound* stream = Audio_TableSound(AudioTable::Stream, slot);
        if (stream && stream->destroyed && !Holds(stream, true))
            Audio_DeleteTableSound(AudioTable::Stream, slot);
    }
}
}  // namespace

void COggAudio::Init(int32_t count, int32_t sourceCount)
{
    // Ends any earlier threads and sync groups, so Init can be called again.
    Quit();
    // At least one thread, since sources are divided by this count.
    threadCount = count > 0 ? count : 1;
    // Rounded down so that every thread has equally many channels: 30 sources on 4 threads give
    // 28, 7 each, and sources 28 and 29 get no channel.
    channelTotal = sourceCount - sourceCount % threadCount;
    threads = new SOggThread[static_cast<size_t>(threadCount)];
}

SOggThread* COggAudio::ThreadOf(int32_t source, int32_t* channel)
{
    if (source < 0 || source >= channelTotal || threadCount == 0) return nullptr;
    // With 4 threads, source 9 is channel 2 of thread 1.
    SOggThread& t = threads[source % threadCount];
    *channel = source / threadCount;
    // With threadless set no system thread is asked for, and OggAudio_RunCycles does the decoding
    // instead.
    if (!t.started && !t.Start(source % threadCount, threadCount, channelTotal / threadCount, channelTotal, !threadless))
        return nullptr;
    return &t;
}

// Unlike ThreadOf this starts nothing: a source whose thread has not started yet has no channel.
SOggChannel* COggAudio::FindChannel(int32_t source, int32_t group)
{
    if (group >= 0) {
        SOggSyncGroup* g = SyncGroup(group);
        if (!g) return nullptr;
        for (int32_t i = 0; i < g->capacity; ++i)
            if (g->channels[i].sourceIndex == source) return &g->channels[i];
        return nullptr;
    }
    if (source < 0 || source >= channelTotal) return nullptr;
    SOggThread& t = threads[source % threadCount];
    return t.started ? &t.channels[source / threadCount] : nullptr;
}

int32_t COggAudio::PlaySound(int32_t source, AudioSound* sound, bool loop, float startSeconds, int32_t group)
{
    if (sound->streamed && !sound->resolvedPath) {
        LogConsole->Output("COggAudio::PlaySound- could not find audio file for sound %s\n",
                           sound->fileName ? sound->fileName : "");
        return -1;
    }
    if (group >= 0) {
        SOggSyncGroup* g = SyncGroup(group);
        // A sync group takes just the sound; source, loop and start time are not passed on.
        return g ? g->SetPlay(sound) : -1;
    }
    int32_t channel = 0;
    // A thread that cannot start would leave the voice waiting for a channel forever.
    SOggThread* t = ThreadOf(source, &channel);
    if (!t) return -1;
    t->SetPlay(channel, sound, loop, startSeconds);
    // The number counts within the source's own thread, so sources of different threads can return
    // the same one.
    return channel;
}

void COggAudio::Stop(int32_t source)
{
    int32_t channel = 0;
    if (SOggThread* t = ThreadOf(source, &channel)) t->Stop(channel);
}

void COggAudio::Pause(int32_t source)
{
    int32_t channel = 0;
    SOggThread* t = ThreadOf(source, &channel);
    if (!t) return;
    SOggChannel& c = t->channels[channel];
    t->lock.Lock();
    // The flag is set whatever the source is doing, because a sound still waiting for its first
    // buffers has no playing source to pause.
    c.paused = true;
    ALint state = AL_INITIAL;
    alGetSourcei(c.source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourcePause(c.source);
    t->lock.Unlock();
}

void COggAudio::Resume(int32_t source)
{
    int32_t channel = 0;
    SOggThread* t = ThreadOf(source, &channel);
    if (!t) return;
    SOggChannel& c = t->channels[channel];
    t->lock.Lock();
    c.paused = false;
    ALint state = AL_INITIAL;
    alGetSourcei(c.source, AL_SOURCE_STATE, &state);
    // Only a paused source is played, as alSourcePlay would restart one that is already playing
    // from its beginning.
    if (state == AL_PAUSED) alSourcePlay(c.source);
    t->lock.Unlock();
}

void COggAudio::SetPosition(int32_t source, float seconds)
{
    int32_t channel = 0;
    if (SOggThread* t = ThreadOf(source, &channel)) t->SetPosition(channel, seconds);
}

bool COggAudio::ReadSoundInfo(AudioSound* sound)
{
    Audio_ResolveStreamPath(sound);
    if (sound->streamed && !sound->resolvedPath) {
        const char* name = sound->fileName ? sound->fileName : "";
        char path[LOADSAVE_PATH_SIZE];
        LoadSave_MakeBundlePath(path, sizeof path, name);
        LogConsole->Output("can't find file for %s at %s\n", name, path);
        return false;
    }
    OggWorker quiet;  // a stream that does not open leaves the length unknown, unreported
    // A local channel opens the stream, so no decoder thread or lock is involved.
    SOggChannel channel;
    channel.sound = sound;
    if (!channel.OpenStream(&quiet)) return false;
    sound->sampleRate = channel.rate;
    sound->channels = channel.channels;
    sound->totalSamples = channel.totalSamples;
    // 88200 samples at a rate of 44100 make 2 seconds; a negative total means unknown and gives 0.
    sound->length = channel.totalSamples >= 0 ? static_cast<float>(channel.totalSamples) / channel.rate : 0.0f;
    return true;
}

void COggAudio::Update()
{
    for (int32_t i = 0; i < threadCount; ++i) {
        SOggThread& t = threads[i];
        if (!t.started) continue;
        t.Flush(t.threadIndex);
        FreeFinishedVoices(t);
    }
    // Runs before failed sync groups are destroyed below, so a stream held only by such a group's
    // track goes at the next Update at the earliest.
    DeleteReleasedStreams();
    for (int32_t i = 0; i < syncGroups.length; ++i) {
        SOggSyncGroup* g = syncGroups.items[i];
        if (!g) continue;
        g->Flush(i);
        g->lock.Lock();
        // The flag is copied out so that the lock is free again before the group that owns it is
        // destroyed.
        const bool failed = g->failed;
        g->lock.Unlock();
        if (failed) DestroySyncGroup(i);
    }
}

void COggAudio::Quit()
{
    delete[] threads;  // each thread is asked to quit and joined
    threads = nullptr;
    threadCount = 0;
    channelTotal = 0;
    for (int32_t i = 0; i < syncGroups.length; ++i) DestroySyncGroup(i);
    syncGroups.length = 0;
    debugSyncGroup = -1;
}

// Does one decoding pass on the calling thread for each started decoder and each sync group
// without a running thread of its own; those with one are left alone.
void OggAudio_RunCycles()
{
    for (int32_t i = 0; i < OggAudio.threadCount; ++i) {
        SOggThread& t = OggAudio.threads[i];
        if (t.started && !t.threadRunning) OggChannelThread_Cycle(&t);
    }
    for (int32_t i = 0; i < OggAudio.syncGroups.length; ++i) {
        SOggSyncGroup* g = OggAudio.syncGroups.items[i];
        if (g && !g->threadRunning) OggSyncThread_Cycle(g);
    }
}

void OggAudio_Init(int32_t threads, int32_t sources)
{
    OggAudio.Init(threads, sources);
}

void OggAudio_Quit()
{
    OggAudio.Quit();
}

void OggAudio_Update()
{
    OggAudio.Update();
}

int32_t OggAudio_PlaySound(int32_t sourceIndex, AudioSound* sound, bool loop, float startSeconds)
{
    return OggAudio.PlaySound(sourceIndex, sound, loop, startSeconds, -1);
}

void OggAudio_Stop(int32_t sourceIndex)
{
    OggAudio.Stop(sourceIndex);
}

void OggAudio_Pause(int32_t sourceIndex)
{
    OggAudio.Pause(sourceIndex);
}

void OggAudio_Resume(int32_t sourceIndex)
{
    OggAudio.Resume(sourceIndex);
}

void OggAudio_SetPosition(int32_t sourceIndex, double seconds)
{
    OggAudio.SetPosition(sourceIndex, static_cast<float>(seconds));
}

double OggAudio_GetPosition(int32_t sourceIndex, AudioSound* sound)
{
    const SOggChannel* c = OggAudio.FindChannel(sourceIndex, -1);
    if (!c) return 0.0;
    // The format may not have been read yet; if it still is unknown afterwards, the next test
    // avoids a division by zero.
    if (sound->sampleRate <= 0) OggAudio.ReadSoundInfo(sound);
    if (sound->sampleRate <= 0 || sound->channels <= 0) return 0.0;
    ALint offset = 0;
    alGetSourcei(c->source, AL_SAMPLE_OFFSET, &offset);
    const int64_t blockFrames = kOggBlockBytes / (sound->channels * 2);
    // Whole blocks already played plus the offset into what is queued. Samples are 2 bytes, so a
    // stereo block of 4096 bytes would hold 1024 frames, and 3 blocks plus an offset of 500 make
    // 3572 frames, about 0.081 s at 44100, counted from startPosition.
    const int64_t frames = c->buffersPlayed * blockFrames + offset;
    return static_cast<double>(frames) / sound->sampleRate + c->startPosition;
}

bool OggAudio_Reads(const AudioSound* sound)
{
    return Holds(sound, false);
}

void OggAudio_EndTracksOf(const AudioSound* sound)
{
    for (int32_t i = 0; i < OggAudio.syncGroups.length; ++i) {
        SOggSyncGroup* g = OggAudio.syncGroups.items[i];
        if (!g) continue;
        MutexScope hold(g->lock);
        for (int32_t t = 0; t < g->count; ++t) {
            SOggChannel& c = g->channels[t];
            if (c.pendingSound != sound) continue;
            c.playable = false;
            // Added to any command still waiting rather than replacing it. Until the decoder takes
            // it, OggAudio_Reads stays true for the sound, which is why Audio_ReleaseGroup may
            // have to be tried again.
            c.command |= kOggStop;
        }
    }
}

bool OggAudio_ReadSoundInfo(AudioSound* sound)
{
    return OggAudio.ReadSoundInfo(sound);
}

int32_t OggAudio_SyncGroupCount()
{
    // Counts table slots, empty ones included.
    return OggAudio.syncGroups.length;
}
