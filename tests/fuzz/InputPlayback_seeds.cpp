// Writes the seed corpus of the input playback reader's fuzzer: files of
// whole records a recording could hold, one with a short last record.
#include <string>

#include "IO/IO_Input.h"
#include "TextSeeds.h"
#include "FuzzEntry.h"

static int WriteSeeds(const std::string& folder)
{
    const std::string idle(IO_RECORD_SIZE, '\0');
    std::string pressed = idle;
    pressed[0] = 'z';     // the last character
    pressed[2] = 'z';     // the keyboard string
    pressed.back() = 1;   // the last byte of the mouse's y
    return WriteByteSeeds(folder, {idle, idle + pressed, idle + pressed.substr(0, 2060), pressed.substr(0, 7)});
}

QS_SEED_WRITER(InputPlayback, WriteSeeds);
