/*
 * Answers the commands for the CD device. HMciCd_Send picks a handler by the first word; the
 * handlers get the disc through Disc(), which opens it on demand, and turn positions from text
 * into frames and back in the time format set last. Play and Seek then hand frames to one player,
 * which HMciCd_Idle keeps fed between commands. The state is shared through g_Cd, and the player
 * must be closed before the disc whose frames it reads.
 */
#include "Host/Host_MciCd.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Host/Host_CdDisc.h"
#include "Host/Host_Mci.h"

namespace {
// Status uses these values as indexes into its table of names, so the two orders must agree.
enum class TimeFormat { kMilliseconds, kMsf, kTmsf };

// The player exists only while the disc it was made from is held; whatever lets go of the disc
// closes the player first.
struct CdDevice {
    HCdDisc* disc = nullptr;
    HMciPlayer* player = nullptr;  // made at the first play or seek
    TimeFormat format = TimeFormat::kMsf;
    bool doorOpen = false;
};
CdDevice g_Cd;

constexpr int64_t kSectorsPerSecond = 75;

void CloseDisc()
{
    HMciPlayer_Close(g_Cd.player);
    g_Cd.player = nullptr;
    HCdDisc_Close(g_Cd.disc);
    g_Cd.disc = nullptr;
}

// The disc, opened when one has been put in since the last look.
HCdDisc* Disc()
{
    if (g_Cd.doorOpen) return nullptr;
    if (g_Cd.disc && HCdDisc_Changed(g_Cd.disc)) CloseDisc();
    if (!g_Cd.disc) g_Cd.disc = HCdDisc_Open();
    return g_Cd.disc;
}

// Takes g_Cd.disc as it stands, so callers go through Disc() first, as Play and Seek do. After a
// failed open the pointer stays null and the next call tries again.
HMciPlayer* Player()
{
    if (!g_Cd.player && g_Cd.disc) g_Cd.player = HMciPlayer_Open(HCdDisc_Frames(g_Cd.disc));
    return g_Cd.player;
}

int64_t Position()
{
    return g_Cd.player ? HMciPlayer_Position(g_Cd.player) : 0;
}

// The start of the track after the last one serves as the end of the disc; Status relies on the
// same for the length of the last track.
int64_t DiscEnd(const HCdDisc* disc)
{
    return HCdDisc_TrackStart(disc, HCdDisc_TrackCount(disc) + 1);
}

// The track that holds frame (the last one at the end of the disc).
int32_t TrackAt(const HCdDisc* disc, int64_t frame)
{
    // A track's first frame belongs to that track: with tracks starting at 0, 1000 and 2500, frame
    // 999 gives 1 and frame 1000 gives 2.
    int32_t track = 1;
    while (track < HCdDisc_TrackCount(disc) && HCdDisc_TrackStart(disc, track + 1) <= frame) ++track;
    return track;
}

// Part sectors are dropped. 9235 sectors are 123 seconds and 10 sectors over, written "02:03:10";
// minutes are not carried into hours.
std::string Msf(int64_t frames)
{
    const int64_t sectors = frames / kHCdSectorFrames;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(sectors / kSectorsPerSecond / 60),
                  static_cast<long long>(sectors / kSectorsPerSecond % 60),
                  static_cast<long long>(sectors % kSectorsPerSecond));
    return text;
}

std::string Milliseconds(int64_t frames)
{
    return std::to_string(frames * 1000 / kHCdRate);
}

// A position in the time format; in "tmsf" it is read within its track.
std::string PositionText(const HCdDisc* disc, int64_t frame)
{
    if (g_Cd.format == TimeFormat::kMilliseconds) return Milliseconds(frame);
    if (g_Cd.format == TimeFormat::kMsf) return Msf(frame);
    const int32_t track = TrackAt(disc, frame);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:", track);
    return text + Msf(frame - HCdDisc_TrackStart(disc, track));
}

// A length: milliseconds, else mm:ss:ff (also in "tmsf").
std::string LengthText(int64_t frames)
{
    return g_Cd.format == TimeFormat::kMilliseconds ? Milliseconds(frames) : Msf(frames);
}

// A CD holds less than this many milliseconds; larger numbers are no position.
constexpr int64_t kMaxField = 1000000000;

