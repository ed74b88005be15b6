#include "Host/Host_Mp3.h"

#include <mpg123.h>

#include <cstring>

#include "Host/Host_OnUse.h"

struct HMp3 {
    mpg123_handle* handle = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t fed = 0;         // bytes of the image handed to the library
    int32_t channels = 0;   // fixed by the first format; 0 until then
    int32_t rate = 0;
    bool ended = false;
};

namespace {
// Bytes handed over per feed: small enough that a damaged image is given up
// on soon after its last good frame.
constexpr size_t kFeedBytes = 16384;
// Calls that neither feed nor decode anything before the stream counts as
// stuck; the library needs only a few to announce a format or resynchronise.
constexpr int kIdleCallLimit = 64;

// The decoder is loaded by the first MP3 a game plays.
struct Mpg123Calls {
    decltype(&mpg123_init) init;
    decltype(&mpg123_new) create;
    decltype(&mpg123_delete) destroy;
    decltype(&mpg123_param) param;
    decltype(&mpg123_format_none) format_none;
    decltype(&mpg123_rates) rates;
    decltype(&mpg123_format) format;
    decltype(&mpg123_open_feed) open_feed;
    decltype(&mpg123_getformat) getformat;
    decltype(&mpg123_read) read;
    decltype(&mpg123_feed) feed;
};
Mpg123Calls s_mpg;
HostOnUse s_mpgLibrary("libmpg123.so.0", "MP3 decoder");

bool StartMpg()
{
    return s_mpgLibrary.Load([](HostOnUse& library) {
        return library.Find(s_mpg.init, "mpg123_init") && library.Find(s_mpg.create, "mpg123_new") &&
               library.Find(s_mpg.destroy, "mpg123_delete") && library.Find(s_mpg.param, "mpg123_param") &&
               library.Find(s_mpg.format_none, "mpg123_format_none") && library.Find(s_mpg.rates, "mpg123_rates") &&
               library.Find(s_mpg.format, "mpg123_format") && library.Find(s_mpg.open_feed, "mpg123_open_feed") &&
               library.Find(s_mpg.getformat, "mpg123_getformat") && library.Find(s_mpg.read, "mpg123_read") &&
               library.Find(s_mpg.feed, "mpg123_feed") && s_mpg.init() == MPG123_OK;
    });
}

// A fresh handle in feed mode that decodes only to 16-bit signed samples.
mpg123_handle* NewHandle()
{
    int error = 0;
    mpg123_handle* handle = s_mpg.create(nullptr, &error);
    if (!handle) return nullptr;
    s_mpg.param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    s_mpg.format_none(handle);
    const long* rates = nullptr;
    size_t count = 0;
    s_mpg.rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) s_mpg.format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    if (s_mpg.open_feed(handle) != MPG123_OK) {
        s_mpg.destroy(handle);
        return nullptr;
    }
    return handle;
}

// Takes the format the library announces; a second, different one ends the stream.
bool AcceptFormat(HMp3* mp3)
{
    long rate = 0;
    int channels = 0, encoding = 0;
    if (s_mpg.getformat(mp3->handle, &rate, &channels, &encoding) != MPG123_OK) return false;
    if (encoding != MPG123_ENC_SIGNED_16 || channels < 1 || channels > 2 || rate <= 0) return false;
    if (mp3->channels == 0) {
        mp3->channels = channels;
        mp3->rate = static_cast<int32_t>(rate);
        return true;
    }
    return mp3->channels == channels && mp3->rate == rate;
}
}  // namespace

HMp3* HMp3_Open(const uint8_t* data, size_t size)
{
    if (!StartMpg()) return nullptr;
    mpg123_handle* handle = NewHandle();
    if (!handle) return nullptr;
    HMp3* mp3 = new HMp3;
    mp3->handle = handle;
    mp3->data = data;
    mp3->size = data ? size : 0;
    return mp3;
}

void HMp3_Close(HMp3* mp3)
{
    if (!mp3) return;
    s_mpg.destroy(mp3->handle);
    delete mp3;
}

int32_t HMp3_Read(HMp3* mp3, int16_t* out, int32_t maxFrames)
{
    if (!mp3 || mp3->ended || maxFrames <= 0) return 0;
    // The library announces the format before its first samples.
    size_t filled = 0;
    int idle = 0;
    while (idle < kIdleCallLimit) {
        const size_t channels = mp3->channels > 0 ? static_cast<size_t>(mp3->channels) : 2;
        const size_t room = static_cast<size_t>(maxFrames) * channels * sizeof(int16_t);
        if (filled >= room) break;
        size_t done = 0;
        const int code = s_mpg.read(mp3->handle, reinterpret_cast<unsigned char*>(out) + filled, room - filled, &done);
        filled += done;
        idle = done > 0 ? 0 : idle + 1;
        if (code == MPG123_OK) continue;
        if (code == MPG123_NEW_FORMAT && AcceptFormat(mp3)) continue;
        if (code == MPG123_NEED_MORE && mp3->fed < mp3->size) {
            const size_t n = mp3->size - mp3->fed < kFeedBytes ? mp3->size - mp3->fed : kFeedBytes;
            if (s_mpg.feed(mp3->handle, mp3->data + mp3->fed, n) != MPG123_OK) {
                mp3->ended = true;
                break;
            }
            mp3->fed += n;
            idle = 0;
            continue;
        }
        // The end of the image, a change of format, or damage the library cannot get past.
        mp3->ended = true;
        break;
    }
    if (idle >= kIdleCallLimit) mp3->ended = true;
    const size_t channels = mp3->channels > 0 ? static_cast<size_t>(mp3->channels) : 2;
    return static_cast<int32_t>(filled / (sizeof(int16_t) * channels));
}

int32_t HMp3_Channels(const HMp3* mp3)
{
    return mp3 ? mp3->channels : 0;
}

int32_t HMp3_Rate(const HMp3* mp3)
{
    return mp3 ? mp3->rate : 0;
}

bool HMp3_Rewind(HMp3* mp3)
{
    if (!mp3) return false;
    mpg123_handle* handle = NewHandle();
    if (!handle) return false;
    s_mpg.destroy(mp3->handle);
    mp3->handle = handle;
    mp3->fed = 0;
    mp3->ended = false;
    return true;
}
