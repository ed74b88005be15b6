/*
 * Serves a player with the frames of an MPEG audio file: the whole file is read into memory and
 * decoded as the player asks. HMciMusic_Frames fills in a table of functions that share one
 * Mp3Frames as their context. Seek decodes up to the wanted frame and leaves the rest of that
 * block in carry, which Read gives out before it goes back to the decoder.
 */
#include "Host/Host_MciMusic.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Host/Host_Mp3.h"
#include "Host/Host_Paths.h"

namespace {
constexpr int32_t kChunkFrames = 4096;

struct Mp3Frames {
    std::vector<uint8_t> file;
    HMp3* decoder = nullptr;
    std::vector<int16_t> carry;  // frames decoded past a sought position, read first
    int64_t length = -1;         // counted when first asked
};

bool ReadFile(const char* path, std::vector<uint8_t>* out)
{
    std::FILE* f = Host_OpenForReading(path);
    if (!f) return false;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
    // fread gives 0 at the end and on an error alike; only ferror tells them apart.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int32_t Channels(void* context)
{
    const int32_t channels = HMp3_Channels(static_cast<Mp3Frames*>(context)->decoder);
    return channels > 0 ? channels : 2;
}

int32_t Rate(void* context)
{
    return HMp3_Rate(static_cast<Mp3Frames*>(context)->decoder);
}

int32_t Read(void* context, int16_t* out, int32_t maxFrames)
{
    Mp3Frames* m = static_cast<Mp3Frames*>(context);
    if (m->carry.empty()) return HMp3_Read(m->decoder, out, maxFrames);
    const size_t channels = static_cast<size_t>(Channels(m));
    // While carry holds frames, a read gives at most those and does not top up from the decoder,
    // so a short read is not the end; only 0 is.
    const size_t frames = std::min(m->carry.size() / channels, static_cast<size_t>(maxFrames));
    std::copy(m->carry.begin(), m->carry.begin() + static_cast<std::ptrdiff_t>(frames * channels), out);
    m->carry.erase(m->carry.begin(), m->carry.begin() + static_cast<std::ptrdiff_t>(frames * channels));
    return static_cast<int32_t>(frames);
}

// The stream has no index of its frames: it is decoded again from the start up to the frame.
int64_t Seek(void* context, int64_t frame)
{
    Mp3Frames* m = static_cast<Mp3Frames*>(context);
    m->carry.clear();
    if (!HMp3_Rewind(m->decoder)) return -1;
    std::vector<int16_t> block(static_cast<size_t>(kChunkFrames) * 2);
    int64_t at = 0;
    while (at < frame) {
        const int32_t got = HMp3_Read(m->decoder, block.data(), kChunkFrames);
        if (got == 0) break;
        if (at + got > frame) {
            // Seeking to 10000 with full blocks: two reach 8192, the third covers 8192 to 12287,
            // so 1808 frames are skipped and 2288 kept.
            const size_t channels = static_cast<size_t>(Channels(m));
            const size_t skip = static_cast<size_t>(frame - at) * channels;
            m->carry.assign(block.begin() + static_cast<std::ptrdiff_t>(skip),
                            block.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(got) * channels));
            return frame;
        }
        at += got;
    }
    return at;
}

int64_t Length(void* context)
{
    Mp3Frames* m = static_cast<Mp3Frames*>(context);
    if (m->length >= 0) return m->length;
    // A decoder of its own, so that playing goes on undisturbed.
    HMp3* counter = HMp3_Open(m->file.data(), m->file.size());
    std::vector<int16_t> block(static_cast<size_t>(kChunkFrames) * 2);
    int64_t total = 0;
    // This decodes the whole file, which is why the total is kept for later calls.
    for (int32_t got = 0; counter && (got = HMp3_Read(counter, block.data(), kChunkFrames)) > 0;) total += got;
    HMp3_Close(counter);
    return m->length = total;
}

void Close(void* context)
{
    Mp3Frames* m = static_cast<Mp3Frames*>(context);
    HMp3_Close(m->decoder);
    delete m;
}
}  // namespace

bool HMciMusic_Frames(const char* path, HMciFrames* frames)
{
    Mp3Frames* m = new Mp3Frames;
    // The tests run in order, and a failure at any of them frees what was made and leaves frames
    // untouched; after success the context lives until close is called.
    if (!path || !ReadFile(path, &m->file) || !(m->decoder = HMp3_Open(m->file.data(), m->file.size()))) {
        Close(m);
        return false;
    }
    frames->context = m;
    frames->read = Read;
    frames->seek = Seek;
    frames->channels = Channels;
    frames->rate = Rate;
    frames->length = Length;
    frames->close = Close;
    return true;
}