// Numbers separated by ':'; false for anything else or more than count of them.
bool Fields(const std::string& text, int64_t* fields, int count)
{
    int n = 0;
    const char* p = text.c_str();
    while (true) {
        char* end = nullptr;
        // strtoll would accept blanks and signs, so each field has to begin with a digit; this
        // also refuses an empty field, as after the last colon of "1:2:".
        if (*p < '0' || *p > '9' || n == count) return false;
        fields[n] = std::strtoll(p, &end, 10);
        // A number too long for strtoll comes back as its largest value and fails here too; the
        // bound also keeps the products in ParsePosition well inside 64 bits.
        if (fields[n++] > kMaxField) return false;
        if (*end == '\0') return true;
        if (*end != ':') return false;
        p = end + 1;
    }
}

// A position written in the time format as a frame; false when it is not one of the disc.
bool ParsePosition(const HCdDisc* disc, const std::string& text, int64_t* frame)
{
    // Fields left out at the end stay 0: "2:30" in msf is 2 minutes 30 seconds, and "3" in tmsf is
    // the start of track 3.
    int64_t f[4] = {};
    if (g_Cd.format == TimeFormat::kMilliseconds) {
        if (!Fields(text, f, 1)) return false;
        *frame = f[0] * kHCdRate / 1000;
    } else if (g_Cd.format == TimeFormat::kMsf) {
        if (!Fields(text, f, 3)) return false;
        *frame = ((f[0] * 60 + f[1]) * kSectorsPerSecond + f[2]) * kHCdSectorFrames;
    } else {
        if (!Fields(text, f, 4) || f[0] < 1 || f[0] > HCdDisc_TrackCount(disc)) return false;
        *frame = HCdDisc_TrackStart(disc, static_cast<int32_t>(f[0])) +
                 ((f[1] * 60 + f[2]) * kSectorsPerSecond + f[3]) * kHCdSectorFrames;
    }
    return *frame <= DiscEnd(disc);
}

int32_t Status(const HMciWords& w, char* reply, int32_t size)
{
    const std::string& item = w.size() > 2 ? w[2] : std::string();
    HCdDisc* disc = Disc();
    if (HMci_Is(item, "media") && HMci_Has(w, 3, "present")) return HMci_Reply(reply, size, disc ? "true" : "false"), 0;
    if (HMci_Is(item, "ready")) return HMci_Reply(reply, size, disc ? "true" : "false"), 0;
    if (HMci_Is(item, "mode")) {
        const char* mode = g_Cd.doorOpen ? "open" : !disc ? "not ready" : g_Cd.player ? HMciPlayer_Mode(g_Cd.player) : "stopped";
        return HMci_Reply(reply, size, mode), 0;
    }
    if (HMci_Is(item, "time") && HMci_Has(w, 3, "format")) {
        static const char* const kNames[] = {"milliseconds", "msf", "tmsf"};
        return HMci_Reply(reply, size, kNames[static_cast<int>(g_Cd.format)]), 0;
    }
    if (!disc) return kHMciNoMedia;
    const int32_t count = HCdDisc_TrackCount(disc);
    const std::string* trackWord = HMci_After(w, 3, "track");
    const long number = trackWord ? std::strtol(trackWord->c_str(), nullptr, 10) : 0;
    if (trackWord && (number < 1 || number > count)) return kHMciBadParameter;
    const auto track = static_cast<int32_t>(number);
    std::string text;
    // Forms with a track number are tested before the plain ones; otherwise "length track 2" would
    // give the length of the whole disc.
    if (HMci_Is(item, "number") && HMci_Has(w, 3, "tracks")) text = std::to_string(count);
    else if (HMci_Is(item, "current") && HMci_Has(w, 3, "track")) text = std::to_string(TrackAt(disc, Position()));
    else if (HMci_Is(item, "length") && trackWord)
        text = LengthText(HCdDisc_TrackStart(disc, track + 1) - HCdDisc_TrackStart(disc, track));
    else if (HMci_Is(item, "length")) text = LengthText(DiscEnd(disc));
    else if (HMci_Is(item, "position") && trackWord) text = PositionText(disc, HCdDisc_TrackStart(disc, track));
    else if (HMci_Is(item, "position")) text = PositionText(disc, Position());
    else if (HMci_Is(item, "type") && trackWord) text = HCdDisc_IsAudio(disc, track) ? "audio" : "other";
    else return kHMciBadParameter;
    HMci_Reply(reply, size, text.c_str());
    return 0;
}

