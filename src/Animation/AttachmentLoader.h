#pragma once
// What the skeleton reader asks for attachments. The atlas loader gives
// region and mesh attachments their atlas region, texture coordinates and
// region sizes.
#include <memory>
#include <string>

#include "Animation/Attachment.h"

struct Atlas;
struct AttachmentLoader;
struct Skin;

struct AttachmentLoaderOps {
    void (*dispose)(AttachmentLoader* loader);
    // Null with the loader's error set to refuse; null without one to skip.
    std::unique_ptr<Attachment> (*create)(AttachmentLoader* loader, const Skin* skin, AttachmentKind kind, const std::string& name,
                                          const std::string& path);
    // Runs once an attachment's keys are read; may be null.
    void (*configure)(AttachmentLoader* loader, Attachment* attachment);
};

struct AttachmentLoader {
    const AttachmentLoaderOps* ops = nullptr;
    // Set by a refusing create: the message, then the name it concerns.
    std::string errorMessage, errorName;
    bool hasError = false;
};

struct AtlasAttachmentLoader : AttachmentLoader {
    const Atlas* atlas = nullptr;
};

AttachmentLoader* AtlasAttachmentLoader_Create(const Atlas* atlas);
// Clears the loader's error, then asks its create operation.
std::unique_ptr<Attachment> AttachmentLoader_NewAttachment(AttachmentLoader* loader, const Skin* skin, AttachmentKind kind,
                                                           const std::string& name, const std::string& path);
void AttachmentLoader_Configure(AttachmentLoader* loader, Attachment* attachment);
void AttachmentLoader_Destroy(AttachmentLoader* loader);
