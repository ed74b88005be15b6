/*
 * Turns bytes of the game's buffers into OpenAL buffers and streams them through play queues. A
 * queue is a table entry holding format, rate and channel mode; Audio_QueueSound makes a buffer
 * sound with these and hangs it on the one voice that carries the queue's id. Once OpenAL has
 * processed a piece, reclaiming unqueues it, frees its buffer sound and posts an event so the game
 * can refill. Buffer sounds and queues live in separate tables, and an id is the table's base plus
 * the slot. Each buffer sound holds a use count on its byte buffer until it is freed.
 */
#include "Sound/Audio_BufferSound.h"

#include <AL/al.h>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "DataStructure/DS_Native.h"
#include "Network/Async_Requests.h"
#include "Options/Options_Runner.h"
#include "Sound/Audio_Engine.h"
#include "Sound/Audio_Sound.h"
#include "Sound/Audio_Voice.h"

namespace {
constexpr int32_t kMinRate = 1000;
constexpr int32_t kMaxRate = 48000;
constexpr float kQueuePriority = 10.0f;

int32_t ClampRate(int32_t rate)
{
    return rate < kMinRate ? kMinRate : rate > kMaxRate ? kMaxRate : rate;
}

bool ValidChannelMode(int32_t mode)
{
    return mode >= 0 && mode <= 2;
}

bool ValidFormat(int32_t format)
{
    return format == kAudioFormatU8 || format == kAudioFormatS16;
}

// Any format other than u8 is taken as 16-bit, so callers must have passed ValidFormat first.
ALenum AlFormat(int32_t format, bool stereo)
{
    if (format == kAudioFormatU8) return stereo ? AL_FORMAT_STEREO8 : AL_FORMAT_MONO8;
    return stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
}

// The buffer sound whose OpenAL buffer that is, in table order; -1 when none.
int32_t FindBufferSound(ALuint alBuffer)
{
    for (int32_t slot = 0; slot < Audio_TableLength(AudioTable::BufferSound); ++slot) {
        const AudioSound* s = Audio_TableSound(AudioTable::BufferSound, slot);
        if (s && s->alBuffer == static_cast<int32_t>(alBuffer)) return kAudioBufferSoundIdBase + slot;
    }
    return -1;
}

void PostPlayback(int32_t queueId, int32_t bufferIndex, bool shutdown)
{
    const int32_t map = DsMap_CreateFromTriples(3, "queue_id", double(queueId), static_cast<const char*>(nullptr),
                                                "buffer_id", double(bufferIndex), static_cast<const char*>(nullptr),
                                                "queue_shutdown", shutdown ? 1.0 : 0.0,
                                                static_cast<const char*>(nullptr));
    // Without a map there is nothing to carry the values, so no event is posted.
    if (map >= 0) PostAsyncEvent(map, kAudioPlaybackEvent);
}

// Unqueues every processed buffer of the source, frees its buffer sound and,
// for a queue, reports it.
void UnqueueProcessed(ALuint source, int32_t queueId, bool shutdown)
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint alBuffer = 0;
        alSourceUnqueueBuffers(source, 1, &alBuffer);
        // A failed unqueue leaves no usable buffer name, so the loop ends here and the remaining
        // pieces stay on the source.
        if (alGetError() != AL_NO_ERROR) break;
        const int32_t id = FindBufferSound(alBuffer);
        int32_t bufferIndex = -1;
        if (id >= 0) {
            // Read before the sound is freed, because the event still needs it. When no buffer
            // sound matches, the event reports -1.
            bufferIndex = Audio_GetSound(id)->bufferIndex;
            Audio_FreeBufferSound(id);
        }
        if (Audio_IsQueueId(queueId)) PostPlayback(queueId, bufferIndex, shutdown);
    }
}

// The voice a queue plays on: the first without a soft stop that carries its id.
AudioVoice* QueueVoice(int32_t queueId)
{
    return Audio_FindVoiceBySound(queueId);
}

// OpenAL counts played pieces as queued until they are unqueued, so a voice that has run dry but
// is not yet reclaimed still holds buffers.
bool HoldsBuffers(const AudioVoice* voice)
{
    ALint queued = 0;
    alGetSourcei(Audio_VoiceSource(voice), AL_BUFFERS_QUEUED, &queued);
    return queued > 0;
}
}  // namespace