int32_t Set(const HMciWords& w)
{
    if (const std::string* format = HMci_After(w, 2, "format")) {
        if (HMci_Is(*format, "milliseconds") || HMci_Is(*format, "ms")) g_Cd.format = TimeFormat::kMilliseconds;
        else if (HMci_Is(*format, "msf")) g_Cd.format = TimeFormat::kMsf;
        else if (HMci_Is(*format, "tmsf")) g_Cd.format = TimeFormat::kTmsf;
        else return kHMciBadParameter;
        return 0;
    }
    if (const std::string* door = HMci_After(w, 2, "door")) {
        // A drive's tray moves; an image's door only takes the disc out of reach and gives it back.
        if (HMci_Is(*door, "open")) {
            HMciPlayer_Close(g_Cd.player);
            g_Cd.player = nullptr;
            // Whichever way the eject goes, doorOpen makes Disc() answer null until the door is
            // closed.
            if (!HCdDisc_Eject(&g_Cd.disc)) CloseDisc();
            g_Cd.doorOpen = true;
            return 0;
        }
        if (HMci_Is(*door, "closed")) {
            HCdDisc_CloseTray();
            g_Cd.doorOpen = false;
            return 0;
        }
        return kHMciBadParameter;
    }
    return HMci_Has(w, 2, "audio") ? 0 : kHMciBadParameter;
}

int32_t Play(const HMciWords& w)
{
    HCdDisc* disc = Disc();
    if (!disc) return kHMciNoMedia;
    // -1 stands for a word not given: play goes on from the current position, or runs to the end
    // of the disc. "resume" comes here too, and without "from" continues where it was paused.
    int64_t from = -1, to = -1;
    const std::string* fromWord = HMci_After(w, 2, "from");
    const std::string* toWord = HMci_After(w, 2, "to");
    if (fromWord && !ParsePosition(disc, *fromWord, &from)) return kHMciBadParameter;
    if (toWord && !ParsePosition(disc, *toWord, &to)) return kHMciBadParameter;
    HMciPlayer* player = Player();
    if (!player) return kHMciCannotOpen;
    // Without "from" the start is the player's position, so this check has to wait for the player:
    // at 02:00:00 in msf, "to 01:00:00" is refused.
    if (to >= 0 && to < (from >= 0 ? from : HMciPlayer_Position(player))) return kHMciBadParameter;
    HMciPlayer_Play(player, false, from, to);
    return 0;
}

int32_t Seek(const HMciWords& w)
{
    HCdDisc* disc = Disc();
    if (!disc) return kHMciNoMedia;
    const std::string* to = HMci_After(w, 2, "to");
    int64_t frame = 0;
    if (!to) return kHMciBadParameter;
    if (HMci_Is(*to, "start")) frame = 0;
    else if (HMci_Is(*to, "end")) frame = DiscEnd(disc);
    else if (!ParsePosition(disc, *to, &frame)) return kHMciBadParameter;
    HMciPlayer* player = Player();
    if (!player) return kHMciCannotOpen;
    HMciPlayer_Seek(player, frame);
    return 0;
}
}  // namespace

int32_t HMciCd_Send(const HMciWords& w, char* reply, int32_t size)
{
    const std::string& verb = w[0];
    if (HMci_Is(verb, "open")) return Disc(), 0;
    if (HMci_Is(verb, "close")) return HMciCd_Close(), 0;
    if (HMci_Is(verb, "status")) return Status(w, reply, size);
    if (HMci_Is(verb, "set")) return Set(w);
    if (HMci_Is(verb, "play") || HMci_Is(verb, "resume")) return Play(w);
    if (HMci_Is(verb, "seek")) return Seek(w);
    // What is left is pause, stop and unknown verbs; with no disc they all get kHMciNoMedia. The
    // player is tested after this call because Disc() may just have closed it.
    if (!Disc()) return kHMciNoMedia;
    if (HMci_Is(verb, "pause") && g_Cd.player) HMciPlayer_Pause(g_Cd.player);
    if (HMci_Is(verb, "stop") && g_Cd.player) HMciPlayer_Stop(g_Cd.player);
    return HMci_Is(verb, "pause") || HMci_Is(verb, "stop") ? 0 : kHMciUnknownCommand;
}

void HMciCd_Idle()
{
    if (g_Cd.player) HMciPlayer_Feed(g_Cd.player);
}

// A later play or status opens the disc again without an "open" in between.
void HMciCd_Close()
{
    CloseDisc();
}
