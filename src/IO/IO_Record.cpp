// Input recording and playback: the keyboard and mouse part of the frame
// state written once per frame, and read back in place of live input.
#include <cstdio>
#include <cstring>
#include <vector>

#include "Base/Console.h"
#include "Host/Host_Paths.h"
#include "IO/IO_Input.h"
#include "IO/IO_Main.h"
#include "Options/Options_Runner.h"

namespace {
// Open only while recording; IO_RecordFrame takes null to mean that nothing is recorded.
std::FILE* g_RecordFile = nullptr;
// Playback reads the whole file at opening, so that no read goes past its end.
std::vector<uint8_t> g_Playback;
// Start of the next record in g_Playback. It never passes the vector's size, so the unsigned
// subtraction in IO_PlaybackFrame cannot wrap.
size_t g_PlaybackOffset = 0;
bool g_PlaybackOpen = false;
bool g_PlaybackEnded = false;

// Appends values to a buffer the caller owns and moves m_at past them. No bound is checked, so the
// buffer must have room for everything written.
class RecordWriter {
public:
    explicit RecordWriter(uint8_t* out) : m_out(out) {}
    void Bytes(const void* data, size_t n)
    {
        std::memcpy(m_out + m_at, data, n);
        m_at += n;
    }
    void S32(int32_t v)
    {
        // Low byte first whatever the host's byte order: 0x01020304 is written as 04 03 02 01,
        // which S32At puts together again.
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        Bytes(b, 4);
    }
    void U16(uint16_t v)
    {
        const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
        Bytes(b, 2);
    }
    size_t At() const { return m_at; }

private:
    uint8_t* m_out;
    size_t m_at = 0;
};

int32_t S32At(const uint8_t* p)
{
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16At(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Offsets of the record's fields.
constexpr size_t kString = 2, kLastKey = 2052, kCurrentKey = 2056, kKeyHeld = 2060, kKeyReleased = 2316,
                 kKeyPressed = 2572, kLastButton = 2828, kCurrentButton = 2868, kButtonHeld = 2908,
                 kButtonReleased = 2938, kButtonPressed = 2968, kWheelUp = 2998, kWheelDown = 3008,
                 kScreenCursor = 3018, kMouse = 3026;

// A flag byte that is not 0 is set.
void CopyFlags(uint8_t* to, const uint8_t* from, size_t n)
{
    for (size_t i = 0; i < n; ++i) to[i] = from[i] != 0;
}

// Read as the frame state's readers read one out of range: no key, no button.
int32_t KeyOrNone(int32_t key) { return key >= 0 && key <= 255 ? key : 0; }
int32_t ButtonOrNone(int32_t button) { return button >= 0 && button <= 3 ? button : 0; }
}  // namespace

// The record has no tags, so the order of these writes is the format and must match the offsets
// above. The parts add up as 2 + 2050 + 8 + 768 + 80 + 90 + 20 + 16 = 3034 bytes, which out must
// have room for.
void IO_WriteFrameRecord(uint8_t* out)
{
    const IO_InputState& s = IO_Input;
    RecordWriter w(out);
    w.U16(s.lastChar);
    // All 1025 units go out, not only those before the terminator, so that each later field stays
    // at a fixed offset.
    for (uint16_t unit : s.keyboardString) w.U16(unit);
    w.S32(s.lastKey);
    w.S32(s.currentKey);
    w.Bytes(s.keyHeld, 256);
    w.Bytes(s.keyReleased, 256);
    w.Bytes(s.keyPressed, 256);
    for (int32_t b : s.lastButton) w.S32(b);
    for (int32_t b : s.currentButton) w.S32(b);
    w.Bytes(s.buttonHeld, sizeof s.buttonHeld);
    w.Bytes(s.buttonReleased, sizeof s.buttonReleased);
    w.Bytes(s.buttonPressed, sizeof s.buttonPressed);
    w.Bytes(s.wheelUp, sizeof s.wheelUp);
    w.Bytes(s.wheelDown, sizeof s.wheelDown);
    w.S32(s.screenCursorX);
    w.S32(s.screenCursorY);
    w.S32(s.mouseX);
    w.S32(s.mouseY);
}

void IO_ReadFrameRecord(const uint8_t* r, size_t size)
{
    // Each field is taken only when the record holds all of it: a short last
    // record fills the fields it reaches, and a field it cuts through stays.
    const auto has = [size](size_t offset, size_t length) { return offset + length <= size; };
    IO_InputState& s = IO_Input;
    if (has(0, 2)) s.lastChar = U16At(r);
    if (has(kString, 2 * (IO_KEYBOARD_STRING_UNITS + 1))) {
        // The record does not store the string's length, so it is taken from the first zero unit;
        // -1 means none has been found yet.
        int length = -1;
        for (int i = 0; i <= IO_KEYBOARD_STRING_UNITS; ++i) {
            s.keyboardString[i] = U16At(r + kString + 2 * static_cast<size_t>(i));
            if (length < 0 && s.keyboardString[i] == 0) length = i;
        }
        // With no zero among the 1025 units the length becomes 1024, and the last unit is
        // overwritten by the terminator.
        if (length < 0) length = IO_KEYBOARD_STRING_UNITS;
        s.keyboardString[length] = 0;
        s.keyboardStringLength = length;
    }
    if (has(kLastKey, 4)) s.lastKey = S32At(r + kLastKey);
    if (has(kCurrentKey, 4)) s.currentKey = KeyOrNone(S32At(r + kCurrentKey));
    if (has(kKeyHeld, 256)) CopyFlags(s.keyHeld, r + kKeyHeld, 256);
    if (has(kKeyReleased, 256)) CopyFlags(s.keyReleased, r + kKeyReleased, 256);
    if (has(kKeyPressed, 256)) CopyFlags(s.keyPressed, r + kKeyPressed, 256);
    for (int d = 0; d < IO_DEVICE_COUNT; ++d) {
        // The ten devices are taken together or not at all: a record cut at byte 2850 ends before
        // 2868, so every lastButton stays.
        if (has(kLastButton, 40)) s.lastButton[d] = ButtonOrNone(S32At(r + kLastButton + 4 * d));
        if (has(kCurrentButton, 40)) s.currentButton[d] = ButtonOrNone(S32At(r + kCurrentButton + 4 * d));
    }
    if (has(kButtonHeld, 30)) CopyFlags(s.buttonHeld, r + kButtonHeld, 30);
    if (has(kButtonReleased, 30)) CopyFlags(s.buttonReleased, r + kButtonReleased, 30);
    if (has(kButtonPressed, 30)) CopyFlags(s.buttonPressed, r + kButtonPressed, 30);
    if (has(kWheelUp, 10)) CopyFlags(s.wheelUp, r + kWheelUp, 10);
    if (has(kWheelDown, 10)) CopyFlags(s.wheelDown, r + kWheelDown, 10);
    if (has(kScreenCursor, 8)) {
        s.screenCursorX = S32At(r + kScreenCursor);
        s.screenCursorY = S32At(r + kScreenCursor + 4);
    }
    // The two mouse coordinates are tested separately, so a record of 3030 bytes sets mouseX and
    // keeps the old mouseY.
    if (has(kMouse, 4)) s.mouseX = S32At(r + kMouse);
    if (has(kMouse + 4, 4)) s.mouseY = S32At(r + kMouse + 4);
    // Device 0 follows the mouse, as live input keeps it, so positions in the
    // room replay too.
    s.deviceX[0] = s.mouseX;
    s.deviceY[0] = s.mouseY;
}

// The record and playback flags in IO_Input choose the mode, so they must be set before this call.
// Whatever was open is closed first, and true means that a file is ready for the per-frame
// function of that mode.
bool IO_OpenRecordFile()
{
    IO_CloseRecordFile();
    const char* name = InputRecordFile;
    if (!name || !*name) return false;
    if (IO_Input.playback) {
        IO_Input.record = 0;  // playback wins
        std::FILE* f = Host_OpenForReading(name);
        if (!f) {
            LogConsole->Output("Input playback: cannot open %s\n", name);
            return false;
        }
        uint8_t chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) g_Playback.insert(g_Playback.end(), chunk, chunk + n);
        std::fclose(f);
        g_PlaybackOpen = true;
        g_PlaybackOffset = 0;
        g_PlaybackEnded = false;
        if (g_Playback.size() % IO_RECORD_SIZE != 0)
            LogConsole->Output("Input playback: %s ends in a partial frame record, which fills only the fields it holds\n",
                               name);
        return true;
    }
    if (!IO_Input.record) return false;
    // This mode empties an existing file, and being binary it keeps line-feed bytes from being
    // changed on Windows.
    g_RecordFile = std::fopen(name, "w+b");
    if (!g_RecordFile) {
        LogConsole->Output("Input recording: cannot write %s\n", name);
        return false;
    }
    std::setvbuf(g_RecordFile, nullptr, _IONBF, 0);
    return true;
}

void IO_RecordFrame()
{
    if (!g_RecordFile) return;
    uint8_t record[IO_RECORD_SIZE];
    IO_WriteFrameRecord(record);
    std::fwrite(record, 1, sizeof record, g_RecordFile);
    std::fflush(g_RecordFile);
}

// Applies one record per call, so it must run once per frame. With a file of two records and 100
// bytes, the third call applies the 100 bytes and ends playback; with exactly two records, the
// third call applies nothing and ends it. From then on the frame state is left alone.
void IO_PlaybackFrame()
{
    if (!g_PlaybackOpen || g_PlaybackEnded) return;
    const size_t left = g_Playback.size() - g_PlaybackOffset;
    if (left == 0) {
        g_PlaybackEnded = true;
        return;
    }
    const size_t size = left < IO_RECORD_SIZE ? left : IO_RECORD_SIZE;
    IO_ReadFrameRecord(g_Playback.data() + g_PlaybackOffset, size);
    g_PlaybackOffset += size;
    // The short last record was the end of the file: nothing is read after it.
    if (size < IO_RECORD_SIZE) g_PlaybackEnded = true;
}

bool IO_PlaybackEnded() { return g_PlaybackEnded; }

// Works with nothing open too, which IO_OpenRecordFile relies on.
void IO_CloseRecordFile()
{
    if (g_RecordFile) std::fclose(g_RecordFile);
    g_RecordFile = nullptr;
    g_Playback.clear();
    g_Playback.shrink_to_fit();
    g_PlaybackOffset = 0;
    g_PlaybackOpen = false;
    g_PlaybackEnded = false;
}
