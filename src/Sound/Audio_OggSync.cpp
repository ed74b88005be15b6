/*
 * Decodes several Ogg streams against one frame counter and sums them into blocks that a single
 * OpenAL source plays. Other threads leave tracks and request flags in the group under its lock,
 * and the group's thread takes them at the start of a cycle. Play then opens the streams and
 * queues two blocks, and Refill replaces each block the source has finished. Both go through
 * MixChannels, DecodeAndMix and OggSync_Mix and move the counter on by a block afterwards. Tracks
 * must be added before the play request, since a play opens just those counted when its cycle
 * began.
 */
#include "Sound/Audio_OggSync.h"

#include <AL/al.h>

#include <cstring>

#include "Base/Console.h"
#include "Base/MemoryManager.h"
#include "Base/Timing.h"
#include "Sound/Audio_Decompress.h"
#include "Sound/Audio_Sound.h"

namespace {
constexpr int64_t kCycleMs = 16;
// Two blocks, plus the most that rounding the start up to a 128-byte boundary can skip.
constexpr size_t kMixMemory = 2 * kOggBlockBytes + 127;
// A track below this gain at both ends of a block is not decoded for it.
constexpr float kSilentGain = 0.01f;

int OggSyncThread(Thread* thread)
{
    auto* g = static_cast<SOggSyncGroup*>(thread->UserData());
    for (;;) {
        const uint64_t began = Timing_Microseconds();
        const int32_t next = OggSyncThread_Cycle(g);
        if (next == 0) break;
        if (next == 2) continue;
        // The sleep is what the work left of the cycle: 5300 us of work count as 5 ms and leave
        // 11, while 20 ms leave -4 and the next cycle starts at once.
        const int64_t left = kCycleMs - static_cast<int64_t>((Timing_Microseconds() - began) / 1000);
        if (left > 0) Thread_Sleep(static_cast<uint32_t>(left));
    }
    OggSyncThread_Leave(g);
    return 0;
}

// The frames of one track in the mix's channel count: averaged into mono,
// doubled from mono, or mixed down from more than two; in place or into scratch.
const int16_t* ToChannels(int16_t* in, int16_t* scratch, int32_t frames, int32_t from, int32_t to)
{
    if (from == to) return in;
    if (to == 1) {
        for (int32_t f = 0; f < frames; ++f) {
            int32_t sum = 0;
            for (int32_t c = 0; c < from; ++c) sum += in[f * from + c];
            // The sum is held in 32 bits, so loud channels do not wrap before the division: 30000
            // and 20000 give 25000.
            scratch[f] = static_cast<int16_t>(sum / from);
        }
        return scratch;
    }
    if (from == 1) {
        for (int32_t f = 0; f < frames; ++f) scratch[2 * f] = scratch[2 * f + 1] = in[f];
        return scratch;
    }
    Ogg_MixDownToStereo(in, frames, from);
    return in;
}

// OpenAL copies the data, so the mix block may be cleared and filled again as soon as this
// returns.
void Upload(SOggSyncGroup* g, uint32_t buffer)
{
    alBufferData(buffer, g->outChannels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, g->mix[g->currentMix],
                 kOggBlockBytes, g->rate);
}

// The track is done with its stream, and so with its sound's data.
void EndTrack(SOggSyncGroup* g, SOggChannel& c)
{
    c.Close();
    c.state = 0;
    c.buffersPlayed = 0;
    // The flag falls only after the stream is closed, and under the lock, so whoever waits for it
    // never sees an idle track with its file still open.
    g->lock.Lock();
    c.busy = false;
    g->lock.Unlock();
}

// The first track the play opened, which gives the mix its format; null when all are silent.
const SOggChannel* FirstOpen(const SOggSyncGroup* g, int32_t n)
{
    for (int32_t i = 0; i < n; ++i)
        if (g->channels[i].open) return &g->channels[i];
    return nullptr;
}

// Restarts the group clock and fills two blocks before the source runs, so that one can be
// refilled while the other is heard. The blocks are cleared here because mixing adds to what they
// hold.
void Play(SOggSyncGroup* g, int32_t n)
{
    std::memset(g->mixMemory, 0, kMixMemory);
    g->position = 0;
    g->playing = 0;
    g->currentMix = 0;
    // A failed open marks the whole group; the next cycle sees the mark and ends the thread, which
    // closes the tracks opened so far.
    if (!g->OpenChannels(n)) {
        g->lock.Lock();
        g->failed = true;
        g->lock.Unlock();
        return;
    }
    const SOggChannel* first = FirstOpen(g, n);
    // With playing still 0, later cycles do not take the stopped source for one that ran dry.
    if (!first) return;  // nothing to play until the next start
    g->playing = n;
    g->outChannels = first->channels == 1 ? 1 : 2;
    // Samples take two bytes, so a stereo block holds a quarter of its bytes in frames and a mono
    // block half.
    g->blockFrames = kOggBlockBytes / (2 * g->outChannels);
    g->lock.Lock();
    g->rate = first->rate;
    g->framesPlayed = 0;
    g->lock.Unlock();
    for (int32_t b = 0; b < 2; ++b) {
        g->currentMix = b;
        g->MixChannels(n);
        Upload(g, g->alBuffers[b]);
        g->position += g->blockFrames;
    }
    alSourceQueueBuffers(g->source, 2, g->alBuffers);
    // Heard from its first sample: the mixer may take a period as soon as it plays.
    alSourcef(g->source, AL_GAIN, 1.0f);
    alSourcePlay(g->source);
    // The buffers finish in the order they were queued, so refilling begins with the first mix
    // block again.
    g->currentMix = 0;
}

// Replaces each finished buffer with the next block of the group clock. It runs with both buffers
// finished when the source ran dry, and the clock then goes on from where the mix stood, so no
// audio is skipped.
void Refill(SOggSyncGroup* g)
{
    ALint processed = 0;
    alGetSourcei(g->source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0; --processed) {
        ALuint buffer = 0;
        // With the count of finished frames, so that a track position read meanwhile stays whole.
        g->lock.Lock();
        alSourceUnqueueBuffers(g->source, 1, &buffer);
        g->framesPlayed += g->blockFrames;
        g->lock.Unlock();
        // The old block has to go first, since every track is added onto the contents.
        std::memset(g->mix[g->currentMix], 0, kOggBlockBytes);
        g->MixChannels(g->playing);
        Upload(g, buffer);
        g->currentMix ^= 1;
        g->position += g->blockFrames;
        alSourceQueueBuffers(g->source, 1, &buffer);
    }
}
}  // namespace

