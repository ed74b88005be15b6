// The animation part of the skeleton JSON reader: one timeline per keyed
// property, its frames and curves.
#include <algorithm>
#include <memory>

#include "Animation/Animation.h"
#include "Animation/SkeletonJson_Read.h"
#include "Animation/Skin.h"

namespace skeleton_json {

namespace {

// The shared state for reading one animation. Nothing in it is owned. deformFloats points at a
// total that runs across all animations of the document, so it is added to and not reset here.
struct AnimationReader {
    SkeletonData* data;
    Animation* animation;
    float scale;
    size_t* deformFloats;
    std::string* error;
};

// Timelines count frames in 32 bits, so the number of nodes is capped before the cast.
int32_t FrameCount(const JsonNode* frames) { return static_cast<int32_t>(std::min<size_t>(frames->children.size(), INT32_MAX)); }

// "stepped", four numbers for a Bézier segment, anything else linear.
bool ReadCurve(const AnimationReader& r, const JsonNode* frame, Timeline* timeline, int32_t frameIndex)
{
    const JsonNode* curve = Json_GetItem(frame, "curve");
    // A frame without a curve leaves the timeline's segment as it was created.
    if (!curve) return true;
    if (curve->type == JSON_STRING && curve->stringValue == "stepped") {
        CurveTimeline_SetStepped(timeline, frameIndex);
    } else if (curve->type == JSON_ARRAY) {
        const std::vector<JsonNode>& c = curve->children;
        // Checked before the four elements are indexed. Numbers beyond the fourth are ignored.
        if (c.size() < 4) return Fail(r.error, "Curve needs four numbers: ", r.animation->name);
        CurveTimeline_SetCurve(timeline, frameIndex, c[0].floatValue, c[1].floatValue, c[2].floatValue, c[3].floatValue);
    }
    return true;
}

// Takes over a finished timeline. All its frames must be set by now, since its last time is read
// here to extend the animation's duration, which ends up as the latest time of any timeline. That
// read must also come before the move, which leaves the pointer empty.
void Add(const AnimationReader& r, std::unique_ptr<Timeline> timeline)
{
    r.animation->duration = std::max(r.animation->duration, Timeline_LastTime(timeline.get()));
    r.animation->timelines.push_back(std::move(timeline));
}

// One number to read from a frame: its key, the value used when the key is left out, and whether
// it is a distance that takes the skeleton's scale.
struct ValueKey {
    const char* name;
    float defaultValue;
    bool scaled;
};

// A curve timeline whose frame values are read from the keys given.
bool ReadCurveTimeline(const AnimationReader& r, const JsonNode* frames, TimelineKind kind, int32_t index, std::initializer_list<ValueKey> keys)
{
    auto timeline = Timeline_Create(kind, FrameCount(frames));
    timeline->index = index;
    int32_t frameIndex = 0;
    for (const JsonNode& frame : frames->children) {
        // Room for four values, so a caller may pass at most four keys; the transform constraint
        // uses all of them. The values follow the order of the keys, which must be the order that
        // the timeline kind expects.
        float values[4] = {};
        size_t k = 0;
        // The scale applies to the default as well as to a value that was read. A translate key
        // with x 10 and no y at scale 0.5 gives 5 and 0.
        for (const ValueKey& key : keys) values[k++] = Json_GetFloat(&frame, key.name, key.defaultValue) * (key.scaled ? r.scale : 1);
        CurveTimeline_SetFrame(timeline.get(), frameIndex, Json_GetFloat(&frame, "time", 0), values);
        // On failure the timeline is destroyed with its unique_ptr; it joins the animation only
        // through Add, after its last frame.
        if (!ReadCurve(r, &frame, timeline.get(), frameIndex)) return false;
        ++frameIndex;
    }
    Add(r, std::move(timeline));
    return true;
}

// Handles the "color" and "attachment" timelines of each slot. The slot must exist, and any other
// timeline name is refused, so a misspelled one is reported instead of being dropped.
bool ReadSlotTimelines(const AnimationReader& r, const JsonNode* slots)
{
    for (const JsonNode& slotMap : slots->children) {
        const int32_t slotIndex = SkeletonData_FindSlotIndex(r.data, slotMap.name);
        if (slotIndex < 0) return Fail(r.error, "Slot not found: ", slotMap.name);
        for (const JsonNode& frames : slotMap.children) {
            if (frames.name == "color") {
                auto timeline = Timeline_Create(TIMELINE_COLOR, FrameCount(&frames));
                timeline->index = slotIndex;
                int32_t frameIndex = 0;
                for (const JsonNode& frame : frames.children) {
                    float color[4];
                    // Colors can't go through ReadCurveTimeline because a single hex text supplies
                    // all four values. A frame without a color is keyed as opaque white.
                    ReadColor(&frame, "color", color);
                    CurveTimeline_SetFrame(timeline.get(), frameIndex, Json_GetFloat(&frame, "time", 0), color);
                    if (!ReadCurve(r, &frame, timeline.get(), frameIndex)) return false;
                    ++frameIndex;
                }
                Add(r, std::move(timeline));
            } else if (frames.name == "attachment") {
                auto timeline = Timeline_Create(TIMELINE_ATTACHMENT, FrameCount(&frames));
                timeline->index = slotIndex;
                int32_t frameIndex = 0;
                for (const JsonNode& frame : frames.children) {
                    // A null name becomes nullopt, which keys the slot to show no attachment; an
                    // empty text would still count as a name. No curve is read, as there is
                    // nothing between two names to interpolate.
                    const std::string* name = Json_GetString(&frame, "name", nullptr);
                    AttachmentTimeline_SetFrame(timeline.get(), frameIndex++, Json_GetFloat(&frame, "time", 0),
                                                name ? std::optional<std::string>(*name) : std::nullopt);
                }
                Add(r, std::move(timeline));
            } else {
                return Fail(r.error, "Invalid timeline type for a slot: ", frames.name);
            }
        }
    }
    return true;
}

// Maps each timeline name to a kind and its keys. Of the four, only translate holds distances, so
// only its x and y are scaled. As with slots, unknown bones and unknown timeline names are errors.
bool ReadBoneTimelines(const AnimationReader& r, const JsonNode* bones)
{
    for (const JsonNode& boneMap : bones->children) {
        const int32_t boneIndex = SkeletonData_FindBoneIndex(r.data, boneMap.name);
        if (boneIndex < 0) return Fail(r.error, "Bone not found: ", boneMap.name);
        for (const JsonNode& frames : boneMap.children) {
            bool ok;
            if (frames.name == "rotate") ok = ReadCurveTimeline(r, &frames, TIMELINE_ROTATE, boneIndex, {{"angle", 0, false}});
            else if (frames.name == "translate")
                ok = ReadCurveTimeline(r, &frames, TIMELINE_TRANSLATE, boneIndex, {{"x", 0, true}, {"y", 0, true}});
            else if (frames.name == "scale") ok = ReadCurveTimeline(r, &frames, TIMELINE_SCALE, boneIndex, {{"x", 0, false}, {"y", 0, false}});
            else if (frames.name == "shear") ok = ReadCurveTimeline(r, &frames, TIMELINE_SHEAR, boneIndex, {{"x", 0, false}, {"y", 0, false}});
            else return Fail(r.error, "Invalid timeline type for a bone: ", frames.name);
            if (!ok) return false;
        }
    }
    return true;
}

// A name that matches no constraint keys the first one; with no constraint
// of the kind at all there is nothing to key, and the name is refused.
template <typename T>
bool ConstraintIndex(const AnimationReader& r, const std::vector<std::unique_ptr<T>>& list, const std::string& name, const char* message,
                     int32_t* index)
{
    // Also makes index 0, set below as the fallback, a valid position.
    if (list.empty()) return Fail(r.error, message, name);
    *index = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i]->name == name) {
            *index = static_cast<int32_t>(i);
            // The first match wins if several constraints share a name.
            break;
        }
    }
    return true;
}

