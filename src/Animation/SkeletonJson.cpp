// The setup part of the skeleton JSON reader: bones, slots, constraints,
// skins with their attachments, linked meshes and events.
#include "Animation/SkeletonJson.h"

#include <memory>

#include "Animation/Animation.h"
#include "Animation/Atlas.h"
#include "Animation/AttachmentLoader.h"
#include "Animation/MeshAttachment.h"
#include "Animation/RegionAttachment.h"
#include "Animation/SkeletonJson_Read.h"
#include "Animation/Skin.h"
#include "Animation/VertexAttachment.h"

namespace skeleton_json {

// Returns false in every case, so a reader can report and leave in one statement, `return
// Fail(...)`. The message is joined to the name as it stands, so each caller's text ends with its
// own colon and space. Whatever error held before is overwritten.
bool Fail(std::string* error, const char* message, const std::string& name)
{
    *error = std::string(message) + name;
    return false;
}

// A key that isn't there and a key with an empty string both come out as an empty string. Readers
// that must tell the two apart, such as those for a bone's parent or a slot's attachment, call
// Json_GetString themselves and test for null.
std::string Text(const JsonNode* object, const char* name)
{
    const std::string* text = Json_GetString(object, name, nullptr);
    return text ? *text : std::string();
}

// Colors are eight hex digits, two per component in the order r, g, b, a. With "ff8000ff" the
// second pair gives 8 * 16 + 0 = 128, so g is 128 / 255, about 0.502, while r and a are 1 and b is
// 0. Nothing is reported as an error here; the result shows it in the values.
void ReadColor(const JsonNode* object, const char* name, float out[4])
{
    const std::string* text = Json_GetString(object, name, nullptr);
    // With no color in the document the result is opaque white, so these ones must be in place
    // before the early return.
    for (int i = 0; i < 4; ++i) out[i] = 1;
    if (!text) return;
    for (int i = 0; i < 4; ++i) {
        // The length test comes before the indexing, so a text of another length is not read and
        // gives -1 for all four components. In a text of eight characters, a bad digit turns only
        // its own component into -1.
        const int high = text->size() == 8 ? Json_HexDigit((*text)[static_cast<size_t>(i) * 2]) : -1;
        const int low = text->size() == 8 ? Json_HexDigit((*text)[static_cast<size_t>(i) * 2 + 1]) : -1;
        out[i] = high < 0 || low < 0 ? -1.0f : static_cast<float>(high * 16 + low) / 255.0f;
    }
}

} // namespace skeleton_json

using namespace skeleton_json;

