/*
 * Runs text commands for media devices. Send splits a command into words and picks the handler by
 * its verb: Open and Close manage the list g_Music, Music acts on a device found there by alias,
 * and commands naming cdaudio go on to HMciCd_Send. Results are 0 or a kHMci code, which ErrorText
 * turns into a sentence. Callers reach these functions through the table HMci returns, which
 * HMci_SetOps can replace.
 */
#include "Host/Host_Mci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "Host/Host_MciCd.h"
#include "Host/Host_MciMusic.h"
#include "Host/Host_MciWords.h"

namespace {
// Holds a plain pointer with no destructor, so whoever removes an entry must call HMciPlayer_Close
// on it first.
struct MusicDevice {
    std::string alias;
    HMciPlayer* player;
};
std::vector<MusicDevice> g_Music;

// Ignores case. The pointer leads into the vector and is good only until g_Music next grows or
// shrinks.
MusicDevice* FindMusic(const std::string& alias)
{
    for (MusicDevice& d : g_Music)
        if (strcasecmp(d.alias.c_str(), alias.c_str()) == 0) return &d;
    return nullptr;
}

// The words are the verb, the file or device, then options. CD requests leave before the type
// check, so "open cdaudio" needs no type; anything else must say "type mpegvideo".
int32_t Open(const HMciWords& w)
{
    if (w.size() < 2) return kHMciBadParameter;
    const std::string* type = HMci_After(w, 2, "type");
    if (HMci_Is(w[1], "cdaudio") || (type && HMci_Is(*type, "cdaudio"))) return HMciCd_Send(w, nullptr, 0);
    if (!type || !HMci_Is(*type, "mpegvideo")) return kHMciNoDevice;
    const std::string* alias = HMci_After(w, 2, "alias");
    // Without an alias the file name as written becomes the name that later commands must use.
    const std::string name = alias ? *alias : w[1];
    // Tested before the file is read. Aliases must stay unique, because lookups stop at the first
    // match and a second device of that name could not be reached.
    if (FindMusic(name)) return kHMciAliasInUse;
    HMciFrames frames;
    if (!HMciMusic_Frames(w[1].c_str(), &frames)) return kHMciCannotOpen;
    HMciPlayer* player = HMciPlayer_Open(frames);
    if (!player) return kHMciCannotOpen;
    g_Music.push_back({name, player});
    return 0;
}

void CloseAll()
{
    for (MusicDevice& d : g_Music) HMciPlayer_Close(d.player);
    g_Music.clear();
    HMciCd_Close();
}

int32_t Close(const HMciWords& w)
{
    if (w.size() < 2) return kHMciBadParameter;
    // "all" and "cdaudio" are matched before the aliases, so they never name a music device here.
    if (HMci_Is(w[1], "all")) {
        CloseAll();
        return 0;
    }
    if (HMci_Is(w[1], "cdaudio")) return HMciCd_Send(w, nullptr, 0);
    for (size_t i = 0; i < g_Music.size(); ++i) {
        if (strcasecmp(g_Music[i].alias.c_str(), w[1].c_str()) != 0) continue;
        HMciPlayer_Close(g_Music[i].player);
        g_Music.erase(g_Music.begin() + static_cast<std::ptrdiff_t>(i));
        return 0;
    }
    return kHMciNoDevice;
}

// A position of a music device: milliseconds, its only time format.
bool MusicFrame(HMciPlayer* m, const std::string& text, int64_t* frame)
{
    // The whole word must be a number: "12x" leaves end short of the terminator and is refused. At
    // 44100 frames a second, "1500" gives 1500 * 44100 / 1000 = 66150.
    char* end = nullptr;
    const long long ms = std::strtoll(text.c_str(), &end, 10);
    // Past a day is no position of a music file, and would overflow in frames.
    if (end == text.c_str() || *end != '\0' || ms < 0 || ms > 86400000) return false;
    *frame = ms * HMciPlayer_Rate(m) / 1000;
    return true;
}

// The reverse of MusicFrame: 66150 frames at 44100 a second give 1500. Both divisions round down,
// so a position may come back one lower: 1 ms becomes 44 frames, which read as 0 ms. A rate of
// zero yields 0 instead of a division by zero.
int64_t Milliseconds(HMciPlayer* m, int64_t frames)
{
    const int64_t rate = HMciPlayer_Rate(m);
    return rate > 0 ? frames * 1000 / rate : 0;
}

// "wait" is taken and changes nothing: every command has done its work when it
// returns, and a play that waited for its end would hold up the game's frame.
int32_t Music(const HMciWords& w, char* reply, int32_t size)
{
    MusicDevice* device = w.size() >= 2 ? FindMusic(w[1]) : nullptr;
    if (!device) return kHMciNoDevice;
    HMciPlayer* m = device->player;
    const std::string& verb = w[0];
    if (HMci_Is(verb, "play")) {
        // -1 stands for a position the command did not give, as 0 is a real one.
        int64_t from = -1, to = -1;
        const std::string* fromWord = HMci_After(w, 2, "from");
        const std::string* toWord = HMci_After(w, 2, "to");
        if (fromWord && !MusicFrame(m, *fromWord, &from)) return kHMciBadParameter;
        if (toWord && !MusicFrame(m, *toWord, &to)) return kHMciBadParameter;
        // The end may not lie before the start, which is the current position when no "from" is
        // given: "from 5000 to 2000" is refused, while equal positions pass.
        if (to >= 0 && to < (from >= 0 ? from : HMciPlayer_Position(m))) return kHMciBadParameter;
        HMciPlayer_Play(m, HMci_Has(w, 2, "repeat"), from, to);
        return 0;
    }
    if (HMci_Is(verb, "pause")) return HMciPlayer_Pause(m), 0;
    // Makes the same call as a "play" with no positions and no "repeat".
    if (HMci_Is(verb, "resume")) return HMciPlayer_Play(m, false, -1, -1), 0;
    if (HMci_Is(verb, "stop")) return HMciPlayer_Stop(m), 0;
    if (HMci_Is(verb, "seek")) {
        const std::string* to = HMci_After(w, 2, "to");
        int64_t frame = 0;
        if (!to) return kHMciBadParameter;
        // "start" keeps the initial 0, since the test below reads a number only for other words.
        if (HMci_Is(*to, "end")) frame = HMciPlayer_Length(m);
        else if (!HMci_Is(*to, "start") && !MusicFrame(m, *to, &frame)) return kHMciBadParameter;
        HMciPlayer_Seek(m, frame);
        return 0;
    }
    if (HMci_Is(verb, "set")) {
        // Positions are always milliseconds; seeking is always exact.
        const std::string* format = HMci_After(w, 2, "format");
        // The conditional applies to the whole "or", so either spelling gives 0 and any other
        // format is refused.
        if (format) return HMci_Is(*format, "milliseconds") || HMci_Is(*format, "ms") ? 0 : kHMciBadParameter;
        return HMci_Has(w, 2, "seek") || HMci_Has(w, 2, "audio") ? 0 : kHMciBadParameter;
    }
    if (HMci_Is(verb, "setaudio")) {
        const std::string* volume = HMci_After(w, 2, "to");
        if (!volume || !HMci_Has(w, 2, "volume")) return kHMciBadParameter;
        const long level = std::strtol(volume->c_str(), nullptr, 10);
        // Levels are held to 0..1000: 1500 becomes 1000 and -5 becomes 0.
        HMciPlayer_SetVolume(m, static_cast<int32_t>(level < 0 ? 0 : level > 1000 ? 1000 : level));
        return 0;
    }
    if (HMci_Is(verb, "status") && w.size() >= 3) {
        if (HMci_Is(w[2], "mode")) return HMci_Reply(reply, size, HMciPlayer_Mode(m)), 0;
        // Stays -1 unless the word is "position" or "length", which lets "ready" and unknown words
        // pass the test below.
        int64_t frames = -1;
        if (HMci_Is(w[2], "position")) frames = HMciPlayer_Position(m);
        if (HMci_Is(w[2], "length")) frames = HMciPlayer_Length(m);
        if (frames >= 0) return HMci_Reply(reply, size, std::to_string(Milliseconds(m, frames)).c_str()), 0;
        if (HMci_Is(w[2], "ready")) return HMci_Reply(reply, size, "true"), 0;
    }
    return kHMciBadParameter;
}

int32_t Send(const char* command, char* reply, int32_t size)
{
    // The reply is emptied before anything can fail, so a command without an answer does not leave
    // earlier text to be read as one.
    HMci_Reply(reply, size, "");
    const HMciWords w = HMci_Words(command ? command : "");
    if (w.empty()) return kHMciUnknownCommand;
    if (HMci_Is(w[0], "open")) return Open(w);
    if (HMci_Is(w[0], "close")) return Close(w);
    static const char* const kVerbs[] = {"play", "pause", "resume", "stop", "seek", "set", "setaudio", "status"};
    bool known = false;
    // Checking the verb first separates the errors: a misspelt verb is an unknown command, while a
    // good verb with an unknown alias gets kHMciNoDevice from Music.
    for (const char* verb : kVerbs) known = known || HMci_Is(w[0], verb);
    if (!known) return kHMciUnknownCommand;
    if (w.size() >= 2 && HMci_Is(w[1], "cdaudio")) return HMciCd_Send(w, reply, size);
    return Music(w, reply, size);
}

bool ErrorText(int32_t code, char* text, int32_t size)
{
    static const struct {
        int32_t code;
        const char* text;
    } kTexts[] = {
        {kHMciUnknownCommand, "The specified command is not recognized."},
        {kHMciBadParameter, "A parameter of the command is not valid for this device."},
        {kHMciNoDevice, "The specified device is not open or is not recognized."},
        {kHMciAliasInUse, "The specified alias is already in use."},
        {kHMciCannotOpen, "The file cannot be played: it cannot be read or holds no MPEG audio."},
        {kHMciNoMedia, "There is no media in the device."},
    };
    // A code outside the table, 0 for success included, falls through to an empty text and false.
    for (const auto& e : kTexts) {
        if (e.code != code) continue;
        HMci_Reply(text, size, e.text);
        return true;
    }
    HMci_Reply(text, size, "");
    return false;
}

void Idle()
{
    for (MusicDevice& d : g_Music) HMciPlayer_Feed(d.player);
    HMciCd_Idle();
}

const HMciOps kSystem = {Send, ErrorText, Idle, CloseAll};
const HMciOps* s_ops = &kSystem;
}  // namespace

const HMciOps& HMci()
{
    return *s_ops;
}

// Only the pointer is kept, so the table must outlive its use. Null brings back kSystem, and the
// returned table lets the caller restore the previous one.
const HMciOps* HMci_SetOps(const HMciOps* ops)
{
    const HMciOps* old = s_ops;
    s_ops = ops ? ops : &kSystem;
    return old;
}
