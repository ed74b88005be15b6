/*
 * Builds keyframe timelines, fills their frames and curves, and plays a whole animation onto a
 * skeleton. A timeline is created with a fixed frame count, then filled by the setter for its
 * kind; the setters ignore an index outside its frames. Times and plain numbers sit in one flat
 * float array, while names, events, draw orders and vertices have vectors of their own. Curves
 * describe the way from one frame to the next, and playback wraps the time before applying the
 * timelines in list order.
 */
#include "Animation/Animation.h"

#include <algorithm>
#include <cmath>

namespace {

// Floats per frame, with the time first: a rotate frame is a time and one value. Kinds under
// default keep just the time here.
int32_t EntriesOf(TimelineKind kind)
{
    switch (kind) {
    case TIMELINE_ROTATE:
    case TIMELINE_PATH_POSITION:
    case TIMELINE_PATH_SPACING: return 2;
    case TIMELINE_SCALE:
    case TIMELINE_TRANSLATE:
    case TIMELINE_SHEAR:
    case TIMELINE_IK_CONSTRAINT:
    case TIMELINE_PATH_MIX: return 3;
    case TIMELINE_COLOR:
    case TIMELINE_TRANSFORM_CONSTRAINT: return 5;
    default: return 1;
    }
}

bool InRange(const Timeline* timeline, int32_t frameIndex) { return frameIndex >= 0 && frameIndex < timeline->frameCount; }

// There is one block per gap between frames, so the last frame has none. With 3 frames there are 2
// blocks, and index 2 gives nullptr, as does any index on a kind without curves.
float* CurveBlock(Timeline* timeline, int32_t frameIndex)
{
    if (frameIndex < 0 || static_cast<size_t>(frameIndex + 1) * CURVE_BLOCK > timeline->curves.size()) return nullptr;
    return timeline->curves.data() + static_cast<size_t>(frameIndex) * CURVE_BLOCK;
}

} // namespace

bool Timeline_HasCurves(TimelineKind kind) { return kind != TIMELINE_ATTACHMENT && kind != TIMELINE_EVENT && kind != TIMELINE_DRAW_ORDER; }

Animation* Animation_Create(const std::string& name)
{
    auto* animation = new Animation();
    animation->name = name;
    return animation;
}

void Animation_Destroy(Animation* animation) { delete animation; }

std::unique_ptr<Timeline> Timeline_Create(TimelineKind kind, int32_t frameCount)
{
    auto timeline = std::make_unique<Timeline>();
    timeline->kind = kind;
    timeline->entries = EntriesOf(kind);
    timeline->frameCount = std::max(frameCount, 0);
    const auto frames = static_cast<size_t>(timeline->frameCount);
    timeline->frames.assign(frames * static_cast<size_t>(timeline->entries), 0.0f);
    if (Timeline_HasCurves(kind) && frames > 1) timeline->curves.assign((frames - 1) * CURVE_BLOCK, 0.0f);
    // Just the vector for this kind gets a size. The setters index these vectors without looking
    // at the kind, so each must be given a timeline of its own kind.
    if (kind == TIMELINE_ATTACHMENT) timeline->attachmentNames.resize(frames);
    if (kind == TIMELINE_EVENT) timeline->events.resize(frames);
    if (kind == TIMELINE_DRAW_ORDER) timeline->drawOrders.resize(frames);
    if (kind == TIMELINE_DEFORM) timeline->frameVertices.resize(frames);
    return timeline;
}

std::unique_ptr<Timeline> DrawOrderTimeline_Create(int32_t frameCount, int32_t slotsCount)
{
    auto timeline = Timeline_Create(TIMELINE_DRAW_ORDER, frameCount);
    timeline->slotsCount = slotsCount;
    return timeline;
}

std::unique_ptr<Timeline> DeformTimeline_Create(int32_t frameCount, int32_t frameVertexCount, const VertexAttachment* attachment)
{
    auto timeline = Timeline_Create(TIMELINE_DEFORM, frameCount);
    timeline->frameVertexCount = std::max(frameVertexCount, 0);
    timeline->attachment = attachment;
    for (std::vector<float>& vertices : timeline->frameVertices) vertices.assign(static_cast<size_t>(timeline->frameVertexCount), 0.0f);
    return timeline;
}

// The caller's values must hold entries - 1 floats. For a translate timeline with 3 entries, frame
// 2 starts at offset 6: time at 6, values at 7 and 8.
void CurveTimeline_SetFrame(Timeline* timeline, int32_t frameIndex, float time, const float* values)
{
    if (!InRange(timeline, frameIndex)) return;
    float* frame = timeline->frames.data() + static_cast<size_t>(frameIndex) * static_cast<size_t>(timeline->entries);
    frame[0] = time;
    std::copy(values, values + timeline->entries - 1, frame + 1);
}

void AttachmentTimeline_SetFrame(Timeline* timeline, int32_t frameIndex, float time, const std::optional<std::string>& name)
{
    if (!InRange(timeline, frameIndex)) return;
    timeline->frames[static_cast<size_t>(frameIndex)] = time;
    timeline->attachmentNames[static_cast<size_t>(frameIndex)] = name;
}

void EventTimeline_SetFrame(Timeline* timeline, int32_t frameIndex, Event event)
{
    if (!InRange(timeline, frameIndex)) return;
    // The time is taken out before the event is moved from.
    timeline->frames[static_cast<size_t>(frameIndex)] = event.time;
    timeline->events[static_cast<size_t>(frameIndex)] = std::move(event);
}