namespace {

// What the setup readers share during one ReadData call. It owns nothing: data and error belong to
// SkeletonJson_ReadData and must outlive it. Passing it as const fixes the pointers only, so the
// readers still fill the data and the reader's linkedMeshes through it.
struct Reader {
    SkeletonJson* json;
    SkeletonData* data;
    float scale;
    std::string* error;
};

// A constraint's "bones": each name must be a bone of the data.
bool ReadBones(const Reader& r, const JsonNode* map, const char* message, std::vector<BoneData*>* out)
{
    const JsonNode* bones = Json_GetItem(map, "bones");
    // No list is not an error; the constraint then simply has no bones from here.
    if (!bones) return true;
    for (const JsonNode& name : bones->children) {
        BoneData* bone = SkeletonData_FindBone(r.data, name.stringValue);
        if (!bone) return Fail(r.error, message, name.stringValue);
        // Bones are kept in document order, and those found before a failing name stay in out.
        // That does no harm, as a failed read discards the whole skeleton data.
        out->push_back(bone);
    }
    return true;
}

// Bones are added as they are met, and a parent is looked up among those added so far. A parent
// must therefore be listed before its children, and a bone naming itself or a later bone as parent
// fails.
bool ReadBoneList(const Reader& r, const JsonNode* root)
{
    const JsonNode* bones = Json_GetItem(root, "bones");
    // The only top-level section that must be present; the other sections may be left out.
    if (!bones) return Fail(r.error, "Skeleton has no bones: ", "bones");
    for (const JsonNode& map : bones->children) {
        BoneData* parent = nullptr;
        // A bone without a "parent" key is added with a null parent. A key that is there must
        // match a bone, even if its text is empty.
        if (const std::string* parentName = Json_GetString(&map, "parent", nullptr)) {
            parent = SkeletonData_FindBone(r.data, *parentName);
            if (!parent) return Fail(r.error, "Parent bone not found: ", *parentName);
        }
        BoneData* bone = SkeletonData_AddBone(r.data, Text(&map, "name"), parent);
        // Only length, x and y are distances and take the scale. Angles, scale factors and shear
        // are independent of the unit and stay as written.
        bone->length = Json_GetFloat(&map, "length", 0) * r.scale;
        bone->x = Json_GetFloat(&map, "x", 0) * r.scale;
        bone->y = Json_GetFloat(&map, "y", 0) * r.scale;
        bone->rotation = Json_GetFloat(&map, "rotation", 0);
        bone->scaleX = Json_GetFloat(&map, "scaleX", 1);
        bone->scaleY = Json_GetFloat(&map, "scaleY", 1);
        bone->shearX = Json_GetFloat(&map, "shearX", 0);
        bone->shearY = Json_GetFloat(&map, "shearY", 0);
        // The flags are read as numbers, with any nonzero value meaning true, and count as set
        // when left out.
        bone->inheritRotation = Json_GetInt(&map, "inheritRotation", 1) != 0;
        bone->inheritScale = Json_GetInt(&map, "inheritScale", 1) != 0;
    }
    return true;
}

// Needs the bones to be read already, since each slot is tied to a bone found by name. Slots are
// added in document order, the order that slot indices and draw order offsets refer to later.
bool ReadSlots(const Reader& r, const JsonNode* root)
{
    const JsonNode* slots = Json_GetItem(root, "slots");
    if (!slots) return true;
    for (const JsonNode& map : slots->children) {
        const std::string boneName = Text(&map, "bone");
        BoneData* bone = SkeletonData_FindBone(r.data, boneName);
        if (!bone) return Fail(r.error, "Slot bone not found: ", boneName);
        SlotData* slot = SkeletonData_AddSlot(r.data, Text(&map, "name"), bone);
        float color[4];
        ReadColor(&map, "color", color);
        slot->r = color[0], slot->g = color[1], slot->b = color[2], slot->a = color[3];
        const std::string* attachment = Json_GetString(&map, "attachment", nullptr);
        // A slot without an "attachment" key passes null on, which keeps "no attachment" distinct
        // from an attachment with an empty name.
        SlotData_SetAttachmentName(slot, attachment ? attachment->c_str() : nullptr);
        const std::string blend = Text(&map, "blend");
        // Any other text, or none, leaves the blend mode that the new slot already has.
        if (blend == "additive") slot->blendMode = BLEND_MODE_ADDITIVE;
        else if (blend == "multiply") slot->blendMode = BLEND_MODE_MULTIPLY;
        else if (blend == "screen") slot->blendMode = BLEND_MODE_SCREEN;
    }
    return true;
}

// Reads the three kinds one after the other. Each constraint is added to the data first and filled
// in afterwards, so a failure can leave a half-filled one behind; the caller must then drop the
// data, as SkeletonJson_ReadData does. IK and transform constraints target a bone, path
// constraints a slot, so both lists have to be complete by now.
bool ReadConstraints(const Reader& r, const JsonNode* root)
{
    if (const JsonNode* list = Json_GetItem(root, "ik")) {
        for (const JsonNode& map : list->children) {
            IkConstraintData* ik = SkeletonData_AddIkConstraint(r.data, Text(&map, "name"));
            if (!ReadBones(r, &map, "IK bone not found: ", &ik->bones)) return false;
            const std::string target = Text(&map, "target");
            ik->target = SkeletonData_FindBone(r.data, target);
            if (!ik->target) return Fail(r.error, "Target bone not found: ", target);
            // Stored as a sign, not a flag: nonzero or left out gives 1, zero gives -1.
            ik->bendDirection = Json_GetInt(&map, "bendPositive", 1) ? 1 : -1;
            ik->mix = Json_GetFloat(&map, "mix", 1);
        }
    }
    if (const JsonNode* list = Json_GetItem(root, "transform")) {
        for (const JsonNode& map : list->children) {
            TransformConstraintData* c = SkeletonData_AddTransformConstraint(r.data, Text(&map, "name"));
            if (!ReadBones(r, &map, "Transform bone not found: ", &c->bones)) return false;
            const std::string target = Text(&map, "target");
            c->target = SkeletonData_FindBone(r.data, target);
            if (!c->target) return Fail(r.error, "Target bone not found: ", target);
            c->offsetRotation = Json_GetFloat(&map, "rotation", 0);
            // Among the offsets only x and y are distances, so only they are scaled.
            c->offsetX = Json_GetFloat(&map, "x", 0) * r.scale;
            c->offsetY = Json_GetFloat(&map, "y", 0) * r.scale;
            c->offsetScaleX = Json_GetFloat(&map, "scaleX", 0);
            c->offsetScaleY = Json_GetFloat(&map, "scaleY", 0);
            c->offsetShearY = Json_GetFloat(&map, "shearY", 0);
            c->rotateMix = Json_GetFloat(&map, "rotateMix", 1);
            c->translateMix = Json_GetFloat(&map, "translateMix", 1);
            c->scaleMix = Json_GetFloat(&map, "scaleMix", 1);
            c->shearMix = Json_GetFloat(&map, "shearMix", 1);
        }
    }
    if (const JsonNode* list = Json_GetItem(root, "path")) {
        for (const JsonNode& map : list->children) {
            PathConstraintData* c = SkeletonData_AddPathConstraint(r.data, Text(&map, "name"));
            if (!ReadBones(r, &map, "Path bone not found: ", &c->bones)) return false;
            const std::string target = Text(&map, "target");
            c->target = SkeletonData_FindSlot(r.data, target);
            if (!c->target) return Fail(r.error, "Target slot not found: ", target);
            // The fallback is named explicitly because it isn't the last branch: no key means
            // percent, while any text other than "percent" means fixed.
            const std::string* position = Json_GetString(&map, "positionMode", nullptr);
            const std::string positionMode = position ? *position : "percent";
            c->positionMode = positionMode == "percent" ? POSITION_MODE_PERCENT : POSITION_MODE_FIXED;
            const std::string spacingMode = Text(&map, "spacingMode");
            // Text that is absent or not recognized falls through to length here, and to tangent
            // for the rotate mode below.
            c->spacingMode = spacingMode == "fixed" ? SPACING_MODE_FIXED : spacingMode == "percent" ? SPACING_MODE_PERCENT : SPACING_MODE_LENGTH;
            const std::string rotateMode = Text(&map, "rotateMode");
            c->rotateMode = rotateMode == "chain" ? ROTATE_MODE_CHAIN : rotateMode == "chainScale" ? ROTATE_MODE_CHAIN_SCALE : ROTATE_MODE_TANGENT;
            c->offsetRotation = Json_GetFloat(&map, "rotation", 0);
            c->position = Json_GetFloat(&map, "position", 0);
            // The mode must be set before this test. A fixed position is a distance: 50 at scale
            // 0.5 becomes 25. A percent position is a fraction of the path and must keep its
            // value. The timeline reader applies the same rule to position and spacing keys, so
            // keyed and setup values stay in the same unit.
            if (c->positionMode == POSITION_MODE_FIXED) c->position *= r.scale;
            c->spacing = Json_GetFloat(&map, "spacing", 0);
            // Length and fixed spacing are both distances; percent spacing is left as it is.
            if (c->spacingMode == SPACING_MODE_LENGTH || c->spacingMode == SPACING_MODE_FIXED) c->spacing *= r.scale;
            c->rotateMix = Json_GetFloat(&map, "rotateMix", 1);
            c->translateMix = Json_GetFloat(&map, "translateMix", 1);
        }
    }
    return true;
}

// A null array gives an empty list, so the result of Json_GetItem can be passed in unchecked.
// Callers that need the array to exist test for null themselves.
std::vector<float> Floats(const JsonNode* array)
{
    std::vector<float> values;
    if (!array) return values;
    values.reserve(array->children.size());
    for (const JsonNode& item : array->children) values.push_back(item.floatValue);
    return values;
}

// "vertexCount" bounded by the list it describes: each vertex takes at
// least one number, so a larger count cannot be right.
bool VertexCount(const Reader& r, const JsonNode* map, const std::string& name, const std::vector<float>& vertices, int32_t* count)
{
    *count = Json_GetInt(map, "vertexCount", 0);
    // The sign is tested first because the cast would turn a negative count into a huge unsigned
    // one. Text without a count gives 0 and passes.
    if (*count < 0 || static_cast<size_t>(*count) > vertices.size()) return Fail(r.error, "Invalid vertex count: ", name);
    return true;
}

// The values go in unscaled, as the scale is handed on with them. worldVerticesLength counts
// floats, two per vertex, not vertices.
bool ReadVertices(const Reader& r, VertexAttachment* attachment, const std::vector<float>& values, int32_t worldVerticesLength)
{
    return VertexAttachment_ReadVertices(attachment, values.data(), values.size(), worldVerticesLength, r.scale, r.error);
}

// Handles meshes with their own geometry and linked meshes. Which one it is depends on a "parent"
// key, not on the type text. A linked mesh gets its path, color and size here and is queued; its
// geometry comes from the parent in LinkMeshes. The other kind is completed and configured before
// this returns.
bool ReadMesh(const Reader& r, const JsonNode* map, MeshAttachment* mesh, const std::string& path, int32_t slotIndex)
{
    mesh->path = path;
    float color[4];
    ReadColor(map, "color", color);
    mesh->r = color[0], mesh->g = color[1], mesh->b = color[2], mesh->a = color[3];
    mesh->width = Json_GetFloat(map, "width", 32) * r.scale;
    mesh->height = Json_GetFloat(map, "height", 32) * r.scale;
    if (const std::string* parent = Json_GetString(map, "parent", nullptr)) {
        mesh->inheritDeform = Json_GetInt(map, "deform", 1) != 0;
        SkeletonJsonLinkedMesh link;
        link.parent = *parent;
        // hasSkin records that a skin was named, as an empty name alone could not show the
        // difference from the default skin.
        if (const std::string* skin = Json_GetString(map, "skin", nullptr)) link.skin = *skin, link.hasSkin = true;
        link.slotIndex = slotIndex;
        // A plain pointer into an attachment that the caller still owns through a unique_ptr.
        // Moving that pointer into the skin does not move the mesh itself, so the link remains
        // usable.
        link.mesh = mesh;
        r.json->linkedMeshes.push_back(std::move(link));
        // Returning here also skips the loader's configure step, which has to wait until
        // LinkMeshes has supplied the geometry.
        return true;
    }
    const JsonNode* triangles = Json_GetItem(map, "triangles");
    if (!triangles) return Fail(r.error, "Mesh has no triangles: ", mesh->name);
    for (const JsonNode& index : triangles->children) {
        // Indices are stored in 16 bits. Without this check the cast would wrap, for example 65536
        // to 0, and the triangle would use another vertex.
        if (index.intValue < 0 || index.intValue > 0xFFFF) return Fail(r.error, "Triangle index out of range: ", mesh->name);
        mesh->triangles.push_back(static_cast<uint16_t>(index.intValue));
    }
    const JsonNode* uvs = Json_GetItem(map, "uvs");
    if (!uvs) return Fail(r.error, "Mesh has no uvs: ", mesh->name);
    // Must be read before the vertices: there is one u, v pair per x, y pair, so the number of UV
    // floats is also the world length. Four vertices have 8 UV floats, and 8 is passed on.
    mesh->regionUVs = Floats(uvs);
    if (!ReadVertices(r, mesh, Floats(Json_GetItem(map, "vertices")), static_cast<int32_t>(mesh->regionUVs.size()))) return false;
    MeshAttachment_UpdateUVs(mesh);
    mesh->hullLength = Json_GetInt(map, "hull", 0);
    if (const JsonNode* edges = Json_GetItem(map, "edges"))
        for (const JsonNode& edge : edges->children) mesh->edges.push_back(edge.intValue);
    AttachmentLoader_Configure(r.json->loader, mesh);
    return true;
}

// Turns one entry of a skin's slot into an attachment. The entry is held by a unique_ptr until the
// last step hands it to the skin, so each failing return on the way destroys it.
bool ReadAttachment(const Reader& r, Skin* skin, int32_t slotIndex, const JsonNode* map)
{
    const std::string& key = map->name;
    const std::string* nameValue = Json_GetString(map, "name", nullptr);
    // Defaults cascade from key to name to path. An entry with key "head", name "head-big" and no
    // path uses "head-big" as path too, but is still stored in the skin under "head".
    const std::string name = nameValue ? *nameValue : key;
    const std::string* pathValue = Json_GetString(map, "path", nullptr);
    const std::string path = pathValue ? *pathValue : name;
    const std::string* typeValue = Json_GetString(map, "type", nullptr);
    const std::string type = typeValue ? *typeValue : "region";
    AttachmentKind kind;
    if (type == "region") kind = ATTACHMENT_REGION;
    else if (type == "boundingbox") kind = ATTACHMENT_BOUNDING_BOX;
    else if (type == "mesh") kind = ATTACHMENT_MESH;
    else if (type == "linkedmesh") kind = ATTACHMENT_LINKED_MESH;
    else if (type == "path") kind = ATTACHMENT_PATH;
    else return Fail(r.error, "Unknown attachment type: ", type);

    std::unique_ptr<Attachment> attachment = AttachmentLoader_NewAttachment(r.json->loader, skin, kind, name, path);
    if (!attachment) {
        // The loader may return null for two reasons. With its error set, the read fails with the
        // loader's message; without it, the entry is left out and reading goes on.
        if (r.json->loader->hasError) return Fail(r.error, r.json->loader->errorMessage.c_str(), r.json->loader->errorName);
        return true;
    }
    // Goes by the kind of the object the loader made, not by the one asked for, because the casts
    // below depend on the real type.
    switch (attachment->kind) {
    case ATTACHMENT_REGION: {
        auto* region = static_cast<RegionAttachment*>(attachment.get());
        region->path = path;
        region->x = Json_GetFloat(map, "x", 0) * r.scale;
        region->y = Json_GetFloat(map, "y", 0) * r.scale;
        region->scaleX = Json_GetFloat(map, "scaleX", 1);
        region->scaleY = Json_GetFloat(map, "scaleY", 1);
        region->rotation = Json_GetFloat(map, "rotation", 0);
        region->width = Json_GetFloat(map, "width", 32) * r.scale;
        region->height = Json_GetFloat(map, "height", 32) * r.scale;
        float color[4];
        ReadColor(map, "color", color);
        region->r = color[0], region->g = color[1], region->b = color[2], region->a = color[3];
        // Comes after all placement and size fields are set and before the loader's configure
        // step, so that both see the final values.
        RegionAttachment_UpdateOffset(region);
        AttachmentLoader_Configure(r.json->loader, region);
        break;
    }
    case ATTACHMENT_BOUNDING_BOX: {
        auto* box = static_cast<BoundingBoxAttachment*>(attachment.get());
        const std::vector<float> vertices = Floats(Json_GetItem(map, "vertices"));
        int32_t count;
        // The || stops at the first failure, so ReadVertices never runs with a count that was
        // refused. Each vertex is an x, y pair, hence count * 2.
        if (!VertexCount(r, map, name, vertices, &count) || !ReadVertices(r, box, vertices, count * 2)) return false;
        AttachmentLoader_Configure(r.json->loader, box);
        break;
    }
    case ATTACHMENT_MESH:
        if (!ReadMesh(r, map, static_cast<MeshAttachment*>(attachment.get()), path, slotIndex)) return false;
        break;
    case ATTACHMENT_PATH: {
        auto* pathAttachment = static_cast<PathAttachment*>(attachment.get());
        pathAttachment->closed = Json_GetInt(map, "closed", 0) != 0;
        pathAttachment->constantSpeed = Json_GetInt(map, "constantSpeed", 1) != 0;
        const std::vector<float> vertices = Floats(Json_GetItem(map, "vertices"));
        int32_t count;
        if (!VertexCount(r, map, name, vertices, &count) || !ReadVertices(r, pathAttachment, vertices, count * 2)) return false;
        const JsonNode* lengths = Json_GetItem(map, "lengths");
        if (!lengths) return Fail(r.error, "Path has no lengths: ", name);
        pathAttachment->lengths = Floats(lengths);
        // Path lengths are distances, so they must follow the scale that the vertices were read
        // with.
        for (float& length : pathAttachment->lengths) length *= r.scale;
        break;
    }
    default: break;
    }
    // Stored under the entry's key, not its name. Linked meshes and deform timelines find it again
    // by that same key.
    Skin_AddAttachment(skin, slotIndex, key, std::move(attachment));
    return true;
}

// The nesting is skin, then slot, then attachment, each identified by the name of its node. Needs
// the slots to be read, as attachments are filed under a slot index.
bool ReadSkins(const Reader& r, const JsonNode* root)
{
    const JsonNode* skins = Json_GetItem(root, "skins");
    if (!skins) return true;
    for (const JsonNode& skinMap : skins->children) {
        Skin* skin = SkeletonData_AddSkin(r.data, skinMap.name);
        for (const JsonNode& slotMap : skinMap.children) {
            const int32_t slotIndex = SkeletonData_FindSlotIndex(r.data, slotMap.name);
            for (const JsonNode& attachmentMap : slotMap.children)
                if (!ReadAttachment(r, skin, slotIndex, &attachmentMap)) return false;
        }
    }
    return true;
}

// Runs once all skins are read, because a linked mesh may name a parent in a skin that comes later
// in the document.
bool LinkMeshes(const Reader& r)
{
    for (const SkeletonJsonLinkedMesh& link : r.json->linkedMeshes) {
        // Without a named skin the default skin is used, which may be null if the document defines
        // none; the test below turns that into an error.
        const Skin* skin = link.hasSkin ? SkeletonData_FindSkin(r.data, link.skin) : r.data->defaultSkin;
        if (!skin) return Fail(r.error, "Skin not found: ", link.skin);
        const Attachment* parent = Skin_FindAttachment(skin, link.slotIndex, link.parent);
        // The kind must be checked before the cast to MeshAttachment below. A mesh that names
        // itself as its parent is refused as well.
        if (!parent || parent->kind != ATTACHMENT_MESH || parent == link.mesh) return Fail(r.error, "Parent mesh not found: ", link.parent);
        // The parent's data goes in first, then the UVs are computed from it, and only then does
        // the loader configure the finished mesh.
        MeshAttachment_SetParentMesh(link.mesh, static_cast<const MeshAttachment*>(parent));
        MeshAttachment_UpdateUVs(link.mesh);
        AttachmentLoader_Configure(r.json->loader, link.mesh);
    }
    r.json->linkedMeshes.clear();
    return true;
}

// The values read here are defaults: an event key in an animation that leaves out a value takes it
// from this data.
void ReadEvents(const Reader& r, const JsonNode* root)
{
    const JsonNode* events = Json_GetItem(root, "events");
    if (!events) return;
    for (const JsonNode& map : events->children) {
        EventData* event = SkeletonData_AddEvent(r.data, map.name);
        event->intValue = Json_GetInt(&map, "int", 0);
        event->floatValue = Json_GetFloat(&map, "float", 0);
        if (const std::string* text = Json_GetString(&map, "string", nullptr)) event->stringValue = *text, event->hasString = true;
    }
}

// The order is forced by lookups by name: slots need bones, constraints need bones and slots,
// skins need slots, and animations need all of these plus events. The || chain stops at the first
// failure, so the error names the first fault found.
bool ReadDocument(const Reader& r, const JsonNode* root)
{
    if (const JsonNode* skeleton = Json_GetItem(root, "skeleton")) {
        r.data->hash = Text(skeleton, "hash");
        r.data->version = Text(skeleton, "spine");
        r.data->width = Json_GetFloat(skeleton, "width", 0);
        r.data->height = Json_GetFloat(skeleton, "height", 0);
    }
    if (!ReadBoneList(r, root) || !ReadSlots(r, root) || !ReadConstraints(r, root) || !ReadSkins(r, root) || !LinkMeshes(r)) return false;
    ReadEvents(r, root);
    if (const JsonNode* animations = Json_GetItem(root, "animations")) {
        // One total for the whole document. It is declared outside the loop so that many
        // animations can't each use up the full deform budget.
        size_t deformFloats = 0;
        for (const JsonNode& map : animations->children)
            if (!ReadAnimation(&map, r.data, r.scale, &deformFloats, r.error)) return false;
    }
    return SkeletonData_Check(r.data, r.error);
}

// The longest error text kept, in bytes. Messages can contain names or text from the document,
// which may be of any length.
constexpr size_t kErrorLength = 255;

} // namespace