// The ramp counts samples, not frames, and stops one step short of g1, which the next block starts
// from: with g0 0, g1 1 and total 4 the gains are 0, 0.25, 0.5 and 0.75. A block mixed in pieces
// keeps one unbroken ramp because first carries the offset. A sample of 10000 at gain 0.5 on top
// of 30000 makes 35000 and is held at 32767.
void OggSync_Mix(int16_t* dest, const int16_t* samples, int32_t count, float g0, float g1, int32_t first,
                 int32_t total)
{
    for (int32_t i = 0; i < count; ++i) {
        const float gain = static_cast<float>(first + i) / static_cast<float>(total) * (g1 - g0) + g0;
        const float sum = gain * static_cast<float>(samples[i]) + static_cast<float>(dest[i]);
        const float clamped = sum > 32767.0f ? 32767.0f : sum < -32767.0f ? -32767.0f : sum;
        dest[i] = static_cast<int16_t>(clamped);
    }
}

// Each stage runs only if the one before it succeeded, and a failure at any of them ends in
// Shutdown, which copes with a half-made group.
bool SOggSyncGroup::Start(int32_t index, int32_t channelCapacity, bool loops, bool withThread)
{
    groupIndex = index;
    loop = loops;
    capacity = channelCapacity > 0 ? channelCapacity : 1;
    channels = new SOggChannel[static_cast<size_t>(capacity)];
    bool made = true;
    for (int32_t i = 0; made && i < capacity; ++i) made = channels[i].Init(0, -1);
    mixMemory = made ? static_cast<uint8_t*>(QS_ALLOC(kMixMemory, true)) : nullptr;
    if (mixMemory) {
        // Rounds up to the next multiple of 128: address 1000 becomes 1127, and clearing the low
        // seven bits gives 1024. The unrounded pointer is kept for freeing.
        const uintptr_t aligned = (reinterpret_cast<uintptr_t>(mixMemory) + 127) & ~static_cast<uintptr_t>(127);
        mix[0] = reinterpret_cast<int16_t*>(aligned);
        mix[1] = mix[0] + kOggBlockBytes / 2;
        // Clears an older error, which would otherwise be taken for a failure to make the source.
        alGetError();
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) source = 0;
        if (source != 0) {
            // Silent until Play raises the gain just before it starts the source.
            alSourcef(source, AL_GAIN, 0.0f);
            alGenBuffers(2, alBuffers);
            if (alGetError() != AL_NO_ERROR) alBuffers[0] = alBuffers[1] = 0;
        }
    }
    made = mixMemory && source != 0 && alBuffers[0] != 0;
    if (made && withThread) {
        threadRunning = thread.Start(OggSyncThread, this);
        if (!threadRunning) LogConsole->Output("Error %d creating ogg thread\n", static_cast<int>(thread.LastError()));
        made = threadRunning;
    }
    // Set before the failure check, because Shutdown does nothing for a group that is not marked
    // started.
    started = true;
    if (!made) Shutdown();
    return made;
}

