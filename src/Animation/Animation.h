#pragma once
// Animations: named sets of timelines, each keying one property of a bone,
// slot or constraint (or the draw order, or events) at frame times. Applying
// writes the values at a time into a live skeleton, outright or blended with
// what is there by alpha; world transforms are the caller's business.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Animation/SkeletonData.h"

struct Skeleton;
struct VertexAttachment;

enum TimelineKind : int32_t {
    TIMELINE_SCALE = 0,
    TIMELINE_ROTATE = 1,
    TIMELINE_TRANSLATE = 2,
    TIMELINE_SHEAR = 3,
    TIMELINE_COLOR = 4,
    TIMELINE_ATTACHMENT = 5,
    TIMELINE_EVENT = 6,
    TIMELINE_DRAW_ORDER = 7,
    TIMELINE_DEFORM = 8,
    TIMELINE_IK_CONSTRAINT = 9,
    TIMELINE_TRANSFORM_CONSTRAINT = 10,
    TIMELINE_PATH_POSITION = 11,
    TIMELINE_PATH_SPACING = 12,
    TIMELINE_PATH_MIX = 13,
};

enum CurveType : int32_t { CURVE_LINEAR = 0, CURVE_STEPPED = 1, CURVE_BEZIER = 2 };

// Floats per curve block: the type, then nine sampled (x, y) points.
constexpr int32_t CURVE_BLOCK = 19;

struct Timeline {
    TimelineKind kind = TIMELINE_ROTATE;
    // The bone, slot or constraint keyed.
    int32_t index = 0;
    // Floats per frame in frames; the time comes first.
    int32_t entries = 1;
    int32_t frameCount = 0;
    std::vector<float> frames;
    // One block per pair of neighbouring frames (kinds with curves only).
    std::vector<float> curves;
    // Attachment kind: the name shown from each frame on, or none.
    std::vector<std::optional<std::string>> attachmentNames;
    // Event kind: the key of each frame.
    std::vector<Event> events;
    // Draw-order kind: slot indices per frame; empty for the setup order.
    std::vector<std::vector<int32_t>> drawOrders;
    int32_t slotsCount = 0;
    // Deform kind: the attachment and one vertex array per frame.
    const VertexAttachment* attachment = nullptr;
    std::vector<std::vector<float>> frameVertices;
    int32_t frameVertexCount = 0;
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<std::unique_ptr<Timeline>> timelines;
};

// Fired events are appended; the list grows as needed.
using EventList = std::vector<const Event*>;

Animation* Animation_Create(const std::string& name);
void Animation_Destroy(Animation* animation);
// Every timeline at alpha 1. With loop and a duration, time and (when above
// 0) last time are taken modulo the duration. events may be null.
void Animation_Apply(const Animation* animation, Skeleton* skeleton, float lastTime, float time, bool loop, EventList* events);
void Animation_Mix(const Animation* animation, Skeleton* skeleton, float lastTime, float time, bool loop, EventList* events, float alpha);

// A timeline of the kind with frameCount frames, all zero; draw order takes
// the slots count and deform the frame vertex count and its attachment.
std::unique_ptr<Timeline> Timeline_Create(TimelineKind kind, int32_t frameCount);
std::unique_ptr<Timeline> DrawOrderTimeline_Create(int32_t frameCount, int32_t slotsCount);
std::unique_ptr<Timeline> DeformTimeline_Create(int32_t frameCount, int32_t frameVertexCount, const VertexAttachment* attachment);
bool Timeline_HasCurves(TimelineKind kind);

// Frame setters. values holds entries − 1 floats (the kind's values after the time).
void CurveTimeline_SetFrame(Timeline* timeline, int32_t frameIndex, float time, const float* values);
void AttachmentTimeline_SetFrame(Timeline* timeline, int32_t frameIndex, float time, const std::optional<std::string>& name);
void EventTimeline_SetFrame(Timeline* timeline, int32_t frameIndex, Event event);
// An empty order stands for the setup order; otherwise slotsCount indices.
void DrawOrderTimeline_SetFrame(Timeline* timeline, int32_t frameIndex, float time, std::vector<int32_t> drawOrder);
// Fewer vertices than the frame vertex count are padded with zeros.
void DeformTimeline_SetFrame(Timeline* timeline, int32_t frameIndex, float time, std::vector<float> vertices);

void CurveTimeline_SetStepped(Timeline* timeline, int32_t frameIndex);
void CurveTimeline_SetCurve(Timeline* timeline, int32_t frameIndex, float cx1, float cy1, float cx2, float cy2);
float CurveTimeline_GetCurvePercent(const Timeline* timeline, int32_t frameIndex, float percent);

void Timeline_Apply(const Timeline* timeline, Skeleton* skeleton, float lastTime, float time, EventList* events, float alpha);

// The time of the timeline's last frame, 0 without frames.
float Timeline_LastTime(const Timeline* timeline);
