// What each timeline kind writes into a live skeleton at a time.
#include <cmath>
#include <limits>

#include "Animation/Animation.h"
#include "Animation/Attachment.h"
#include "Animation/Skeleton.h"

namespace {

// The first frame from the second on whose time is above time, as a float
// index (frame × step); the last frame when none is. Frame times are
// expected in order, but any order stays inside the frames. Needs two
// frames or more and time at or after the first: callers check both.
size_t Search(const std::vector<float>& frames, size_t frameCount, float time, size_t step)
{
    // Starts at the second frame because the first is known to be at or before time. With times 0,
    // 1, 2, 3 and time 1.5, mid 2 gives high 2, then mid 1 gives low 2: frame 2 is the first one
    // later.
    size_t low = 1, high = frameCount - 1;
    while (low < high) {
        const size_t mid = (low + high) / 2;
        if (frames[mid * step] <= time) low = mid + 1;
        else high = mid;
    }
    // Scaled by step, so the result points straight at the frame's time and its values follow it.
    return low * step;
}

// Into −180..180 in one step, so that no angle keeps the loop going.
float WrapAngle(float amount)
{
    if (!(amount > 180 || amount < -180)) return amount;
    // fmod keeps the sign, so one turn at most is left to correct: 270 becomes −90, and −540
    // becomes −180, which stays.
    amount = std::fmod(amount, 360.0f);
    if (amount > 180) amount -= 360;
    else if (amount < -180) amount += 360;
    return amount;
}

// The values of a curve timeline at time into v (entries − 1 floats);
// false before the first frame.
bool CurveValues(const Timeline* t, float time, float* v)
{
    // A frame is n floats, its time first and its values after it. Callers must size v for their
    // kind.
    const size_t n = static_cast<size_t>(t->entries), count = static_cast<size_t>(t->frameCount);
    const std::vector<float>& frames = t->frames;
    // Written as a negation so that a NaN time also counts as before the first frame.
    if (!(time >= frames[0])) return false;
    // From the last frame on its values hold. This also catches a timeline of one frame, for which
    // Search has no second frame to look at.
    if (time >= frames[(count - 1) * n]) {
        for (size_t k = 1; k < n; ++k) v[k - 1] = frames[(count - 1) * n + k];
        return true;
    }
    // f is the float index of the next frame's time and p that of the frame being left.
    const size_t f = Search(frames, count, time, n), p = f - n;
    const float frameTime = frames[f];
    // The fraction is measured back from the next frame: between times 2 and 4, time 2.5 gives 1 −
    // (−1.5 / −2) = 0.25. The curve is picked by the number of the earlier frame.
    const float percent =
        CurveTimeline_GetCurvePercent(t, static_cast<int32_t>(f / n) - 1, 1 - (time - frameTime) / (frames[p] - frameTime));
    for (size_t k = 1; k < n; ++k) v[k - 1] = frames[p + k] + (frames[f + k] - frames[p + k]) * percent;
    return true;
}

// The frame shown at time by a timeline without curves; −1 before the first.
int32_t StepFrame(const Timeline* t, float time)
{
    const auto count = static_cast<size_t>(t->frameCount);
    if (!(time >= t->frames[0])) return -1;
    if (time >= t->frames[count - 1]) return t->frameCount - 1;
    // Search finds the first frame still to come, so the one shown is the frame before it.
    return static_cast<int32_t>(Search(t->frames, count, time, 1)) - 1;
}

// Null for an index outside the list, so a timeline whose bone, slot or constraint this skeleton
// lacks is skipped.
template <typename T>
T* At(const std::vector<std::unique_ptr<T>>& list, int32_t index)
{
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)].get() : nullptr;
}

