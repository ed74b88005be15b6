#include "Host/Host_MciMusic.h"

#include <AL/al.h>

#include <cstdio>
#include <vector>

#include "Host/Host_Mp3.h"

namespace {
constexpr int kBuffers = 4;
// Frames per buffer: the four hold about three quarters of a second at 44.1 kHz,
// so a frame that comes late does not starve the source.
constexpr int32_t kBufferFrames = 8192;
}  // namespace

struct HMciMusic {
    std::vector<uint8_t> file;
    HMp3* decoder = nullptr;
    ALuint source = 0;
    ALuint buffers[kBuffers] = {};
    int32_t queuedFrames[kBuffers] = {};  // frames of each queued buffer, oldest first
    int queued = 0;
    ALuint freeList[kBuffers] = {};       // the buffers not queued
    int freeCount = 0;
    int64_t playedFrames = 0;             // frames of the buffers already played and taken back
    std::vector<int16_t> pending;         // decoded frames not queued yet
    bool playing = false;
    bool paused = false;
    bool repeat = false;
    bool decoderEnded = false;
};

namespace {
bool ReadFile(const char* path, std::vector<uint8_t>* out)
{
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int32_t Channels(const HMciMusic* m)
{
    return HMp3_Channels(m->decoder);
}

// The next decoded frames into pending; at the end of the file a repeating
// music starts again, once per call so that a file of no frames cannot spin.
bool DecodeMore(HMciMusic* m)
{
    if (m->decoderEnded) return false;
    m->pending.resize(static_cast<size_t>(kBufferFrames) * 2);
    int32_t frames = HMp3_Read(m->decoder, m->pending.data(), kBufferFrames);
    if (frames == 0 && m->repeat && HMp3_Rewind(m->decoder)) frames = HMp3_Read(m->decoder, m->pending.data(), kBufferFrames);
    m->pending.resize(static_cast<size_t>(frames) * static_cast<size_t>(Channels(m) > 0 ? Channels(m) : 2));
    if (frames == 0) m->decoderEnded = true;
    return frames > 0;
}

// Takes back the buffers the source has played.
void Reclaim(HMciMusic* m)
{
    ALint processed = 0;
    alGetSourcei(m->source, AL_BUFFERS_PROCESSED, &processed);
    while (processed-- > 0 && m->queued > 0) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m->source, 1, &buffer);
        m->playedFrames += m->queuedFrames[0];
        for (int i = 1; i < m->queued; ++i) m->queuedFrames[i - 1] = m->queuedFrames[i];
        --m->queued;
        m->freeList[m->freeCount++] = buffer;
    }
}

void QueuePending(HMciMusic* m)
{
    const int32_t channels = Channels(m);
    const ALuint buffer = m->freeList[--m->freeCount];
    alBufferData(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, m->pending.data(),
                 static_cast<ALsizei>(m->pending.size() * sizeof(int16_t)), HMp3_Rate(m->decoder));
    alSourceQueueBuffers(m->source, 1, &buffer);
    m->queuedFrames[m->queued++] = static_cast<int32_t>(m->pending.size() / static_cast<size_t>(channels));
    m->pending.clear();
}

// Empties the queue and starts the decoder again at the first frame.
void Restart(HMciMusic* m)
{
    alSourceStop(m->source);
    alSourcei(m->source, AL_BUFFER, 0);
    m->freeCount = 0;
    for (ALuint b : m->buffers) m->freeList[m->freeCount++] = b;
    m->queued = 0;
    m->playedFrames = 0;
    m->pending.clear();
    m->decoderEnded = !HMp3_Rewind(m->decoder);
}
}  // namespace

