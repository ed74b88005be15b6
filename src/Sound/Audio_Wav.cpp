/*
 * Turns a WAV image in memory into an OpenAL buffer in two stages. Wav_Read walks the chunks,
 * remembers the format chunk and, at the first data chunk, points a WavPcm into the image without
 * copying, so the image must outlive that struct. Wav_CreateBuffer picks the OpenAL format from
 * channels and bits and uploads the samples. Both write *fault only when they fail.
 */
#include "Sound/Audio_Wav.h"

#include <AL/al.h>

#include <cstring>

#include "GameData/GameData.h"

namespace {
constexpr uint16_t kFormatPcm = 1;
constexpr uint16_t kFormatExtensible = 0xFFFE;
}  // namespace

bool Wav_Read(const uint8_t* image, uint32_t length, WavPcm* pcm, WavFault* fault)
{
    if (!image || length < 12 || std::memcmp(image, "RIFF", 4) != 0 || std::memcmp(image + 8, "WAVE", 4) != 0) {
        *fault = {"not a RIFF WAVE image", kWavNotWav};
        return false;
    }
    bool haveFormat = false;
    uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    uint32_t rate = 0;
    uint32_t pos = 12;
    // pos never exceeds length, so this unsigned subtraction cannot wrap; fewer than 8 bytes left
    // cannot hold a chunk header.
    while (length - pos >= 8) {
        const uint8_t* chunk = image + pos;
        const uint32_t size = GameData_U32(chunk + 4);
        // Comparing with the bytes left, rather than adding size to pos, keeps a huge size from
        // overflowing the sum.
        if (size > length - pos - 8) {
            *fault = {"a chunk runs past the end of the image", kWavDamaged};
            return false;
        }
        const uint8_t* body = chunk + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (size < 16) {
                *fault = {"the format chunk is too short", kWavDamaged};
                return false;
            }
            format = GameData_U16(body);
            channels = GameData_U16(body + 2);
            rate = GameData_U32(body + 4);
            blockAlign = GameData_U16(body + 12);
            bits = GameData_U16(body + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                *fault = {"the data chunk comes before the format chunk", kWavDamaged};
                return false;
            }
            // The rate must fit the int32_t it is stored in. Matching blockAlign to the other
            // fields also makes it nonzero for the remainder below.
            if ((format != kFormatPcm && format != kFormatExtensible) || (bits != 8 && bits != 16) ||
                (channels != 1 && channels != 2) || rate == 0 || rate > 0x7FFFFFFFu ||
                blockAlign != channels * bits / 8) {
                *fault = {"only PCM of 8 or 16 bits in one or two channels is played", kWavUnsupported};
                return false;
            }
            pcm->samples = body;
            // For 16-bit stereo blockAlign is 4, so a size of 1002 becomes 1000.
            pcm->size = size - size % blockAlign;  // a torn last frame is dropped
            pcm->channels = channels;
            pcm->bits = bits;
            pcm->rate = static_cast<int32_t>(rate);
            return true;
        }
        // Chunks are padded to an even length.
        const uint32_t advance = 8 + size + (size & 1);
        // True when an odd-sized last chunk lacks its pad byte; stopping keeps pos within length.
        if (advance > length - pos) break;
        pos += advance;
    }
    *fault = {haveFormat ? "the image has no data chunk" : "the image has no format chunk", kWavDamaged};
    return false;
}

int32_t Wav_CreateBuffer(const uint8_t* image, uint32_t length, WavFault* fault)
{
    WavPcm pcm{};
    if (!Wav_Read(image, length, &pcm, fault)) return 0;
    const ALenum format = pcm.channels == 1 ? (pcm.bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16)
                                            : (pcm.bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16);
    // OpenAL holds an error until it is read, so an older one is cleared here to keep it from
    // being blamed on alGenBuffers.
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (alGetError() != AL_NO_ERROR) {
        *fault = {"OpenAL made no buffer for it", kWavNoBuffer};
        return 0;
    }
    alBufferData(buffer, format, pcm.samples, static_cast<ALsizei>(pcm.size), pcm.rate);
    if (alGetError() != AL_NO_ERROR) {
        *fault = {"OpenAL refused its samples", kWavNotUploaded};
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return static_cast<int32_t>(buffer);
}