// May be called more than once. The thread, or this call when there is none, first stops the
// source and closes the tracks; the channels are deleted only after that, as a cycle uses them
// without holding the lock.
void SOggSyncGroup::Shutdown()
{
    if (!started) return;
    if (threadRunning) {
        lock.Lock();
        quitRequested = true;
        lock.Unlock();
        thread.Join();  // a cycle mixes at most two blocks and sleeps 16 ms
        threadRunning = false;
    } else {
        OggSyncThread_Leave(this);
    }
    lock.Lock();
    if (errorPending) Console_OutputLines(LogConsole, errorText);
    errorText[0] = '\0';
    errorPending = false;
    lock.Unlock();
    delete[] channels;
    channels = nullptr;
    // The source goes before its buffers, since OpenAL refuses to delete a buffer that is still
    // attached to one.
    if (source != 0) alDeleteSources(1, &source);
    if (alBuffers[0] != 0) alDeleteBuffers(2, alBuffers);
    source = alBuffers[0] = alBuffers[1] = 0;
    QS_FREE(mixMemory);
    mixMemory = nullptr;
    started = false;
}

// Reserves the next channel and marks it busy at once. Nothing is heard yet: the next cycle takes
// over the sound, and a play request opens it.
int32_t SOggSyncGroup::SetPlay(AudioSound* sound)
{
    lock.Lock();
    if (count >= capacity) {
        lock.Unlock();
        LogConsole->Output("Too many sounds added to sync group, not adding this one.\n");
        return -1;
    }
    const int32_t index = count++;
    SOggChannel& c = channels[index];
    c.command = kOggPlay;
    c.pendingSound = sound;
    c.pendingPosition = 0.0f;
    c.busy = true;
    c.buffersPlayed = 0;
    lock.Unlock();
    return index;
}

// The member pointer names the flag to raise. A play request for a group without tracks is
// dropped, and isPlaying follows the requests rather than the state of the source.
void SOggSyncGroup::Request(bool SOggSyncGroup::*request)
{
    lock.Lock();
    if (request == &SOggSyncGroup::playRequest) {
        if (count > 0) playRequest = isPlaying = true;
    } else {
        this->*request = true;
        if (request == &SOggSyncGroup::stopRequest) isPlaying = false;
    }
    lock.Unlock();
}

bool SOggSyncGroup::OpenChannels(int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        SOggChannel& c = channels[i];
        // Busy before it reads, so that an unload of its audio group waits;
        // a track whose sound may not be read now stays silent.
        lock.Lock();
        const bool playable = c.playable && c.sound;
        c.busy = playable;
        lock.Unlock();
        if (!playable) {
            EndTrack(this, c);
            continue;
        }
        // The first block thus starts at the sound's present gain instead of fading in from an
        // older one.
        c.previousGain = c.sound->gain;
        if (!c.OpenStream(this)) {
            Report("failed to open stream file!\n");
            EndTrack(this, c);
            return false;
        }
        c.state = loop ? 2 : 1;
        c.buffersPlayed = 0;
    }
    return true;
}

// Places each track by the group clock and not by how far its decoder has come, so a track that
// was skipped while silent comes back in step with the others.
void SOggSyncGroup::MixChannels(int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        SOggChannel& c = channels[i];
        lock.Lock();
        const bool busy = c.busy;
        lock.Unlock();
        if (!busy || !c.open || !c.sound) continue;
        // Both ends must be silent: a fade from 0.5 to 0 is still mixed, and the track is skipped
        // from the next block on.
        if (c.previousGain < kSilentGain && c.sound->gain < kSilentGain) continue;
        // A stream without a known length has no place on the group clock.
        if (c.totalSamples <= 0) {
            EndTrack(this, c);
            continue;
        }
        // Tracks of different length wrap on their own: at clock 100000 a track of 44100 samples
        // stands at 11800.
        const int64_t at = position % c.totalSamples;
        ++c.buffersPlayed;
        // A stream decoded without a break already stands there, which spares it the seek; one
        // that was skipped does not.
        if (ov_pcm_tell(&c.file) != at) ov_pcm_seek(&c.file, at);
        if (DecodeAndMix(c) <= 0) EndTrack(this, c);
    }
}