// Takes the whole animation node, as IK, transform and path timelines sit in three separate
// sections of it, each of them optional. The indices found here refer to the constraint lists of
// the data, which must not be reordered afterwards.
bool ReadConstraintTimelines(const AnimationReader& r, const JsonNode* map)
{
    if (const JsonNode* ik = Json_GetItem(map, "ik")) {
        for (const JsonNode& frames : ik->children) {
            int32_t index;
            if (!ConstraintIndex(r, r.data->ikConstraints, frames.name, "IK constraint not found: ", &index)) return false;
            auto timeline = Timeline_Create(TIMELINE_IK_CONSTRAINT, FrameCount(&frames));
            timeline->index = index;
            int32_t frameIndex = 0;
            for (const JsonNode& frame : frames.children) {
                // IK frames have their own loop because the second value is a sign made from a
                // flag and not a plain number: nonzero or left out gives 1, zero gives -1. Mix
                // defaults to 1.
                const float values[2] = {Json_GetFloat(&frame, "mix", 1), Json_GetInt(&frame, "bendPositive", 1) ? 1.0f : -1.0f};
                CurveTimeline_SetFrame(timeline.get(), frameIndex, Json_GetFloat(&frame, "time", 0), values);
                if (!ReadCurve(r, &frame, timeline.get(), frameIndex)) return false;
                ++frameIndex;
            }
            Add(r, std::move(timeline));
        }
    }
    if (const JsonNode* transform = Json_GetItem(map, "transform")) {
        for (const JsonNode& frames : transform->children) {
            int32_t index;
            if (!ConstraintIndex(r, r.data->transformConstraints, frames.name, "Transform constraint not found: ", &index)) return false;
            if (!ReadCurveTimeline(r, &frames, TIMELINE_TRANSFORM_CONSTRAINT, index,
                                   {{"rotateMix", 1, false}, {"translateMix", 1, false}, {"scaleMix", 1, false}, {"shearMix", 1, false}}))
                return false;
        }
    }
    if (const JsonNode* paths = Json_GetItem(map, "paths")) {
        for (const JsonNode& constraintMap : paths->children) {
            // Path constraints are matched strictly: -1 marks a name that was not found, and the
            // read then fails instead of falling back to the first constraint.
            const int32_t index = [&] {
                for (size_t i = 0; i < r.data->pathConstraints.size(); ++i)
                    if (r.data->pathConstraints[i]->name == constraintMap.name) return static_cast<int32_t>(i);
                return -1;
            }();
            if (index < 0) return Fail(r.error, "Path constraint not found: ", constraintMap.name);
            // The setup data decides the unit of the keys. A position key of 50 at scale 0.5
            // becomes 25 if the constraint's mode is fixed and stays 50 if it is percent, just as
            // the setup value was treated.
            const PathConstraintData* data = r.data->pathConstraints[static_cast<size_t>(index)].get();
            for (const JsonNode& frames : constraintMap.children) {
                // Starts as true because a timeline name that matches none of the three is passed
                // over without an error, unlike in slots and bones.
                bool ok = true;
                if (frames.name == "position")
                    ok = ReadCurveTimeline(r, &frames, TIMELINE_PATH_POSITION, index,
                                           {{"position", 0, data->positionMode == POSITION_MODE_FIXED}});
                else if (frames.name == "spacing")
                    ok = ReadCurveTimeline(r, &frames, TIMELINE_PATH_SPACING, index,
                                           {{"spacing", 0, data->spacingMode == SPACING_MODE_LENGTH || data->spacingMode == SPACING_MODE_FIXED}});
                else if (frames.name == "mix")
                    ok = ReadCurveTimeline(r, &frames, TIMELINE_PATH_MIX, index, {{"rotateMix", 1, false}, {"translateMix", 1, false}});
                if (!ok) return false;
            }
        }
    }
    return true;
}