// Frames are time and angle pairs, with angles relative to the setup rotation. Both branches work
// out how far the bone's current rotation is from the goal, and the last line mixes that distance
// in.
void ApplyRotate(const Timeline* t, Bone* bone, float time, float alpha)
{
    const std::vector<float>& frames = t->frames;
    const auto count = static_cast<size_t>(t->frameCount);
    if (!(time >= frames[0])) return;
    float amount;
    if (time >= frames[(count - 1) * 2]) {
        amount = frames[count * 2 - 1] + bone->data->rotation - bone->rotation;
    } else {
        const size_t f = Search(frames, count, time, 2);
        // f − 1 is the earlier frame's angle, f − 2 its time, and f + 1 the next frame's angle.
        const float prevAngle = frames[f - 1], frameTime = frames[f];
        const float percent =
            CurveTimeline_GetCurvePercent(t, static_cast<int32_t>(f / 2) - 1, 1 - (time - frameTime) / (frames[f - 2] - frameTime));
        // Wrapped so that keys are joined the short way round: from 170 to −170 the difference
        // −340 becomes 20.
        amount = WrapAngle(frames[f + 1] - prevAngle);
        amount = bone->data->rotation + (prevAngle + amount * percent) - bone->rotation;
    }
    // Wrapped again, since the bone may stand more than half a turn from the goal; a partial alpha
    // then turns it the shorter way.
    bone->rotation += WrapAngle(amount) * alpha;
}

void ApplyBoneTwoValues(const Timeline* t, Bone* bone, float time, float alpha)
{
    float v[2];
    if (!CurveValues(t, time, v)) return;
    const BoneData* s = bone->data;
    // Key values build on the setup pose: translation and shear are added to it, scale multiplies
    // it. With setup x 10, key 5, current x 11 and alpha 0.5, x becomes 11 + (15 − 11) × 0.5 = 13.
    switch (t->kind) {
    case TIMELINE_TRANSLATE:
        bone->x += (s->x + v[0] - bone->x) * alpha;
        bone->y += (s->y + v[1] - bone->y) * alpha;
        break;
    case TIMELINE_SCALE:
        bone->scaleX += (s->scaleX * v[0] - bone->scaleX) * alpha;
        bone->scaleY += (s->scaleY * v[1] - bone->scaleY) * alpha;
        break;
    // Shear: Timeline_Apply sends only the three bone kinds here.
    default:
        bone->shearX += (s->shearX + v[0] - bone->shearX) * alpha;
        bone->shearY += (s->shearY + v[1] - bone->shearY) * alpha;
        break;
    }
}

void ApplyColor(const Timeline* t, Slot* slot, float time, float alpha)
{
    float v[4];
    if (!CurveValues(t, time, v)) return;
    float* channels[4] = {&slot->r, &slot->g, &slot->b, &slot->a};
    // Colours are absolute, not relative to the slot's setup colour. At full alpha the key value
    // is stored directly, so no rounding from the blend creeps in.
    for (int i = 0; i < 4; ++i) *channels[i] = alpha < 1 ? *channels[i] + (v[i] - *channels[i]) * alpha : v[i];
}

// Frames are time, mix and bend direction. CurveValues blends both values, but only the mix in
// v[0] is used.
void ApplyIk(const Timeline* t, IkConstraint* ik, float time, float alpha)
{
    float v[2];
    if (!CurveValues(t, time, v)) return;
    ik->mix += (v[0] - ik->mix) * alpha;
    // The bend direction is not interpolated: the previous frame's holds.
    const size_t count = static_cast<size_t>(t->frameCount);
    // The last frame is handled apart, as Search needs a second frame. Otherwise its float index
    // is turned into a frame number, less one for the frame already reached.
    const size_t frame = time >= t->frames[(count - 1) * 3] ? count - 1 : Search(t->frames, count, time, 3) / 3 - 1;
    ik->bendDirection = t->frames[frame * 3 + 2] < 0 ? -1 : 1;
}

