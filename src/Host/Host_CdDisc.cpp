/*
 * Plays audio discs, or disc images named by a cue sheet, through libcdio loaded at run time.
 * HCdDisc_Open loads the library, opens the drive and copies the track table into an HCdDisc;
 * track queries answer from that copy, while reading, change checks and ejecting call the library.
 * HCdDisc_Frames presents the disc as a stream of stereo frames, positioned by the disc's cursor,
 * which counts from the start of the first track. The stream holds a bare pointer to the disc, so
 * it must not be used after the disc is closed or ejected.
 */
#include "Host/Host_CdDisc.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "Host/Host_OnUse.h"

struct HCdDisc {
    CdIo_t* cdio = nullptr;
    track_t first = 0;               // the library's number of our track 1
    std::vector<lsn_t> starts;       // the first sector of each track, then the end of the disc
    std::vector<bool> audio;
    std::string device;              // as named, for closing the tray
    int64_t cursor = 0;              // the frame the next read gives
};

namespace {
// Sectors read at once.
constexpr int32_t kReadSectors = 16;

// The disc library is loaded by the first look for a disc; without it the
// machine answers as one with no drive.
struct CdioCalls {
    decltype(&cdio_log_set_handler) log_set_handler;
    decltype(&cdio_open) open;
    decltype(&cdio_open_cue) open_cue;
    decltype(&cdio_read_audio_sectors) read_audio_sectors;
    decltype(&cdio_get_first_track_num) get_first_track_num;
    decltype(&cdio_get_num_tracks) get_num_tracks;
    decltype(&cdio_destroy) destroy;
    decltype(&cdio_get_track_lsn) get_track_lsn;
    decltype(&cdio_get_track_format) get_track_format;
    decltype(&cdio_get_media_changed) get_media_changed;
    decltype(&cdio_get_driver_id) get_driver_id;
    decltype(&cdio_eject_media) eject_media;
    decltype(&cdio_close_tray) close_tray;
};
// Filled in by StartCdio; nothing may be called through it before that has succeeded.
CdioCalls s_cdio;
HostOnUse s_cdioLibrary("libcdio.so.19", "CD library");

bool StartCdio()
{
    return s_cdioLibrary.Load([](HostOnUse& library) {
        // The chain stops at the first name not found, so success means that every pointer in the
        // table is set.
        return library.Find(s_cdio.log_set_handler, "cdio_log_set_handler") && library.Find(s_cdio.open, "cdio_open") &&
               library.Find(s_cdio.open_cue, "cdio_open_cue") &&
               library.Find(s_cdio.read_audio_sectors, "cdio_read_audio_sectors") &&
               library.Find(s_cdio.get_first_track_num, "cdio_get_first_track_num") &&
               library.Find(s_cdio.get_num_tracks, "cdio_get_num_tracks") &&
               library.Find(s_cdio.destroy, "cdio_destroy") && library.Find(s_cdio.get_track_lsn, "cdio_get_track_lsn") &&
               library.Find(s_cdio.get_track_format, "cdio_get_track_format") &&
               library.Find(s_cdio.get_media_changed, "cdio_get_media_changed") &&
               library.Find(s_cdio.get_driver_id, "cdio_get_driver_id") &&
               library.Find(s_cdio.eject_media, "cdio_eject_media") && library.Find(s_cdio.close_tray, "cdio_close_tray");
    });
}

// The library's warnings (no drive, a damaged sheet) would go to standard
// error on every look for a disc; their outcome is what counts.
void Quiet(cdio_log_level_t, const char*) {}

std::string DeviceName()
{
    const char* named = std::getenv("QS_CD_DEVICE");
    if (named && *named) return named;
    return "";
}

// Ignores case, so "DISC.CUE" counts as a cue sheet too.
bool EndsWith(const std::string& text, const char* end)
{
    const size_t n = std::strlen(end);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, end) == 0;
}