// Builds one timeline that keys the vertices of an attachment. A frame lists only a run of changed
// numbers starting at "offset"; each is expanded to the full length here, so all frames of the
// timeline have the same size.
bool ReadDeformFrames(const AnimationReader& r, const JsonNode* frames, int32_t slotIndex, const VertexAttachment* attachment)
{
    // Having bones means the vertices are stored as weighted x, y, weight triples rather than
    // plain x, y pairs.
    const bool weighted = !attachment->bones.empty();
    // Weights are not deformed, so a triple contributes two floats: 12 stored numbers are 4
    // triples and give a length of 8. Unweighted vertices are already pairs and keep their size.
    const size_t length = weighted ? attachment->vertices.size() / 3 * 2 : attachment->vertices.size();
    *r.deformFloats += length * frames->children.size();
    // Tested before the timeline and its frames are allocated. The document may give very short
    // frames, yet each one takes the full length in memory, so the cost is counted by length times
    // frames and not by the numbers listed.
    if (*r.deformFloats > kDeformFloatBudget) return Fail(r.error, "Too many deform keys: ", attachment->name);
    auto timeline = DeformTimeline_Create(FrameCount(frames), static_cast<int32_t>(length), attachment);
    timeline->index = slotIndex;
    int32_t frameIndex = 0;
    for (const JsonNode& frame : frames->children) {
        // Numbers outside the listed run stay zero, meaning no offset. A frame without "vertices"
        // is therefore all zeros, which is the setup shape.
        std::vector<float> deform(length, 0.0f);
        const JsonNode* vertices = Json_GetItem(&frame, "vertices");
        if (vertices) {
            const int32_t offset = Json_GetInt(&frame, "offset", 0);
            // The order of the tests matters. Once offset is known to lie between 0 and length,
            // the subtraction can't wrap below zero. With length 8 and offset 6, at most two
            // numbers fit.
            if (offset < 0 || static_cast<size_t>(offset) > length || vertices->children.size() > length - static_cast<size_t>(offset))
                return Fail(r.error, "Deform keys run past the attachment's vertices: ", attachment->name);
            for (size_t i = 0; i < vertices->children.size(); ++i)
                deform[static_cast<size_t>(offset) + i] = vertices->children[i].floatValue * r.scale;
        }
        // Unweighted frames hold final positions, so the setup vertices are added: a stored x of
        // 10 with a scaled key of 1 gives 11. Weighted frames stay as offsets. The setup vertices
        // were read with the same scale, so they must not be scaled again here.
        if (!weighted)
            for (size_t i = 0; i < length; ++i) deform[i] += attachment->vertices[i];
        DeformTimeline_SetFrame(timeline.get(), frameIndex, Json_GetFloat(&frame, "time", 0), std::move(deform));
        if (!ReadCurve(r, &frame, timeline.get(), frameIndex)) return false;
        ++frameIndex;
    }
    Add(r, std::move(timeline));
    return true;
}