int32_t Audio_CreateBufferSound(int32_t bufferIndex, int32_t format, int32_t rate, int32_t offset, int32_t length,
                                int32_t channelMode)
{
    if (!Audio_IsOn()) return -1;
    if (!ValidFormat(format)) {
        ReportRuntimeError("audio_create_buffer_sound: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (!buffer) {
        LogConsole->Output("audio_create_buffer_sound: Invalid buffer id: %d\n", bufferIndex);
        return -1;
    }
    if (buffer->UsedSize() == 0) {
        LogConsole->Output("audio_create_buffer_sound: not queueing data, buffer %d is empty\n", bufferIndex);
        return -1;
    }
    // Rates outside the limits are moved to the nearest one, not refused: 500 becomes 1000 and
    // 96000 becomes 48000.
    rate = ClampRate(rate);
    if (!ValidChannelMode(channelMode)) {
        ReportRuntimeError("audio_create_buffer_sound: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    if (offset < 0) offset = 0;
    // A negative length would reach OpenAL as a huge size: it is refused like
    // a range past the data.
    if (length < 0 || int64_t(offset) + length > buffer->UsedSize() || offset > buffer->UsedSize()) {
        LogConsole->Output("audio_create_buffer_sound: not enough data in buffer to create sound with offset %d length %d\n",
                           offset, length);
        return -1;
    }
    if (length == 0) length = buffer->UsedSize() - offset;
    const bool stereo = channelMode == 1;
    const int32_t channels = stereo ? 2 : 1;
    // Bytes of one sample frame: 4 for 16-bit stereo, so a length of 1003 is cut to 1000 below.
    const int32_t frameBytes = (format == kAudioFormatS16 ? 2 : 1) * channels;
    // OpenAL takes whole sample frames only.
    length -= length % frameBytes;

    AudioSound* sound = new AudioSound;
    const int32_t id = Audio_AddTableSound(AudioTable::BufferSound, sound);
    if (id < 0) return -1;
    ALuint alBuffer = 0;
    alGenBuffers(1, &alBuffer);
    Audio_CheckALError("Audio_CreateBufferSound(1)");
    // OpenAL copies the bytes during this call, so writing to the game's buffer later does not
    // change the sound.
    alBufferData(alBuffer, AlFormat(format, stereo), buffer->Data() + offset, length, rate);
    Audio_CheckALError("Audio_CreateBufferSound(2)");
    sound->alBuffer = static_cast<int32_t>(alBuffer);
    sound->channels = channels;
    sound->sampleRate = rate;
    // Seconds, as bytes over bytes per second: 88200 bytes of 16-bit stereo at 44100 last 88200 /
    // 176400 = 0.5.
    sound->length = float(length) / float(rate * frameBytes);
    sound->bufferIndex = bufferIndex;
    // Paired with the decrement in Audio_FreeBufferSound; every path that drops a buffer sound has
    // to go through there, or the count stays raised.
    ++buffer->inUse;
    return id;
}

int32_t Audio_FreeBufferSound(int32_t id)
{
    if (!Audio_IsBufferSoundId(id)) return 0;
    AudioSound* sound = Audio_GetSound(id);
    if (!sound) return 0;
    // OpenAL refuses to delete a buffer that is still attached to a source, so the voices stop
    // first. A queue's voice carries the queue's id, not the piece's, so freeing a played piece
    // does not stop the queue.
    for (int32_t i = 0; i < Audio_VoiceCount(); ++i) {
        AudioVoice* v = Audio_VoiceAt(i);
        if (v->active && v->soundId == id) Audio_StopVoice(v, true);
    }
    // Must come before the table entry is deleted, since the buffer index is read from the sound.
    // The lookup allows for a buffer that no longer exists.
    if (IBuffer* buffer = Buffer_Get(sound->bufferIndex); buffer && buffer->inUse > 0) --buffer->inUse;
    Audio_DeleteTableSound(AudioTable::BufferSound, id - kAudioBufferSoundIdBase);
    return 1;
}

int32_t Audio_CreatePlayQueue(int32_t format, int32_t rate, int32_t channelMode)
{
    if (!Audio_IsOn()) return -1;
    if (!ValidChannelMode(channelMode)) {
        ReportRuntimeError("audio_create_play_queue: channels should be audio_mono, audio_stereo, or audio_3d", false);
        return -1;
    }
    rate = ClampRate(rate);
    if (!ValidFormat(format)) {
        ReportRuntimeError("audio_create_play_queue: unsupported format (use buffer_u8,buffer_s16)", false);
        return -1;
    }
    // The queue entry has no samples of its own; its format, rate and channel mode are stored for
    // the pieces made later.
    AudioSound* queue = new AudioSound;
    queue->length = 0.0f;
    queue->sampleRate = rate;
    queue->queueFormat = format;
    queue->queueChannelMode = channelMode;
    const int32_t id = Audio_AddTableSound(AudioTable::Queue, queue);
    if (id >= 0) LogConsole->Output("create queue %d\n", id);
    return id;
}

int32_t Audio_QueueSound(int32_t queueId, int32_t bufferIndex, int32_t offset, int32_t length)
{
    if (!Audio_IsOn()) return -1;
    AudioSound* queue = Audio_IsQueueId(queueId) ? Audio_GetSound(queueId) : nullptr;
    if (!queue) {
        LogConsole->Output("audio_queue_buffer_sound : Invalid queue id: %d\n", queueId);
        return -1;
    }
    // Every piece takes the queue's own settings because OpenAL requires all buffers queued on one
    // source to share a format. A piece that cannot be made comes back as -1 and ends the call
    // below.
    const int32_t pieceId = Audio_CreateBufferSound(bufferIndex, queue->queueFormat, queue->sampleRate, offset, length,
                                                    queue->queueChannelMode);
    AudioSound* piece = Audio_GetSound(pieceId);
    if (!piece) {
        LogConsole->Output("audio_queue_buffer_sound : Invalid buffer sound id: %d\n", pieceId);
        return -1;
    }
    AudioVoice* voice = QueueVoice(queueId);
    // A voice left over from an earlier run of the queue (stopped, holding no
    // pieces) is set up again like a new one.
    const bool fresh = !voice || (!voice->active && !HoldsBuffers(voice));
    if (!voice) voice = Audio_AllocVoice(queueId, kQueuePriority);
    if (!voice) {
        // Every voice is taken at priority 10 or more: nothing is queued, so
        // the game keeps its buffer and may try again.
        Audio_FreeBufferSound(pieceId);
        return -1;
    }
    const ALuint source = Audio_VoiceSource(voice);
    // A voice that is active or still holds pieces is left as it is, so adding a piece does not
    // disturb what it plays.
    if (fresh) {
        Audio_RenewVoice(voice, queueId, false, kQueuePriority);
        Audio_PlaceAtListener(voice, queue->gain, queue->pitch);
    }
    const ALuint alBuffer = static_cast<ALuint>(piece->alBuffer);
    alSourceQueueBuffers(source, 1, &alBuffer);
    if (alGetError() != AL_NO_ERROR) {
        LogConsole->Output("audio_queue_buffer_sound : OpenAL Error queueing buffer\n");
        // A piece the source did not take would never be reclaimed.
        Audio_FreeBufferSound(pieceId);
        return -1;
    }
    // A looping source never marks its buffers processed, so its pieces would not be reclaimed.
    alSourcei(source, AL_LOOPING, AL_FALSE);
    if (alGetError() != AL_NO_ERROR) LogConsole->Output("audio_queue_buffer_sound : OpenAL Error playing queued sound\n");
    return voice->voiceId;
}

int32_t Audio_FreePlayQueue(int32_t queueId)
{
    if (!Audio_IsQueueId(queueId) || !Audio_GetSound(queueId)) return 0;
    // With the engine off no source is touched, but the queue's table entry is still deleted.
    if (AudioVoice* voice = Audio_IsOn() ? QueueVoice(queueId) : nullptr) {
        // Playing then stopping marks every queued piece processed.
        const ALuint source = Audio_VoiceSource(voice);
        // Stopping a source that was never played has no effect in OpenAL, so pieces queued but
        // not started need the play first.
        alSourcePlay(source);
        alSourceStop(source);
        // Done while the queue id is still in use, so that each piece is reported with the
        // shutdown flag set.
        UnqueueProcessed(source, queueId, true);
        Audio_StopVoice(voice, true);
        voice->soundId = -1;  // the voice no longer belongs to the freed queue's slot
    }
    Audio_DeleteTableSound(AudioTable::Queue, queueId - kAudioQueueIdBase);
    return 1;
}

void Audio_ReclaimQueueBuffers(AudioVoice* voice, int32_t queueId, bool shutdown)
{
    const ALuint source = voice ? Audio_VoiceSource(voice) : 0;
    if (source != 0) UnqueueProcessed(source, queueId, shutdown);
}

// Empty slots need no test here, because Audio_FreeBufferSound returns 0 for them.
void Audio_FreeBufferSounds()
{
    for (int32_t slot = 0; slot < Audio_TableLength(AudioTable::BufferSound); ++slot)
        Audio_FreeBufferSound(kAudioBufferSoundIdBase + slot);
}

// Each queue is matched to its voice by id, and one that has no voice yet is passed over. The
// shutdown flag stays off, which tells the game the queue still exists.
void Audio_ReclaimAllQueues()
{
    for (int32_t slot = 0; slot < Audio_TableLength(AudioTable::Queue); ++slot) {
        if (!Audio_TableSound(AudioTable::Queue, slot)) continue;
        const int32_t queueId = kAudioQueueIdBase + slot;
        Audio_ReclaimQueueBuffers(QueueVoice(queueId), queueId, false);
    }
}
