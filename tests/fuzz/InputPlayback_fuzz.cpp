// Fuzzes the reader of input playback files: the bytes are read as the
// player reads a file, record after record with a short last one, each from
// a block of its exact size. A record read leaves the input state as live
// input could: flags of 0 or 1, a current key of 0..255, buttons 0..3 and a
// keyboard string that ends within its room.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "IO/IO_Input.h"
#include "IO/IO_Main.h"
#include "FuzzEntry.h"

static int TestOneInput(const uint8_t* data, size_t size)
{
    for (size_t offset = 0; offset < size; offset += IO_RECORD_SIZE) {
        const size_t length = size - offset < IO_RECORD_SIZE ? size - offset : IO_RECORD_SIZE;
        const std::vector<uint8_t> record(data + offset, data + offset + length);
        IO_ReadFrameRecord(record.data(), record.size());
        const IO_InputState& s = IO_Input;
        for (const uint8_t* flags : {s.keyHeld, s.keyReleased, s.keyPressed})
            for (int k = 0; k < 256; ++k)
                if (flags[k] > 1) __builtin_trap();
        for (const uint8_t* flags : {s.buttonHeld, s.buttonReleased, s.buttonPressed})
            for (int i = 0; i < 3 * IO_DEVICE_COUNT; ++i)
                if (flags[i] > 1) __builtin_trap();
        for (int d = 0; d < IO_DEVICE_COUNT; ++d)
            if (s.wheelUp[d] > 1 || s.wheelDown[d] > 1) __builtin_trap();
        if (s.currentKey < 0 || s.currentKey > 255) __builtin_trap();
        for (int d = 0; d < IO_DEVICE_COUNT; ++d)
            if (s.lastButton[d] < 0 || s.lastButton[d] > 3 || s.currentButton[d] < 0 || s.currentButton[d] > 3)
                __builtin_trap();
        const int32_t n = s.keyboardStringLength;
        if (n < 0 || n > IO_KEYBOARD_STRING_UNITS || s.keyboardString[n] != 0) __builtin_trap();
    }
    return 0;
}

QS_FUZZ_TARGET(InputPlayback, nullptr, TestOneInput);