CdIo_t* OpenDevice(const std::string& name)
{
    s_cdio.log_set_handler(Quiet);
    // With no name the library picks a drive itself; with a name other than a cue sheet,
    // DRIVER_UNKNOWN lets it find out what kind of source it is.
    if (name.empty()) return s_cdio.open(nullptr, DRIVER_DEVICE);
    if (EndsWith(name, ".cue")) return s_cdio.open_cue(name.c_str());
    return s_cdio.open(name.c_str(), DRIVER_UNKNOWN);
}

// Spans all tracks up to the end of the disc, data tracks included, in stereo frames.
int64_t Length(const HCdDisc* d)
{
    return static_cast<int64_t>(d->starts.back() - d->starts.front()) * kHCdSectorFrames;
}

int32_t Read(void* context, int16_t* out, int32_t maxFrames)
{
    HCdDisc* d = static_cast<HCdDisc*>(context);
    int32_t done = 0;
    uint8_t sectors[kReadSectors * CDIO_CD_FRAMESIZE_RAW];
    // Each pass reads whole sectors and copies out the part wanted. With 588 frames to a sector,
    // cursor 1000 falls in sector 1 with 412 frames to skip, and 16 sectors then offer 9408 - 412
    // = 8996 frames. Sectors read but not used up are read again by the next call, since only the
    // cursor is kept. Fewer than maxFrames come back only at the end of the disc.
    while (done < maxFrames && d->cursor < Length(d)) {
        const lsn_t lsn = d->starts.front() + static_cast<lsn_t>(d->cursor / kHCdSectorFrames);
        const int32_t skip = static_cast<int32_t>(d->cursor % kHCdSectorFrames);
        // At least 1, because the loop runs only while the cursor is before the end.
        const lsn_t left = d->starts.back() - lsn;
        // The batch succeeds or fails as one: a failed read silences all count sectors, and the
        // cursor still moves on.
        const uint32_t count = static_cast<uint32_t>(left < kReadSectors ? left : kReadSectors);
        // A sector that cannot be read plays as silence rather than ending the disc.
        if (s_cdio.read_audio_sectors(d->cdio, sectors, lsn, count) != DRIVER_OP_SUCCESS)
            std::memset(sectors, 0, count * CDIO_CD_FRAMESIZE_RAW);
        const int32_t available = static_cast<int32_t>(count) * kHCdSectorFrames - skip;
        const int32_t take = available < maxFrames - done ? available : maxFrames - done;
        // CD audio is little-endian, as this machine's samples are.
        std::memcpy(out + static_cast<ptrdiff_t>(done) * 2, sectors + static_cast<size_t>(skip) * 4,
                    static_cast<size_t>(take) * 4);
        done += take;
        d->cursor += take;
    }
    return done;
}

int64_t Seek(void* context, int64_t frame)
{
    HCdDisc* d = static_cast<HCdDisc*>(context);
    // The end itself is a valid position; a read from there gives 0 frames.
    d->cursor = frame < 0 ? 0 : frame > Length(d) ? Length(d) : frame;
    return d->cursor;
}

// Must agree with Read, which copies 4 bytes a frame: two 16-bit samples.
int32_t Channels(void*)
{
    return 2;
}

int32_t Rate(void*)
{
    return kHCdRate;
}

int64_t FramesInAll(void* context)
{
    return Length(static_cast<HCdDisc*>(context));
}
}  // namespace