void DrawOrderTimeline_SetFrame(Timeline* timeline, int32_t frameIndex, float time, std::vector<int32_t> drawOrder)
{
    if (!InRange(timeline, frameIndex)) return;
    timeline->frames[static_cast<size_t>(frameIndex)] = time;
    timeline->drawOrders[static_cast<size_t>(frameIndex)] = std::move(drawOrder);
}

void DeformTimeline_SetFrame(Timeline* timeline, int32_t frameIndex, float time, std::vector<float> vertices)
{
    if (!InRange(timeline, frameIndex)) return;
    // Every frame keeps the same vertex count: a short list is padded with zeros, a long one is
    // cut.
    vertices.resize(static_cast<size_t>(timeline->frameVertexCount), 0.0f);
    timeline->frames[static_cast<size_t>(frameIndex)] = time;
    timeline->frameVertices[static_cast<size_t>(frameIndex)] = std::move(vertices);
}

void CurveTimeline_SetStepped(Timeline* timeline, int32_t frameIndex)
{
    // The samples can stay as they are, since CurveTimeline_GetCurvePercent returns on this type
    // before reading them.
    if (float* block = CurveBlock(timeline, frameIndex)) block[0] = CURVE_STEPPED;
}

// The curve runs from (0, 0) to (1, 1) with the two given control points. The block stores its
// type, then x, y pairs for the inner steps; the end points are left out and supplied again on
// reading.
void CurveTimeline_SetCurve(Timeline* timeline, int32_t frameIndex, float cx1, float cy1, float cx2, float cy2)
{
    float* block = CurveBlock(timeline, frameIndex);
    if (!block) return;
    // Forward differences of the cubic at ten equal steps of its parameter.
    const float tmpx = (-cx1 * 2 + cx2) * 0.03f, tmpy = (-cy1 * 2 + cy2) * 0.03f;
    const float dddfx = ((cx1 - cx2) * 3 + 1) * 0.006f, dddfy = ((cy1 - cy2) * 3 + 1) * 0.006f;
    float ddfx = tmpx * 2 + dddfx, ddfy = tmpy * 2 + dddfy;
    float dfx = cx1 * 0.3f + tmpx + dddfx * 0.16666667f, dfy = cy1 * 0.3f + tmpy + dddfy * 0.16666667f;
    float x = dfx, y = dfy;
    block[0] = CURVE_BEZIER;
    for (int32_t i = 1; i < CURVE_BLOCK; i += 2) {
        block[i] = x;
        block[i + 1] = y;
        // Each difference must be advanced with the old value of the next higher one. With cx1 =
        // cx2 = 0 the x values come out as 0.001, 0.008, 0.027, the cubes of 0.1, 0.2 and 0.3;
        // advancing ddfx first would spoil that.
        dfx += ddfx, dfy += ddfy;
        ddfx += dddfx, ddfy += dddfy;
        x += dfx, y += dfy;
    }
}

float CurveTimeline_GetCurvePercent(const Timeline* timeline, int32_t frameIndex, float percent)
{
    percent = std::clamp(percent, 0.0f, 1.0f);
    // Without a block, as for the last frame, the result is the clamped percent itself.
    if (frameIndex < 0 || static_cast<size_t>(frameIndex + 1) * CURVE_BLOCK > timeline->curves.size()) return percent;
    const float* block = timeline->curves.data() + static_cast<size_t>(frameIndex) * CURVE_BLOCK;
    if (block[0] == static_cast<float>(CURVE_LINEAR)) return percent;
    // Zero progress holds the frame's own value until the next frame is reached.
    if (block[0] == static_cast<float>(CURVE_STEPPED)) return 0;
    float x = 0;
    for (int32_t i = 1; i < CURVE_BLOCK; i += 2) {
        x = block[i];
        if (x >= percent) {
            const float prevX = i == 1 ? 0 : block[i - 2], prevY = i == 1 ? 0 : block[i - 1];
            // A straight line between neighbouring samples, with (0, 0) standing before the first.
            // Between (0.2, 0.4) and (0.3, 0.6), a percent of 0.25 gives 0.5.
            return prevY + (block[i + 1] - prevY) * (percent - prevX) / (x - prevX);
        }
    }
    // Here percent lies beyond the last sample, so x is below 1 and the divisor is positive. From
    // (0.9, 0.8) towards (1, 1), a percent of 0.95 gives 0.9.
    const float y = block[CURVE_BLOCK - 1];
    return y + (1 - y) * (percent - x) / (1 - x);
}

float Timeline_LastTime(const Timeline* timeline)
{
    if (timeline->frameCount == 0) return 0;
    // This is the largest time only if the frames were filled in ascending order; nothing here
    // sorts them.
    return timeline->frames[static_cast<size_t>(timeline->frameCount - 1) * static_cast<size_t>(timeline->entries)];
}

void Animation_Mix(const Animation* animation, Skeleton* skeleton, float lastTime, float time, bool loop, EventList* events, float alpha)
{
    // A zero duration is skipped because fmod by zero gives NaN.
    if (loop && animation->duration != 0) {
        time = std::fmod(time, animation->duration);
        // A lastTime of zero or less passes unchanged; fmod(-1, 1) would turn -1 into zero. After
        // a wrap lastTime can exceed time: with a duration of 2, going from 1.5 to 2.5 becomes 1.5
        // to 0.5.
        if (lastTime > 0) lastTime = std::fmod(lastTime, animation->duration);
    }
    for (const auto& timeline : animation->timelines) Timeline_Apply(timeline.get(), skeleton, lastTime, time, events, alpha);
}

void Animation_Apply(const Animation* animation, Skeleton* skeleton, float lastTime, float time, bool loop, EventList* events)
{
    Animation_Mix(animation, skeleton, lastTime, time, loop, events, 1);
}