// The loader is created here, so the reader is marked as its owner and destroys it in
// SkeletonJson_Destroy.
SkeletonJson* SkeletonJson_Create(const Atlas* atlas)
{
    SkeletonJson* json = SkeletonJson_CreateWithLoader(AtlasAttachmentLoader_Create(atlas));
    json->ownsLoader = true;
    return json;
}

// The loader remains the caller's: ownsLoader keeps its default of false, so the caller must keep
// the loader alive while the reader is in use and release it afterwards.
SkeletonJson* SkeletonJson_CreateWithLoader(AttachmentLoader* loader)
{
    auto* json = new SkeletonJson();
    json->loader = loader;
    return json;
}

void SkeletonJson_Destroy(SkeletonJson* json)
{
    // Null is accepted and ignored.
    if (!json) return;
    if (json->ownsLoader) AttachmentLoader_Destroy(json->loader);
    delete json;
}

SkeletonData* SkeletonJson_ReadData(SkeletonJson* json, const char* text, size_t length)
{
    // A reader can be used again, so the error and the links of an earlier call are dropped first.
    json->error.clear();
    json->linkedMeshes.clear();
    size_t errorOffset = 0;
    std::unique_ptr<JsonNode> root = Json_Create(text, length, &errorOffset);
    if (!root) {
        // The message carries the text from the place where parsing stopped, then is cut to the
        // limit.
        json->error = "Invalid skeleton JSON: " + std::string(text + errorOffset, length - errorOffset);
        if (json->error.size() > kErrorLength) json->error.resize(kErrorLength);
        return nullptr;
    }
    auto data = std::make_unique<SkeletonData>();
    // Collected in a local string and copied over, shortened, only on failure.
    std::string error;
    if (!ReadDocument(Reader{json, data.get(), json->scale, &error}, root.get())) {
        // The links point at meshes owned by data, which is destroyed on return. Clearing them
        // keeps the reader from holding dangling pointers.
        json->linkedMeshes.clear();
        json->error = error.substr(0, kErrorLength);
        return nullptr;
    }
    // From here on the caller owns the data.
    return data.release();
}

SkeletonData* SkeletonJson_ReadFile(SkeletonJson* json, const std::string& path)
{
    std::string text;
    // An empty file counts as unreadable, so it gets this message with the path instead of a parse
    // error.
    if (!Skeleton_ReadFile(path, &text) || text.empty()) {
        json->error = ("Unable to read skeleton file: " + path).substr(0, kErrorLength);
        return nullptr;
    }
    return SkeletonJson_ReadData(json, text.data(), text.size());
}
