#pragma once
// Reads skeleton JSON documents into setup data: bones, slots, constraints,
// skins with their attachments (made by an attachment loader), events and
// animations. Data that is handed out has passed SkeletonData_Check.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Animation/SkeletonData.h"

struct Atlas;
struct AttachmentLoader;
struct MeshAttachment;

struct SkeletonJsonLinkedMesh {
    std::string parent;
    // Empty with hasSkin clear: the default skin.
    std::string skin;
    bool hasSkin = false;
    int32_t slotIndex = 0;
    MeshAttachment* mesh = nullptr;
};

struct SkeletonJson {
    // Lengths read from the document are multiplied by it.
    float scale = 1;
    AttachmentLoader* loader = nullptr;
    bool ownsLoader = false;
    // The last failure: a message followed by the name at fault.
    std::string error;
    std::vector<SkeletonJsonLinkedMesh> linkedMeshes;
};

// A reader whose own attachment loader finds regions in atlas.
SkeletonJson* SkeletonJson_Create(const Atlas* atlas);
SkeletonJson* SkeletonJson_CreateWithLoader(AttachmentLoader* loader);
void SkeletonJson_Destroy(SkeletonJson* json);
// Null on failure, with the reader's error set. The text is read up to the
// end of its first value.
SkeletonData* SkeletonJson_ReadData(SkeletonJson* json, const char* text, size_t length);
SkeletonData* SkeletonJson_ReadFile(SkeletonJson* json, const std::string& path);