// Walks skin, slot and attachment, and every name has to be found. The attachment is looked up by
// its key in the skin, so the skins must be fully read before any animation.
bool ReadDeform(const AnimationReader& r, const JsonNode* deform)
{
    for (const JsonNode& skinMap : deform->children) {
        const Skin* skin = SkeletonData_FindSkin(r.data, skinMap.name);
        if (!skin) return Fail(r.error, "Skin not found: ", skinMap.name);
        for (const JsonNode& slotMap : skinMap.children) {
            const int32_t slotIndex = SkeletonData_FindSlotIndex(r.data, slotMap.name);
            if (slotIndex < 0) return Fail(r.error, "Slot not found: ", slotMap.name);
            for (const JsonNode& frames : slotMap.children) {
                const Attachment* attachment = Skin_FindAttachment(skin, slotIndex, frames.name);
                if (!attachment) return Fail(r.error, "Attachment not found: ", frames.name);
                // Guards the cast below: only attachments with vertices can be treated as a
                // VertexAttachment.
                if (!Attachment_HasVertices(attachment)) return Fail(r.error, "Attachment has no vertices to deform: ", frames.name);
                if (!ReadDeformFrames(r, &frames, slotIndex, static_cast<const VertexAttachment*>(attachment))) return false;
            }
        }
    }
    return true;
}

// Listed slots move by their offsets; the others keep their relative order
// in the places left, filled from the end. Slots must be listed in slot
// order, each once, and land inside the slots on a free place.
bool ReadDrawOrderOffsets(const AnimationReader& r, const JsonNode* offsets, std::vector<int32_t>* order)
{
    const auto slotCount = static_cast<int32_t>(r.data->slots.size());
    // -1 marks a free place. Every place is filled before the function returns true.
    order->assign(static_cast<size_t>(slotCount), -1);
    // Slots that are not listed, collected in rising order. Take slots 0 to 3 with only slot 1
    // listed, offset 2: slot 0 goes in here, slot 1 lands on place 3, then slots 2 and 3 follow.
    // Filling the free places 2, 1, 0 from the end gives 3, 2, 0, so the order is 0, 2, 3, 1.
    std::vector<int32_t> unchanged;
    int32_t originalIndex = 0;
    for (const JsonNode& offsetMap : offsets->children) {
        const std::string slotName = Text(&offsetMap, "slot");
        const int32_t slotIndex = SkeletonData_FindSlotIndex(r.data, slotName);
        if (slotIndex < 0) return Fail(r.error, "Slot not found: ", slotName);
        // After a listed slot, originalIndex stands one past it, so a slot that comes again fails
        // here just like one out of order.
        if (slotIndex < originalIndex) return Fail(r.error, "Draw order offsets out of slot order: ", slotName);
        while (originalIndex != slotIndex) unchanged.push_back(originalIndex++);
        // Added in 64 bits, so a huge offset can't overflow before the range is tested.
        const int64_t target = int64_t{originalIndex} + Json_GetInt(&offsetMap, "offset", 0);
        if (target < 0 || target >= slotCount || (*order)[static_cast<size_t>(target)] != -1)
            return Fail(r.error, "Draw order offset out of range: ", slotName);
        (*order)[static_cast<size_t>(target)] = originalIndex++;
    }
    while (originalIndex < slotCount) unchanged.push_back(originalIndex++);
    // Each listed slot takes exactly one place and stays out of unchanged, so there are as many
    // free places as unchanged slots and the list can't run empty. The decrement inside the
    // condition lets the unsigned index reach 0 and stop.
    for (size_t i = order->size(); i-- > 0;)
        if ((*order)[i] == -1) (*order)[i] = unchanged[unchanged.size() - 1], unchanged.pop_back();
    return true;
}

