/*
 * Creates, fills, searches and destroys the setup data of a skeleton. The lists hold their records
 * through unique_ptr, so a pointer handed out by an adder or finder stays good while the lists
 * grow, until the record is removed or the data destroyed. Adders share one append helper and
 * finders two linear scans; nothing here rejects duplicate names or foreign pointers, which is
 * left to the caller and, for references, to SkeletonData_Check.
 */
#include "Animation/SkeletonData.h"

#include "Animation/Animation.h"
#include "Animation/Skin.h"

// Defined here because destroying the unique_ptr lists needs the complete Animation and Skin
// types, which the header only declares.
SkeletonData::SkeletonData() = default;
SkeletonData::~SkeletonData() = default;

SkeletonData* SkeletonData_Create() { return new SkeletonData(); }
void SkeletonData_Destroy(SkeletonData* data) { delete data; }

namespace {

// Scans from the front, so with duplicate names the earliest record wins and later ones can be
// reached only through the list.
template <typename T>
T* FindByName(const std::vector<std::unique_ptr<T>>& list, const std::string& name)
{
    for (const auto& item : list)
        if (item->name == name) return item.get();
    return nullptr;
}

template <typename T>
int32_t FindIndexByName(const std::vector<std::unique_ptr<T>>& list, const std::string& name)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->name == name) return static_cast<int32_t>(i);
    return -1;
}

// Returns the record's own address, not that of the list element, so a reallocation of the vector
// leaves it valid.
template <typename T>
T* Append(std::vector<std::unique_ptr<T>>& list, const std::string& name)
{
    list.push_back(std::make_unique<T>());
    list.back()->name = name;
    return list.back().get();
}

} // namespace

// The data is const but the record is not: changes made through the result reach every skeleton
// sharing the data.
BoneData* SkeletonData_FindBone(const SkeletonData* data, const std::string& name) { return FindByName(data->bones, name); }
SlotData* SkeletonData_FindSlot(const SkeletonData* data, const std::string& name) { return FindByName(data->slots, name); }
Skin* SkeletonData_FindSkin(const SkeletonData* data, const std::string& name) { return FindByName(data->skins, name); }
EventData* SkeletonData_FindEvent(const SkeletonData* data, const std::string& name) { return FindByName(data->events, name); }
Animation* SkeletonData_FindAnimation(const SkeletonData* data, const std::string& name) { return FindByName(data->animations, name); }
IkConstraintData* SkeletonData_FindIkConstraint(const SkeletonData* data, const std::string& name)
{
    return FindByName(data->ikConstraints, name);
}
TransformConstraintData* SkeletonData_FindTransformConstraint(const SkeletonData* data, const std::string& name)
{
    return FindByName(data->transformConstraints, name);
}
PathConstraintData* SkeletonData_FindPathConstraint(const SkeletonData* data, const std::string& name)
{
    return FindByName(data->pathConstraints, name);
}
int32_t SkeletonData_FindBoneIndex(const SkeletonData* data, const std::string& name) { return FindIndexByName(data->bones, name); }
int32_t SkeletonData_FindSlotIndex(const SkeletonData* data, const std::string& name) { return FindIndexByName(data->slots, name); }

// Add the parent first: SkeletonData_Check demands that its index be lower than the child's. A
// null parent makes a root.
BoneData* SkeletonData_AddBone(SkeletonData* data, const std::string& name, BoneData* parent)
{
    BoneData* bone = Append(data->bones, name);
    // Taken after the append, so the first bone gets 0 and the second 1.
    bone->index = static_cast<int32_t>(data->bones.size() - 1);
    bone->parent = parent;
    return bone;
}

SlotData* SkeletonData_AddSlot(SkeletonData* data, const std::string& name, BoneData* bone)
{
    SlotData* slot = Append(data->slots, name);
    slot->index = static_cast<int32_t>(data->slots.size() - 1);
    slot->bone = bone;
    return slot;
}

Skin* SkeletonData_AddSkin(SkeletonData* data, const std::string& name)
{
    Skin* skin = Append(data->skins, name);
    // The first skin of that name keeps the role; a later one is appended but does not replace it.
    if (name == "default" && !data->defaultSkin) data->defaultSkin = skin;
    return skin;
}

EventData* SkeletonData_AddEvent(SkeletonData* data, const std::string& name) { return Append(data->events, name); }
IkConstraintData* SkeletonData_AddIkConstraint(SkeletonData* data, const std::string& name)
{
    return Append(data->ikConstraints, name);
}
TransformConstraintData* SkeletonData_AddTransformConstraint(SkeletonData* data, const std::string& name)
{
    return Append(data->transformConstraints, name);
}
PathConstraintData* SkeletonData_AddPathConstraint(SkeletonData* data, const std::string& name)
{
    return Append(data->pathConstraints, name);
}

// The flag separates null from an empty name: both leave attachmentName empty, but only null
// clears hasAttachmentName.
void SlotData_SetAttachmentName(SlotData* slot, const char* name)
{
    slot->hasAttachmentName = name != nullptr;
    slot->attachmentName = name ? name : "";
}

// Sets only the data and the time. The int, float and string values keep the defaults of Event and
// are not taken from data, so the caller fills them in; data must outlive the event.
Event Event_Create(float time, const EventData* data)
{
    Event event;
    event.data = data;
    event.time = time;
    return event;
}
