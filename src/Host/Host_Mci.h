#pragma once
// The media command interface: devices driven by command strings such as
// "open \"music.mp3\" type mpegvideo alias tune", "play tune repeat" or
// "status cdaudio mode", answered with a code and a reply text. The system's
// interpreter knows two device types: "mpegvideo", which plays an MPEG audio
// file (Host_MciMusic.h), and "cdaudio", which plays the audio tracks of a CD
// (Host_MciCd.h). A table of operations, so that tests can put a recording
// fake in its place.
#include <cstdint>

// Codes of the system's interpreter (0 is success).
enum HMciError : int32_t {
    kHMciUnknownCommand = 261,
    kHMciBadParameter = 262,
    kHMciNoDevice = 263,      // no device of that name or alias is open
    kHMciAliasInUse = 289,
    kHMciCannotOpen = 275,    // the file cannot be read or holds no audio
    kHMciNoMedia = 276,
};

struct HMciOps {
    // Carries out the command; the reply text goes to reply (size bytes,
    // always terminated) when reply is not null. 0, or an error code.
    int32_t (*send)(const char* command, char* reply, int32_t size);
    // The text of an error code into text (size bytes); false for an unknown code.
    bool (*errorText)(int32_t code, char* text, int32_t size);
    // Keeps playing devices fed; once per frame.
    void (*idle)();
    // Closes every open device (before the sound device closes).
    void (*closeAll)();
};

// The operations in use: the system's, until a test sets others.
const HMciOps& HMci();
// Uses ops (null: the system's again); returns the table it replaces.
const HMciOps* HMci_SetOps(const HMciOps* ops);