HCdDisc* HCdDisc_Open()
{
    if (!StartCdio()) return nullptr;
    const std::string name = DeviceName();
    CdIo_t* cdio = OpenDevice(name);
    if (!cdio) return nullptr;
    const track_t first = s_cdio.get_first_track_num(cdio);
    const track_t count = s_cdio.get_num_tracks(cdio);
    // No HCdDisc owns the handle yet, so it is destroyed directly here.
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0) {
        s_cdio.destroy(cdio);
        return nullptr;
    }
    HCdDisc* d = new HCdDisc;
    d->cdio = cdio;
    d->first = first;
    d->device = name;
    // A disc's numbering need not begin at 1: with first 3 and count 2, the library's tracks 3 and
    // 4 land at indexes 0 and 1 and are tracks 1 and 2 to callers.
    for (track_t t = first; t < first + count; ++t) {
        d->starts.push_back(s_cdio.get_track_lsn(cdio, t));
        d->audio.push_back(s_cdio.get_track_format(cdio, t) == TRACK_FORMAT_AUDIO);
    }
    // The lead-out closes the list, so the end of any track is simply the next entry and starts
    // has one entry more than audio.
    d->starts.push_back(s_cdio.get_track_lsn(cdio, CDIO_CDROM_LEADOUT_TRACK));
    for (size_t i = 1; i < d->starts.size(); ++i) {
        // A table that goes backwards is damage: nothing of it can be played.
        if (d->starts[i] < d->starts[i - 1] || d->starts[i - 1] == CDIO_INVALID_LSN) {
            HCdDisc_Close(d);
            return nullptr;
        }
    }
    s_cdio.get_media_changed(cdio);  // clears the drive's note of a change
    return d;
}

void HCdDisc_Close(HCdDisc* disc)
{
    if (!disc) return;
    s_cdio.destroy(disc->cdio);
    delete disc;
}

// Only the answer 1 is a change; an error code or an unsupported query counts as unchanged.
bool HCdDisc_Changed(HCdDisc* disc)
{
    return s_cdio.get_media_changed(disc->cdio) == 1;
}

int32_t HCdDisc_TrackCount(const HCdDisc* disc)
{
    return static_cast<int32_t>(disc->audio.size());
}

// Gives frames from the start of track 1, the same origin as the cursor, so the result can be
// passed to Seek. Out-of-range tracks are clamped, and the one after the last gives the end of the
// disc. With starts 0, 1000 and 3000 and 588 frames a sector, track 2 begins at 588000, and track
// 3 or above gives 1764000.
int64_t HCdDisc_TrackStart(const HCdDisc* disc, int32_t track)
{
    if (track < 1) track = 1;
    if (track > HCdDisc_TrackCount(disc) + 1) track = HCdDisc_TrackCount(disc) + 1;
    return static_cast<int64_t>(disc->starts[static_cast<size_t>(track - 1)] - disc->starts.front()) * kHCdSectorFrames;
}

bool HCdDisc_IsAudio(const HCdDisc* disc, int32_t track)
{
    // The range is tested first, so that a track outside it answers false without indexing the
    // list.
    return track >= 1 && track <= HCdDisc_TrackCount(disc) && disc->audio[static_cast<size_t>(track - 1)];
}

HMciFrames HCdDisc_Frames(HCdDisc* disc)
{
    HMciFrames frames;
    frames.context = disc;
    frames.read = Read;
    frames.seek = Seek;
    frames.channels = Channels;
    frames.rate = Rate;
    frames.length = FramesInAll;
    return frames;
}

bool HCdDisc_Eject(HCdDisc** disc)
{
    // A cue sheet's image has no tray to open.
    if (!*disc || s_cdio.get_driver_id((*disc)->cdio) == DRIVER_BINCUE) return false;
    // The library takes the handle by address and nulls it once it has closed it. The test below
    // goes by the handle, not by ok: while it is still set, the disc stays open and remains the
    // caller's.
    const bool ok = s_cdio.eject_media(&(*disc)->cdio) == DRIVER_OP_SUCCESS;
    if (!(*disc)->cdio) {
        delete *disc;
        *disc = nullptr;
    }
    return ok;
}

bool HCdDisc_CloseTray()
{
    // Works from the configured name, not from an open disc, since ejecting may have freed it. A
    // cue sheet is turned away before the library is loaded.
    const std::string name = DeviceName();
    if (EndsWith(name, ".cue") || !StartCdio()) return false;
    // Passed by address because the library may write back the driver it settled on.
    driver_id_t driver = DRIVER_DEVICE;
    return s_cdio.close_tray(name.empty() ? nullptr : name.c_str(), &driver) == DRIVER_OP_SUCCESS;
}
