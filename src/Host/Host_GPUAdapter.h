#pragma once
// What the GL driver of the device (Host_GPU.h) tells about the graphics
// adapter, read when the device is made.
#include <cstdint>

struct HGPU_AdapterInfo {
    char vendor[64];       // GL_VENDOR
    uint32_t vendorId;     // the PCI vendor of a vendor the GL_VENDOR text names, else 0
    uint32_t videoMemory;  // dedicated video memory in bytes (to 4 GiB) where the driver tells, else 0
};

// Null while there is no device.
const HGPU_AdapterInfo* HGPU_GetAdapterInfo();
