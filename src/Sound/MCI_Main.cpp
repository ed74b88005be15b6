/*
 * Drives music files and CD audio by formatting text commands and sending them through
 * Mci_SendString to the host's media interface. Music state is the single number s_alias:
 * MCIMusic_Play raises it and opens "MediaFile<n>", the volume, mode and stop commands address
 * that name, and MCIMusic_Stop sets it back to 0. The CD functions keep no playback state of their
 * own; they ask the device each time through Cd, whose replies share one buffer. Several of them
 * switch the device's time format, on which the meaning of its positions depends, and leave it at
 * tmsf (track, minutes, seconds, frames).
 */
#include "Sound/MCI_Main.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Base/Console.h"
#include "Host/Host_Mci.h"
#include "IO/LoadSave.h"
#include "Sound/SoundHardware.h"

namespace {
// The n of the current "MediaFile<n>"; 0 means no music has been opened since the last reset.
int32_t s_alias = 0;
char s_errorText[1024];

// Sends the formatted command without a reply; on failure logs message with
// the path (when given) and the interface's text of the error.
void SendLogged(const char* message, const char* path, const char* format, ...) __attribute__((format(printf, 3, 4)));
// The message needs two %s when path is given and one when it is null. A failure is only logged,
// so the caller goes on to its next command.
void SendLogged(const char* message, const char* path, const char* format, ...)
{
    char command[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(command, sizeof command, format, args);
    va_end(args);
    const int32_t code = Mci_SendString(command, nullptr, 0);
    if (code == 0) return;
    HMci().errorText(code, s_errorText, sizeof s_errorText);
    if (path) LogConsole->Output(message, path, s_errorText);
    else LogConsole->Output(message, s_errorText);
}

bool SameLetters(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // At least one string has ended here, so this is true only when both have: "play" against
    // "playing" compares the terminator with 'i' and fails.
    return *a == *b;
}

// "status MediaFile<n> mode", compared without regard to letter case.
bool ModeIs(const char* a, const char* b)
{
    char command[64], reply[1024] = {};
    std::snprintf(command, sizeof command, "status MediaFile%d mode", s_alias);
    const int32_t code = Mci_SendString(command, reply, sizeof reply);
    if (code != 0) {
        HMci().errorText(code, s_errorText, sizeof s_errorText);
        LogConsole->Output("error getting mp3 status - %s\n", s_errorText);
    }
    // After a failed command the reply is still compared, so an empty one counts as neither mode.
    return SameLetters(reply, a) || (b && SameLetters(reply, b));
}

// ------------------------------------------------------------ CD audio
char s_cdReply[20];

// Every CD command goes out with a reply of 20 bytes; the reply is kept for the caller.
const char* Cd(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* Cd(const char* format, ...)
{
    char command[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(command, sizeof command, format, args);
    va_end(args);
    // Each command overwrites s_cdReply, so a returned pointer keeps its text only until the next
    // Cd call, including those made inside CD_Present or CD_Track.
    Mci_SendString(command, s_cdReply, sizeof s_cdReply);
    return s_cdReply;
}

int32_t Number(const char* text)
{
    return static_cast<int32_t>(std::atoi(text));
}

// The number written by two characters of the reply from index at.
int32_t TwoDigits(const char* reply, size_t at)
{
    const char digits[3] = {reply[at], reply[at + 1], '\0'};
    return Number(digits);
}
}  // namespace

void SoundBackend_Init()
{
    s_alias = 0;
}

void SoundBackend_Quit()
{
    MCIMusic_Stop();
    // MCIMusic_Stop leaves a file that ended by itself open, so the remaining devices are closed
    // here; s_alias is then cleared because that early return leaves it set.
    HMci().closeAll();
    s_alias = 0;
}

void MCIMusic_Idle()
{
    HMci().idle();
}

void MCIMusic_Play(const char* fileName, bool loop)
{
    char path[1024];
    if (fileName[0] == '\\' || fileName[0] == '/') std::snprintf(path, sizeof path, "%s", fileName);
    else std::snprintf(path, sizeof path, "%s%s", LoadSave_WorkingDirectory(), fileName);
    // The number advances for each file: if MediaFile1 ended by itself, MCIMusic_Stop left s_alias
    // at 1 and this file becomes MediaFile2.
    const int32_t n = ++s_alias;
    SendLogged("error opening mp3 file %s - %s\n", path, "open \"%s\" type mpegvideo alias MediaFile%d", path, n);
    SendLogged("error opening set file time format for %s - %s\n", path, "set MediaFile%d time format milliseconds", n);
    SendLogged("error opening set file seek exactly for %s - %s\n", path, "set MediaFile%d seek exactly on", n);
    if (loop) SendLogged("error playing file for %s - %s\n", path, "play MediaFile%d repeat", n);
    else SendLogged("error playing file for %s - %s\n", path, "play MediaFile%d", n);
    // Comes after the open because it addresses the alias now in s_alias.
    MCIMusic_SetVolume(SoundHardware_MusicVolume());
}

void MCIMusic_SetVolume(float volume)
{
    if (s_alias == 0) return;
    // The command takes thousandths: a volume of 0.5 is sent as 500.
    const int32_t level = static_cast<int32_t>(volume * 1000.0f);
    char command[64];
    std::snprintf(command, sizeof command, "setaudio MediaFile%d volume to %d", s_alias, level);
    const int32_t code = Mci_SendString(command, nullptr, 0);
    if (code == 0) return;
    HMci().errorText(code, s_errorText, sizeof s_errorText);
    LogConsole->Output("error setting mp3 volume to %g(%d) - %s\n", static_cast<double>(volume), level, s_errorText);
}

bool MCIMusic_IsActive()
{
    return ModeIs("playing", "paused");
}

bool MCIMusic_IsPlaying()
{
    return ModeIs("playing", nullptr);
}

void MCIMusic_Stop()
{
    // Testing s_alias first avoids a status query, and its logged error, for an alias that was
    // never opened.
    if (s_alias == 0 || !MCIMusic_IsActive()) return;
    SendLogged("error stopping mp3 file seeking - %s\n", nullptr, "seek MediaFile%d to start", s_alias);
    SendLogged("error stopping mp3 - %s\n", nullptr, "stop MediaFile%d", s_alias);
    SendLogged("error closing mp3 - %s\n", nullptr, "close MediaFile%d", s_alias);
    // Cleared last, since the three commands above still need the number.
    s_alias = 0;
}

int32_t MCIMusic_Alias()
{
    return s_alias;
}

int32_t Mci_SendString(const char* command, char* reply, int32_t size)
{
    return HMci().send(command, reply, size);
}

// ------------------------------------------------------------ CD audio

bool CD_Present()
{
    Cd("open cdaudio");
    // The result of the open is ignored; only a status reply of exactly "true" counts as a disc.
    return std::strcmp(Cd("status cdaudio media present"), "true") == 0;
}

void CD_Init()
{
    Cd("close cdaudio");
    Cd("open cdaudio");
}

void CD_OpenDoor()
{
    Cd("open cdaudio");
    Cd("set cdaudio door open");
}

void CD_CloseDoor()
{
    Cd("open cdaudio");
    Cd("set cdaudio door closed");
}

int32_t CD_TrackCount()
{
    Cd("open cdaudio");
    if (!CD_Present()) return 0;
    return Number(Cd("status cdaudio number of tracks"));
}

int32_t CD_Length()
{
    Cd("open cdaudio");
    // Makes the length reply a plain count of milliseconds that Number can read; tmsf is put back
    // on both the disc and no-disc paths.
    Cd("set cdaudio time format ms wait");
    const int32_t length = CD_Present() ? Number(Cd("status cdaudio length wait")) : 0;
    Cd("set cdaudio time format tmsf wait");
    return length;
}

int32_t CD_TrackLength(int32_t track)
{
    Cd("open cdaudio");
    if (track <= 0) return 0;
    Cd("open cdaudio");
    // Without a disc the count is 0, so any track is turned away here before the time format is
    // changed.
    if (track > CD_TrackCount()) return 0;
    Cd("set cdaudio time format milliseconds wait");
    const int32_t length = CD_Present() ? Number(Cd("status cdaudio length track %d", track)) : 0;
    Cd("set cdaudio time format tmsf wait");
    return length;
}

int32_t CD_Position()
{
    Cd("open cdaudio");
    Cd("set cdaudio time format milliseconds wait");
    const int32_t position = CD_Present() ? Number(Cd("status cdaudio position")) : 0;
    Cd("set cdaudio time format tmsf wait");
    return position;
}

int32_t CD_Track()
{
    Cd("open cdaudio");
    Cd("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    // The tmsf reply begins with the track: "03:02:15:40" gives 3.
    return TwoDigits(Cd("status cdaudio position"), 0);
}

int32_t CD_TrackPosition()
{
    Cd("open cdaudio");
    Cd("set cdaudio time format tmsf wait");
    if (!CD_Present()) return 0;
    const char* reply = Cd("status cdaudio position");
    const size_t length = std::strlen(reply);
    // In "03:02:15:40" the minutes start at index 3 and the seconds at 6, giving (2 * 60 + 15) *
    // 1000 = 135000; the frames are dropped. The length tests make a field missing from a short
    // reply count as 0.
    const int32_t minutes = length > 4 ? TwoDigits(reply, 3) : 0;
    const int32_t seconds = length > 7 ? TwoDigits(reply, 6) : 0;
    return (minutes * 60 + seconds) * 1000;
}

bool CD_Playing()
{
    Cd("open cdaudio");
    if (!CD_Present()) return false;
    return std::strcmp(Cd("status cdaudio mode"), "playing") == 0;
}

bool CD_Paused()
{
    Cd("open cdaudio");
    if (!CD_Present()) return false;
    const char* mode = Cd("status cdaudio mode");
    // A stopped disc counts as paused too.
    return std::strcmp(mode, "paused") == 0 || std::strcmp(mode, "stopped") == 0;
}

void CD_Play(int32_t first, int32_t last)
{
    if (!CD_Present()) return;
    Cd("set cdaudio time format tmsf wait");
    if (last < first) return;
    if (first <= 0) first = 1;
    // In tmsf a bare number means the start of that track, so playing 2 to 3 sends "from 2 to 4"
    // to include all of track 3. When last is the final track or beyond, there is no next track to
    // name and the disc plays to its end.
    if (last < CD_TrackCount()) Cd("play cdaudio from %d to %d", first, last + 1);
    else Cd("play cdaudio from %d", first);
}

void CD_Stop()
{
    if (CD_Present()) Cd("stop cdaudio");
}

void CD_Pause()
{
    if (CD_Present()) Cd("pause cdaudio");
}

void CD_Resume()
{
    if (CD_Present()) Cd("play cdaudio");
}

void CD_SetPosition(int32_t milliseconds)
{
    if (!CD_Present()) return;
    Cd("set cdaudio time format milliseconds wait");
    // Only a disc that is already playing goes on playing from the new place; otherwise the
    // position moves without starting sound.
    if (CD_Playing()) Cd("play cdaudio from %d", milliseconds);
    else Cd("seek cdaudio to %d", milliseconds);
    Cd("set cdaudio time format tmsf");
}

void CD_SetTrackPosition(int32_t milliseconds)
{
    if (!CD_Present()) return;
    const int32_t track = CD_Track();
    if (track <= 0) return;
    char text[64];
    // On track 3, 135500 ms becomes "3:2:15"; the part below a second is dropped.
    std::snprintf(text, sizeof text, "%d:%d:%d", track, milliseconds / 60000, (milliseconds % 60000) / 1000);
    Cd("set cdaudio time format tmsf wait");
    if (CD_Playing()) Cd("play cdaudio from %s", text);
    else Cd("seek cdaudio to %s", text);
    Cd("set cdaudio time format tmsf");
}