// One timeline for the whole skeleton, so it has no slot or bone index. Each frame holds a
// complete order for all slots, not just the changes.
bool ReadDrawOrder(const AnimationReader& r, const JsonNode* frames)
{
    auto timeline = DrawOrderTimeline_Create(FrameCount(frames), static_cast<int32_t>(r.data->slots.size()));
    int32_t frameIndex = 0;
    for (const JsonNode& frame : frames->children) {
        std::vector<int32_t> order;
        // A frame without "offsets" passes an empty order on. An "offsets" list with no entries is
        // different: it yields the slots written out in their own order.
        if (const JsonNode* offsets = Json_GetItem(&frame, "offsets"))
            if (!ReadDrawOrderOffsets(r, offsets, &order)) return false;
        DrawOrderTimeline_SetFrame(timeline.get(), frameIndex++, Json_GetFloat(&frame, "time", 0), std::move(order));
    }
    Add(r, std::move(timeline));
    return true;
}

// Needs the skeleton's events to be read first, as every key must name one of them. Each value
// that the key leaves out is taken from that event's setup data.
bool ReadEventFrames(const AnimationReader& r, const JsonNode* frames)
{
    auto timeline = Timeline_Create(TIMELINE_EVENT, FrameCount(frames));
    int32_t frameIndex = 0;
    for (const JsonNode& frame : frames->children) {
        const std::string name = Text(&frame, "name");
        const EventData* data = SkeletonData_FindEvent(r.data, name);
        if (!data) return Fail(r.error, "Event not found: ", name);
        Event event = Event_Create(Json_GetFloat(&frame, "time", 0), data);
        event.intValue = Json_GetInt(&frame, "int", data->intValue);
        event.floatValue = Json_GetFloat(&frame, "float", data->floatValue);
        // The fallback is a pointer to the setup text, or null if the event has none. A null
        // result therefore means that neither the key nor the setup data has a string, and
        // hasString records this apart from an empty one.
        const std::string* text = Json_GetString(&frame, "string", data->hasString ? &data->stringValue : nullptr);
        event.hasString = text != nullptr;
        event.stringValue = text ? *text : std::string();
        EventTimeline_SetFrame(timeline.get(), frameIndex++, std::move(event));
    }
    Add(r, std::move(timeline));
    return true;
}

} // namespace

// Reads one animation against setup data that must be complete, since all targets are found by
// name or index. The animation stays in a local unique_ptr and joins the data only if every
// section was read, so a failure adds no partial animation. The deform total, however, keeps what
// was counted.
bool ReadAnimation(const JsonNode* map, SkeletonData* data, float scale, size_t* deformFloats, std::string* error)
{
    auto animation = std::unique_ptr<Animation>(Animation_Create(map->name));
    // The reader borrows the animation; the move at the end changes its owner, not its address.
    const AnimationReader r{data, animation.get(), scale, deformFloats, error};
    const JsonNode* slots = Json_GetItem(map, "slots");
    const JsonNode* bones = Json_GetItem(map, "bones");
    const JsonNode* deform = Json_GetItem(map, "deform");
    const JsonNode* drawOrder = Json_GetItem(map, "drawOrder");
    const JsonNode* events = Json_GetItem(map, "events");
    // An absent section is skipped; a section that is present must be read without error.
    if (slots && !ReadSlotTimelines(r, slots)) return false;
    if (bones && !ReadBoneTimelines(r, bones)) return false;
    if (!ReadConstraintTimelines(r, map)) return false;
    if (deform && !ReadDeform(r, deform)) return false;
    if (drawOrder && !ReadDrawOrder(r, drawOrder)) return false;
    if (events && !ReadEventFrames(r, events)) return false;
    data->animations.push_back(std::move(animation));
    return true;
}

} // namespace skeleton_json
