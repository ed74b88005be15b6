#include "Host/Host_Mci.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "Host/Host_MciMusic.h"

namespace {
struct MusicDevice {
    std::string alias;
    HMciMusic* music;
};
std::vector<MusicDevice> g_Music;

bool Is(const std::string& word, const char* keyword)
{
    return strcasecmp(word.c_str(), keyword) == 0;
}

// Words separated by blanks; a double-quoted word may hold blanks.
std::vector<std::string> Words(const char* command)
{
    std::vector<std::string> words;
    const char* p = command;
    while (*p) {
        while (*p == ' ' || *p == '\t') ++p;
        if (!*p) break;
        std::string word;
        if (*p == '"') {
            for (++p; *p && *p != '"'; ++p) word += *p;
            if (*p == '"') ++p;
        } else {
            for (; *p && *p != ' ' && *p != '\t'; ++p) word += *p;
        }
        words.push_back(word);
    }
    return words;
}

void Reply(char* reply, int32_t size, const char* text)
{
    if (reply && size > 0) std::snprintf(reply, static_cast<size_t>(size), "%s", text);
}

MusicDevice* FindMusic(const std::string& alias)
{
    for (MusicDevice& d : g_Music)
        if (strcasecmp(d.alias.c_str(), alias.c_str()) == 0) return &d;
    return nullptr;
}

// The value after keyword in words (from index first on), or null.
const std::string* After(const std::vector<std::string>& words, size_t first, const char* keyword)
{
    for (size_t i = first; i + 1 < words.size(); ++i)
        if (Is(words[i], keyword)) return &words[i + 1];
    return nullptr;
}

bool Has(const std::vector<std::string>& words, size_t first, const char* keyword)
{
    for (size_t i = first; i < words.size(); ++i)
        if (Is(words[i], keyword)) return true;
    return false;
}

int32_t Open(const std::vector<std::string>& w)
{
    if (w.size() < 2) return kHMciBadParameter;
    const std::string* type = After(w, 2, "type");
    if (Is(w[1], "cdaudio") || (type && Is(*type, "cdaudio"))) return 0;
    if (!type || !Is(*type, "mpegvideo")) return kHMciNoDevice;
    const std::string* alias = After(w, 2, "alias");
    const std::string name = alias ? *alias : w[1];
    if (FindMusic(name)) return kHMciAliasInUse;
    HMciMusic* music = HMciMusic_Open(w[1].c_str());
    if (!music) return kHMciCannotOpen;
    g_Music.push_back({name, music});
    return 0;
}

void CloseAll()
{
    for (MusicDevice& d : g_Music) HMciMusic_Close(d.music);
    g_Music.clear();
}

int32_t Close(const std::vector<std::string>& w)
{
    if (w.size() < 2) return kHMciBadParameter;
    if (Is(w[1], "all")) {
        CloseAll();
        return 0;
    }
    if (Is(w[1], "cdaudio")) return 0;
    for (size_t i = 0; i < g_Music.size(); ++i) {
        if (strcasecmp(g_Music[i].alias.c_str(), w[1].c_str()) != 0) continue;
        HMciMusic_Close(g_Music[i].music);
        g_Music.erase(g_Music.begin() + static_cast<std::ptrdiff_t>(i));
        return 0;
    }
    return kHMciNoDevice;
}

// A drive that holds no disc: it can be asked whether media is present and
// in what mode it is, and have its time format set; everything else fails.
int32_t CdAudio(const std::vector<std::string>& w, char* reply, int32_t size)
{
    const std::string& verb = w[0];
    if (Is(verb, "status") && w.size() >= 3) {
        if (Is(w[2], "media") && Has(w, 3, "present")) return Reply(reply, size, "false"), 0;
        if (Is(w[2], "mode")) return Reply(reply, size, "not ready"), 0;
        if (Is(w[2], "ready")) return Reply(reply, size, "false"), 0;
        return kHMciNoMedia;
    }
    if (Is(verb, "set") && w.size() >= 3 && (Is(w[2], "time") || Is(w[2], "door"))) return 0;
    return kHMciNoMedia;
}

int32_t Music(const std::vector<std::string>& w, char* reply, int32_t size)
{
    MusicDevice* device = w.size() >= 2 ? FindMusic(w[1]) : nullptr;
    if (!device) return kHMciNoDevice;
    HMciMusic* m = device->music;
    const std::string& verb = w[0];
    if (Is(verb, "play")) {
        if (const std::string* from = After(w, 2, "from")) HMciMusic_Seek(m, std::atoll(from->c_str()));
        // "to" and "wait" are not kept: music plays to its end without holding up the game.
        HMciMusic_Play(m, Has(w, 2, "repeat"));
        return 0;
    }
    if (Is(verb, "pause")) return HMciMusic_Pause(m), 0;
    if (Is(verb, "resume")) return HMciMusic_Play(m, false), 0;
    if (Is(verb, "stop")) return HMciMusic_Stop(m), 0;
    if (Is(verb, "seek")) {
        const std::string* to = After(w, 2, "to");
        if (!to) return kHMciBadParameter;
        if (Is(*to, "start")) HMciMusic_Seek(m, 0);
        else if (Is(*to, "end")) HMciMusic_SeekToEnd(m);
        else HMciMusic_Seek(m, std::atoll(to->c_str()));
        return 0;
    }
    if (Is(verb, "set")) {
        // Positions are always milliseconds; seeking is always exact.
        const std::string* format = After(w, 2, "format");
        if (format) return Is(*format, "milliseconds") || Is(*format, "ms") ? 0 : kHMciBadParameter;
        return Has(w, 2, "seek") || Has(w, 2, "audio") ? 0 : kHMciBadParameter;
    }
    if (Is(verb, "setaudio")) {
        const std::string* volume = After(w, 2, "to");
        if (!volume || !Has(w, 2, "volume")) return kHMciBadParameter;
        HMciMusic_SetVolume(m, std::atoi(volume->c_str()));
        return 0;
    }
    if (Is(verb, "status") && w.size() >= 3) {
        if (Is(w[2], "mode")) return Reply(reply, size, HMciMusic_Mode(m)), 0;
        if (Is(w[2], "position")) {
            Reply(reply, size, std::to_string(HMciMusic_Position(m)).c_str());
            return 0;
        }
        if (Is(w[2], "ready")) return Reply(reply, size, "true"), 0;
    }
    return kHMciBadParameter;
}

int32_t Send(const char* command, char* reply, int32_t size)
{
    Reply(reply, size, "");
    const std::vector<std::string> w = Words(command ? command : "");
    if (w.empty()) return kHMciUnknownCommand;
    if (Is(w[0], "open")) return Open(w);
    if (Is(w[0], "close")) return Close(w);
    static const char* const kVerbs[] = {"play", "pause", "resume", "stop", "seek", "set", "setaudio", "status"};
    bool known = false;
    for (const char* verb : kVerbs) known = known || Is(w[0], verb);
    if (!known) return kHMciUnknownCommand;
    if (w.size() >= 2 && Is(w[1], "cdaudio")) return CdAudio(w, reply, size);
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
        {kHMciCannotOpen, "The file cannot be played: it cannot be read, holds no MPEG audio, or no sound device is open."},
        {kHMciNoMedia, "There is no media in the device."},
    };
    for (const auto& e : kTexts) {
        if (e.code != code) continue;
        Reply(text, size, e.text);
        return true;
    }
    Reply(text, size, "");
    return false;
}

void Idle()
{
    for (MusicDevice& d : g_Music) HMciMusic_Feed(d.music);
}

const HMciOps kSystem = {Send, ErrorText, Idle, CloseAll};
const HMciOps* s_ops = &kSystem;
}  // namespace

const HMciOps& HMci()
{
    return *s_ops;
}

const HMciOps* HMci_SetOps(const HMciOps* ops)
{
    const HMciOps* old = s_ops;
    s_ops = ops ? ops : &kSystem;
    return old;
}