HMciMusic* HMciMusic_Open(const char* path)
{
    HMciMusic* m = new HMciMusic;
    if (!path || !ReadFile(path, &m->file) || !(m->decoder = HMp3_Open(m->file.data(), m->file.size())) ||
        !DecodeMore(m)) {
        HMciMusic_Close(m);
        return nullptr;
    }
    alGetError();
    alGenSources(1, &m->source);
    if (alGetError() != AL_NO_ERROR) {
        m->source = 0;
        HMciMusic_Close(m);
        return nullptr;
    }
    alGenBuffers(kBuffers, m->buffers);
    if (alGetError() != AL_NO_ERROR) {
        for (ALuint& b : m->buffers) b = 0;
        HMciMusic_Close(m);
        return nullptr;
    }
    for (ALuint b : m->buffers) m->freeList[m->freeCount++] = b;
    // Music is not placed in the room: it plays at the listener.
    alSourcei(m->source, AL_SOURCE_RELATIVE, AL_TRUE);
    return m;
}

void HMciMusic_Close(HMciMusic* m)
{
    if (!m) return;
    if (m->source) {
        alSourceStop(m->source);
        alSourcei(m->source, AL_BUFFER, 0);
        alDeleteSources(1, &m->source);
    }
    if (m->buffers[0]) alDeleteBuffers(kBuffers, m->buffers);
    HMp3_Close(m->decoder);
    delete m;
}

void HMciMusic_Feed(HMciMusic* m)
{
    if (!m->playing) return;
    Reclaim(m);
    while (m->freeCount > 0) {
        if (m->pending.empty() && !DecodeMore(m)) break;
        QueuePending(m);
    }
    ALint state = AL_STOPPED;
    alGetSourcei(m->source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) return;
    if (m->queued > 0) alSourcePlay(m->source);  // started, or starved by a late frame
    else m->playing = false;                     // played to the end
}

void HMciMusic_Play(HMciMusic* m, bool repeat)
{
    m->repeat = repeat;
    if (repeat && m->decoderEnded) m->decoderEnded = !HMp3_Rewind(m->decoder);
    m->playing = true;
    m->paused = false;
    HMciMusic_Feed(m);
}

void HMciMusic_Pause(HMciMusic* m)
{
    if (!m->playing) return;
    alSourcePause(m->source);
    m->playing = false;
    m->paused = true;
}

void HMciMusic_Stop(HMciMusic* m)
{
    alSourcePause(m->source);
    m->playing = false;
    m->paused = false;
}

void HMciMusic_Seek(HMciMusic* m, int64_t milliseconds)
{
    Restart(m);
    m->playing = m->paused = false;
    const bool repeat = m->repeat;
    m->repeat = false;  // a position past the end stops at the end
    const int64_t rate = HMp3_Rate(m->decoder);
    int64_t skip = milliseconds > 0 ? milliseconds * rate / 1000 : 0;
    while (skip > 0 && DecodeMore(m)) {
        const int64_t frames = static_cast<int64_t>(m->pending.size()) / (Channels(m) > 0 ? Channels(m) : 2);
        if (frames <= skip) {
            skip -= frames;
            m->playedFrames += frames;
            m->pending.clear();
            continue;
        }
        // The first frames of this block lie before the position.
        const size_t drop = static_cast<size_t>(skip) * static_cast<size_t>(Channels(m));
        m->pending.erase(m->pending.begin(), m->pending.begin() + static_cast<std::ptrdiff_t>(drop));
        m->playedFrames += skip;
        skip = 0;
    }
    m->repeat = repeat;
}

void HMciMusic_SeekToEnd(HMciMusic* m)
{
    HMciMusic_Seek(m, INT64_MAX / 1000000);  // far past any file's end
}

void HMciMusic_SetVolume(HMciMusic* m, int32_t volume)
{
    if (volume < 0) volume = 0;
    if (volume > 1000) volume = 1000;
    alSourcef(m->source, AL_GAIN, static_cast<float>(volume) / 1000.0f);
}

const char* HMciMusic_Mode(HMciMusic* m)
{
    HMciMusic_Feed(m);
    if (m->playing) return "playing";
    return m->paused ? "paused" : "stopped";
}

int64_t HMciMusic_Position(HMciMusic* m)
{
    HMciMusic_Feed(m);
    ALint offset = 0;
    if (m->queued > 0) alGetSourcei(m->source, AL_SAMPLE_OFFSET, &offset);
    const int64_t rate = HMp3_Rate(m->decoder);
    return rate > 0 ? (m->playedFrames + offset) * 1000 / rate : 0;
}
