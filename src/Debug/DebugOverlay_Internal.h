#pragma once
// Shared between the overlay's modules.

// The audio displays: the playing sources (0x10) and the sync groups (0x20).
void Audio_DrawDebug();
void Audio_DebugDumpOgg();