void ApplyDrawOrder(const Timeline* t, Skeleton* skeleton, float time)
{
    const int32_t frame = StepFrame(t, time);
    if (frame < 0) return;
    const std::vector<int32_t>& order = t->drawOrders[static_cast<size_t>(frame)];
    const size_t slots = skeleton->slots.size();
    skeleton->drawOrder.resize(slots);
    // An empty order stands for the slots' own order.
    if (order.empty()) {
        for (size_t i = 0; i < slots; ++i) skeleton->drawOrder[i] = skeleton->slots[i].get();
        return;
    }
    // An order made for another slot count is not this skeleton's.
    if (order.size() != slots) return;
    // All indices are checked before the first entry is written, so a refused order is not applied
    // in part.
    for (size_t i = 0; i < slots; ++i) {
        if (order[i] < 0 || static_cast<size_t>(order[i]) >= slots) return;
    }
    for (size_t i = 0; i < slots; ++i) skeleton->drawOrder[i] = skeleton->slots[static_cast<size_t>(order[i])].get();
}

void ApplyDeform(const Timeline* t, Slot* slot, float time, float alpha)
{
    const Attachment* shown = slot->attachment;
    if (!shown) return;
    // The keys belong to one attachment. A slot showing another takes them only if that is a mesh
    // inheriting deform from the keyed one.
    if (shown != t->attachment) {
        if (shown->kind != ATTACHMENT_MESH) return;
        const auto* mesh = static_cast<const MeshAttachment*>(shown);
        if (!mesh->inheritDeform || mesh->parentMesh != t->attachment) return;
    }
    const std::vector<float>& frames = t->frames;
    const auto count = static_cast<size_t>(t->frameCount);
    if (!(time >= frames[0])) return;
    const auto n = static_cast<size_t>(t->frameVertexCount);
    std::vector<float>& deform = slot->deform;
    // A deform of another size holds nothing to blend from, so the key values go in whole.
    // Slot_SetAttachment clears the array, so the first deform after a change of attachment comes
    // this way.
    if (deform.size() != n) {
        alpha = 1;
        deform.resize(n);
    }
    if (time >= frames[count - 1]) {
        const std::vector<float>& last = t->frameVertices[count - 1];
        for (size_t i = 0; i < n; ++i) deform[i] = alpha < 1 ? deform[i] + (last[i] - deform[i]) * alpha : last[i];
        return;
    }
    const size_t f = Search(frames, count, time, 1);
    const float frameTime = frames[f];
    // Frames here hold only their time, with the vertices kept apart, so f is already the frame
    // number.
    const float percent = CurveTimeline_GetCurvePercent(t, static_cast<int32_t>(f) - 1, 1 - (time - frameTime) / (frames[f - 1] - frameTime));
    const std::vector<float>& prev = t->frameVertices[f - 1];
    const std::vector<float>& next = t->frameVertices[f];
    // Two blends in a row: first between the keys by the curve, then from the slot's present
    // deform by alpha.
    for (size_t i = 0; i < n; ++i) {
        const float value = prev[i] + (next[i] - prev[i]) * percent;
        deform[i] = alpha < 1 ? deform[i] + (value - deform[i]) * alpha : value;
    }
}

// Collects the keys later than lastTime and up to time, both ends judged so that successive calls
// do not repeat a key.
void ApplyEvents(const Timeline* t, float lastTime, float time, EventList* events)
{
    const auto count = static_cast<size_t>(t->frameCount);
    const std::vector<float>& frames = t->frames;
    // Looped: the keys after last time up to the end first, then every key
    // from the first on, whatever its time (keys may lie before 0).
    const bool looped = lastTime > time;
    // The inner call ends at infinity, so it cannot loop again. With keys at 0.2 and 0.9, going
    // from 0.8 to 0.3 adds 0.9 here and 0.2 below.
    if (looped) ApplyEvents(t, lastTime, std::numeric_limits<float>::infinity(), events);
    if (!(time >= frames[0])) return;
    size_t frame = 0;
    if (!looped && lastTime >= frames[0]) {
        // The last key was reached by an earlier call, so nothing is left.
        if (lastTime >= frames[count - 1]) return;
        frame = Search(frames, count, lastTime, 1);
        while (frame > 0 && frames[frame - 1] == frames[frame]) --frame;
    }
    // The list receives pointers into the timeline's own events, which must stay in place while
    // the list is used.
    for (; frame < count && time >= frames[frame]; ++frame) events->push_back(&t->events[frame]);
}

} // namespace

