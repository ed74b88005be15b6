#include "Host/Host_MciPlayer.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cstddef>
#include <vector>

#include "Host/Host_Time.h"

namespace {
constexpr int kBuffers = 4;
// Frames per buffer: the four hold about three quarters of a second at 44.1 kHz,
// so a frame that comes late does not starve the source.
constexpr int32_t kBufferFrames = 8192;
}  // namespace

struct HMciPlayer {
    HMciFrames frames;
    ALuint source = 0;
    ALuint buffers[kBuffers] = {};
    int64_t queuedStart[kBuffers] = {};   // first frame of each queued buffer, oldest first
    int queued = 0;
    ALuint freeList[kBuffers] = {};       // the buffers not queued
    int freeCount = 0;
    std::vector<int16_t> pending;         // decoded frames not queued yet
    int64_t pendingStart = 0;
    int64_t cursor = 0;                   // the frame the next read gives
    int64_t repeatFrom = 0;
    int64_t end = -1;                     // the frame play stops before; negative: the source's end
    bool playing = false;
    bool paused = false;
    bool repeat = false;
    bool ended = false;                   // nothing more to read before the end
    // Without a sound device the player has no source and is silent: while it
    // plays, its position follows the clock from clockFrom at clockStart.
    bool silent = false;
    uint64_t clockStart = 0;              // nanoseconds
    int64_t clockFrom = 0;
};

namespace {
int32_t Channels(HMciPlayer* p)
{
    const int32_t channels = p->frames.channels(p->frames.context);
    return channels > 0 ? channels : 2;
}

int32_t Wanted(const HMciPlayer* p)
{
    if (p->end < 0) return kBufferFrames;
    const int64_t left = p->end - p->cursor;
    return left <= 0 ? 0 : left < kBufferFrames ? static_cast<int32_t>(left) : kBufferFrames;
}

// The next frames into pending; at the end a repeating player starts again,
// once per call so that a source of no frames cannot spin.
bool DecodeMore(HMciPlayer* p)
{
    if (p->ended) return false;
    p->pending.resize(static_cast<size_t>(kBufferFrames) * 2);
    int32_t frames = Wanted(p) > 0 ? p->frames.read(p->frames.context, p->pending.data(), Wanted(p)) : 0;
    if (frames == 0 && p->repeat && p->frames.seek(p->frames.context, p->repeatFrom) >= 0) {
        p->cursor = p->repeatFrom;
        frames = Wanted(p) > 0 ? p->frames.read(p->frames.context, p->pending.data(), Wanted(p)) : 0;
    }
    p->pending.resize(static_cast<size_t>(frames) * static_cast<size_t>(Channels(p)));
    p->pendingStart = p->cursor;
    p->cursor += frames;
    if (frames == 0) p->ended = true;
    return frames > 0;
}

// Takes back the buffers the source has played.
void Reclaim(HMciPlayer* p)
{
    ALint processed = 0;
    alGetSourcei(p->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && p->queued > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(p->source, 1, &buffer);
        for (int i = 1; i < p->queued; ++i) p->queuedStart[i - 1] = p->queuedStart[i];
        --p->queued;
        p->freeList[p->freeCount++] = buffer;
    }
}

void QueuePending(HMciPlayer* p)
{
    const int32_t channels = Channels(p);
    const ALuint buffer = p->freeList[--p->freeCount];
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, p->pending.data(),
                 static_cast<ALsizei>(p->pending.size() * sizeof(int16_t)), p->frames.rate(p->frames.context));
    alSourceQueueBuffers(p->source, 1, &buffer);
    p->queuedStart[p->queued++] = p->pendingStart;
    p->pending.clear();
}

// Empties the queue; the next read starts at frame.
void Restart(HMciPlayer* p, int64_t frame)
{
    alSourceStop(p->source);
    alSourcei(p->source, AL_BUFFER, 0);
    p->freeCount = 0;
    for (ALuint b : p->buffers) p->freeList[p->freeCount++] = b;
    p->queued = 0;
    p->pending.clear();
    const int64_t reached = p->frames.seek(p->frames.context, frame < 0 ? 0 : frame);
    p->ended = reached < 0;
    p->cursor = reached < 0 ? 0 : reached;
}

// The frame a silent player stops before.
int64_t SilentStop(HMciPlayer* p)
{
    const int64_t length = p->frames.length(p->frames.context);
    return p->end >= 0 && p->end < length ? p->end : length;
}

// Where a silent player has got to by the clock; one that reaches its stop
// starts again at its repeat point, or halts there.
void SilentAdvance(HMciPlayer* p)
{
    if (!p->playing) return;
    const uint64_t elapsed = HostTime_MonotonicNanoseconds() - p->clockStart;
    const int64_t rate = p->frames.rate(p->frames.context);
    int64_t position = p->clockFrom + static_cast<int64_t>(elapsed / 1000 * static_cast<uint64_t>(rate) / 1000000);
    const int64_t stop = SilentStop(p);
    if (position >= stop) {
        if (!p->repeat || stop <= p->repeatFrom) {
            p->cursor = stop > p->clockFrom ? stop : p->clockFrom;
            p->playing = false;
            return;
        }
        position = p->repeatFrom + (position - stop) % (stop - p->repeatFrom);
    }
    p->cursor = position;
}

