#pragma once
// Copies of textures as they stand, read back later a band of rows at a
// time while the game goes on drawing (the debugger's image read-backs). A
// copy costs nothing until its texture is next drawn into, when the device
// copies it; the copies go with the device.
#include <cstdint>

struct D3DTexture;

// A copy of the texture's pixels now: its handle (1 and up), or 0 without
// a device or where none can be made.
uint32_t GR_Snapshot_Take(D3DTexture* texture);
// Rows y to y + rows of a copy, width × rows pixels in a block of the
// memory manager that the caller frees; null when the copy has gone with its
// device or cannot be read.
uint32_t* GR_Snapshot_ReadRows(uint32_t snapshot, int32_t y, int32_t rows);
void GR_Snapshot_Release(uint32_t snapshot);
// Every copy goes (before the device does); their handles stay unused.
void GR_Snapshot_ReleaseAll();
// As ReleaseAll, and handles start again from 1 (between tests).
void GR_Snapshot_Reset();