// Fills the block in pieces, using one half of the channel's PCM memory for decoding and the other
// for conversion, and swaps the halves on leaving. A short or empty decode ends the block early
// and leaves the rest of it to the other tracks.
int32_t SOggSyncGroup::DecodeAndMix(SOggChannel& c)
{
    const float g0 = c.previousGain;
    const float g1 = c.sound->gain;
    const int32_t from = c.channels;
    const int32_t widest = from > outChannels ? from : outChannels;
    // Pieces small enough that a piece and its conversion each fit a PCM half.
    const int32_t pieceFrames = kOggBlockBytes / (2 * widest);
    int16_t* in = reinterpret_cast<int16_t*>(c.pcmBlock + c.currentPcm * kOggBlockBytes);
    int16_t* scratch = reinterpret_cast<int16_t*>(c.pcmBlock + (c.currentPcm ^ 1) * kOggBlockBytes);
    const int32_t total = blockFrames * outChannels;
    int32_t done = 0;
    int32_t bytes = 0;
    while (done < blockFrames) {
        const int32_t want = blockFrames - done < pieceFrames ? blockFrames - done : pieceFrames;
        const int32_t got = c.Decode(this, reinterpret_cast<uint8_t*>(in), want * from * 2, loop);
        if (got < 0) {
            c.currentPcm ^= 1;
            return 0;
        }
        const int32_t frames = got / (from * 2);
        if (frames == 0) break;
        const int16_t* samples = ToChannels(in, scratch, frames, from, outChannels);
        OggSync_Mix(mix[currentMix] + done * outChannels, samples, frames * outChannels, g0, g1,
                    done * outChannels, total);
        done += frames;
        bytes += got;
        if (frames < want) break;
    }
    c.currentPcm ^= 1;
    // The next ramp starts where this one ended; if nothing was decoded the old gain stays.
    if (bytes > 0) c.previousGain = g1;
    return bytes;
}

// Adds the source's offset within its queue to the frames of the blocks already taken off it. With
// blocks of 4096 frames, an offset of 5000 becomes 904 when a block is unqueued while framesPlayed
// rises by 4096, so the sum holds at 5000. The lock keeps a reader from falling between the two.
double SOggSyncGroup::TrackPosition()
{
    lock.Lock();
    ALint offset = 0;
    if (source != 0) alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    const int64_t frames = framesPlayed + offset;
    const int32_t r = rate;
    lock.Unlock();
    return r > 0 ? static_cast<double>(frames) / r : 0.0;
}

int32_t OggSyncThread_Cycle(SOggSyncGroup* g)
{
    g->lock.Lock();
    const bool quit = g->quitRequested || g->failed;
    const bool stop = g->stopRequest, play = g->playRequest, pause = g->pauseRequest, resume = g->resumeRequest;
    // Each request is good for one cycle; one made after this point waits for the next.
    g->stopRequest = g->playRequest = g->pauseRequest = g->resumeRequest = false;
    const int32_t count = g->count;
    for (int32_t i = 0; i < count; ++i) {
        SOggChannel& c = g->channels[i];
        if (c.command != 0) c.sound = c.pendingSound;
        // Its audio group unloads: the track lets go of the group's file.
        if (c.command & kOggStop) EndTrack(g, c);
        c.command = 0;
    }
    g->lock.Unlock();
    if (quit) return 0;
    // The state is read once, before the requests act, so the tests below see the source as it was
    // when the cycle began.
    ALint state = AL_INITIAL;
    alGetSourcei(g->source, AL_SOURCE_STATE, &state);
    if (play) {
        if (state == AL_PLAYING) {
            g->Report("OggSyncThread already playing, ignoring new play request\n");
            return 2;
        }
        Play(g, count);
    }
    if (stop) {
        alSourceStop(g->source);
        alSourcei(g->source, AL_BUFFER, 0);
        g->playing = 0;
    } else if (!play && (state == AL_PLAYING || (state == AL_STOPPED && g->playing > 0))) {
        Refill(g);
        if (state == AL_STOPPED) {
            alSourcePlay(g->source);
            ++g->fails;
        }
    }
    if (pause && state == AL_PLAYING) alSourcePause(g->source);
    if (resume && state == AL_PAUSED) alSourcePlay(g->source);
    return 1;
}

void OggSyncThread_Leave(SOggSyncGroup* g)
{
    if (g->source != 0) {
        alSourceStop(g->source);
        // Detaching the queue frees the buffers for deletion.
        alSourcei(g->source, AL_BUFFER, 0);
    }
    for (int32_t i = 0; i < g->capacity; ++i)
        if (g->channels && g->channels[i].state != 0) EndTrack(g, g->channels[i]);
}