void SilentStart(HMciPlayer* p, int64_t from)
{
    p->cursor = from;
    p->clockFrom = from;
    p->clockStart = HostTime_MonotonicNanoseconds();
}
}  // namespace

HMciPlayer* HMciPlayer_Open(const HMciFrames& frames)
{
    HMciPlayer* p = new HMciPlayer;
    p->frames = frames;
    if (!DecodeMore(p)) {
        HMciPlayer_Close(p);
        return nullptr;
    }
    p->silent = alcGetCurrentContext() == nullptr;
    if (!p->silent) {
        alGetError();
        alGenSources(1, &p->source);
        if (alGetError() != AL_NO_ERROR) p->source = 0;
        if (p->source) alGenBuffers(kBuffers, p->buffers);
        if (!p->source || alGetError() != AL_NO_ERROR) {
            if (p->source) alDeleteSources(1, &p->source);
            p->source = 0;
            for (ALuint& b : p->buffers) b = 0;
            p->silent = true;
        }
    }
    if (p->silent) {
        // Nothing is decoded to be heard: the frames read to learn the format are dropped.
        p->pending.clear();
        p->cursor = 0;
        return p;
    }
    for (ALuint b : p->buffers) p->freeList[p->freeCount++] = b;
    // Music is not placed in the room: it plays at the listener.
    alSourcei(p->source, AL_SOURCE_RELATIVE, AL_TRUE);
    return p;
}

void HMciPlayer_Close(HMciPlayer* p)
{
    if (!p) return;
    if (p->source) {
        alSourceStop(p->source);
        alSourcei(p->source, AL_BUFFER, 0);
        alDeleteSources(1, &p->source);
    }
    if (p->buffers[0]) alDeleteBuffers(kBuffers, p->buffers);
    if (p->frames.close) p->frames.close(p->frames.context);
    delete p;
}

void HMciPlayer_Feed(HMciPlayer* p)
{
    if (p->silent) return SilentAdvance(p);
    if (!p->playing) return;
    Reclaim(p);
    while (p->freeCount > 0) {
        if (p->pending.empty() && !DecodeMore(p)) break;
        QueuePending(p);
    }
    ALint state = AL_STOPPED;
    alGetSourcei(p->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    if (p->queued > 0) alSourcePlay(p->source);  // started, or starved by a late frame
    else p->playing = false;                     // played to the end
}

void HMciPlayer_Play(HMciPlayer* p, bool repeat, int64_t from, int64_t end)
{
    if (p->silent) {
        const int64_t start = from >= 0 ? from : HMciPlayer_Position(p);
        p->end = end;
        p->repeat = repeat;
        p->repeatFrom = from >= 0 ? from : 0;
        // A play from the end of a repeating range starts again at once.
        SilentStart(p, repeat && start >= SilentStop(p) ? p->repeatFrom : start);
        p->playing = true;
        p->paused = false;
        return;
    }
    // A new range drops what was decoded for the old one.
    if (from >= 0 || end >= 0 || p->end >= 0) Restart(p, from >= 0 ? from : HMciPlayer_Position(p));
    p->end = end;
    p->repeat = repeat;
    p->repeatFrom = from >= 0 ? from : 0;
    if (repeat && p->ended) Restart(p, p->repeatFrom);
    p->playing = true;
    p->paused = false;
    HMciPlayer_Feed(p);
}

void HMciPlayer_Pause(HMciPlayer* p)
{
    if (p->silent) SilentAdvance(p);
    if (!p->playing) return;
    if (!p->silent) alSourcePause(p->source);
    p->playing = false;
    p->paused = true;
}

void HMciPlayer_Stop(HMciPlayer* p)
{
    if (p->silent) SilentAdvance(p);
    else alSourcePause(p->source);
    p->playing = false;
    p->paused = false;
}

void HMciPlayer_Seek(HMciPlayer* p, int64_t frame)
{
    if (p->silent) {
        const int64_t length = p->frames.length(p->frames.context);
        p->cursor = frame < 0 ? 0 : frame > length ? length : frame;
    } else {
        Restart(p, frame);
    }
    p->playing = p->paused = false;
}

void HMciPlayer_SetVolume(HMciPlayer* p, int32_t volume)
{
    if (volume < 0) volume = 0;
    if (volume > 1000) volume = 1000;
    if (!p->silent) alSourcef(p->source, AL_GAIN, static_cast<float>(volume) / 1000.0f);
}

const char* HMciPlayer_Mode(HMciPlayer* p)
{
    HMciPlayer_Feed(p);
    if (p->playing) return "playing";
    return p->paused ? "paused" : "stopped";
}

int64_t HMciPlayer_Position(HMciPlayer* p)
{
    HMciPlayer_Feed(p);
    if (p->silent) return p->cursor;
    if (p->queued == 0) return p->pending.empty() ? p->cursor : p->pendingStart;
    ALint offset = 0;
    alGetSourcei(p->source, AL_SAMPLE_OFFSET, &offset);
    return p->queuedStart[0] + offset;
}

int64_t HMciPlayer_Length(HMciPlayer* p)
{
    return p->frames.length(p->frames.context);
}

int32_t HMciPlayer_Rate(HMciPlayer* p)
{
    return p->frames.rate(p->frames.context);
}