void Timeline_Apply(const Timeline* t, Skeleton* skeleton, float lastTime, float time, EventList* events, float alpha)
{
    // The kinds below read the first frame without asking whether there is one.
    if (t->frameCount == 0) return;
    switch (t->kind) {
    case TIMELINE_ROTATE:
        if (Bone* bone = At(skeleton->bones, t->index)) ApplyRotate(t, bone, time, alpha);
        break;
    case TIMELINE_TRANSLATE:
    case TIMELINE_SCALE:
    case TIMELINE_SHEAR:
        if (Bone* bone = At(skeleton->bones, t->index)) ApplyBoneTwoValues(t, bone, time, alpha);
        break;
    case TIMELINE_COLOR:
        if (Slot* slot = At(skeleton->slots, t->index)) ApplyColor(t, slot, time, alpha);
        break;
    // Names switch without blending, so alpha has no part here. A frame without a name empties the
    // slot. Repeating the same attachment is harmless, as Slot_SetAttachment returns early and
    // keeps the deform.
    case TIMELINE_ATTACHMENT: {
        Slot* slot = At(skeleton->slots, t->index);
        const int32_t frame = StepFrame(t, time);
        if (!slot || frame < 0) break;
        const std::optional<std::string>& name = t->attachmentNames[static_cast<size_t>(frame)];
        Slot_SetAttachment(slot, name ? Skeleton_LookupAttachment(skeleton, t->index, *name) : nullptr);
        break;
    }
    case TIMELINE_EVENT:
        // Only events use lastTime, and a caller that wants none passes null.
        if (events) ApplyEvents(t, lastTime, time, events);
        break;
    case TIMELINE_DRAW_ORDER: ApplyDrawOrder(t, skeleton, time); break;
    case TIMELINE_DEFORM:
        if (Slot* slot = At(skeleton->slots, t->index)) ApplyDeform(t, slot, time, alpha);
        break;
    case TIMELINE_IK_CONSTRAINT:
        if (IkConstraint* ik = At(skeleton->ikConstraints, t->index)) ApplyIk(t, ik, time, alpha);
        break;
    case TIMELINE_TRANSFORM_CONSTRAINT: {
        TransformConstraint* c = At(skeleton->transformConstraints, t->index);
        // Room for four mixes, so this kind needs frames of five floats with the time.
        float v[4];
        if (!c || !CurveValues(t, time, v)) break;
        // The mixes are absolute and move from their current values towards the key by alpha.
        c->rotateMix += (v[0] - c->rotateMix) * alpha;
        c->translateMix += (v[1] - c->translateMix) * alpha;
        c->scaleMix += (v[2] - c->scaleMix) * alpha;
        c->shearMix += (v[3] - c->shearMix) * alpha;
        break;
    }
    case TIMELINE_PATH_POSITION:
    case TIMELINE_PATH_SPACING: {
        PathConstraint* c = At(skeleton->pathConstraints, t->index);
        float v[1];
        if (!c || !CurveValues(t, time, v)) break;
        // Both kinds have one value per key, so a reference picks the field and the blend is
        // shared.
        float& field = t->kind == TIMELINE_PATH_POSITION ? c->position : c->spacing;
        field += (v[0] - field) * alpha;
        break;
    }
    case TIMELINE_PATH_MIX: {
        PathConstraint* c = At(skeleton->pathConstraints, t->index);
        float v[2];
        if (!c || !CurveValues(t, time, v)) break;
        c->rotateMix += (v[0] - c->rotateMix) * alpha;
        c->translateMix += (v[1] - c->translateMix) * alpha;
        break;
    }
    }
}
