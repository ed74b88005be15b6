#pragma once
// The debug overlay (-debug), drawn over each frame before it is presented:
// the frame-rate line with two renderer counters and the timing markers' bars
// (Base/Timing.h), the information panel opened by a hidden tap sequence, and
// the audio displays. What is shown follows DebugFlags
// (Options/Runner_Options.h): 0x01 panel, 0x02 rate line and bars, 0x08
// panel expanded, 0x10 audio display, 0x20 streaming-audio dump.
#include <cstdint>

// Counts one frame of the given "Total" span and present time: the shown
// rate (truncated) and the statistics. The overlay's draw calls it.
int32_t DebugOverlay_CountFrame(uint64_t totalMicros, uint64_t presentMicros);

// The tap sequences' progress and the mapped mouse forgotten.
void DebugOverlay_Reset();

// End of a frame's drawing, before present: closes the frame of markers.
void DebugOverlay_Draw();

// Tap sequences on a 10 x 10 grid over the window: feeds one release at the
// mapped position; true when it completed the sequence. A tap off the grid
// leaves the position alone; a miss returns it to the start.
struct TapEntry {
    int32_t x, y, tolerance;
};
bool DebugOverlay_Tap(int32_t* position, const TapEntry* sequence, int32_t length, int32_t mappedX, int32_t mappedY,
                      int32_t windowWidth, int32_t windowHeight);
