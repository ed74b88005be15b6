// The physics particle built-ins: single particles, staged groups, regions,
// flags, data read into buffers, drawing and the particle settings of the
// current room's world.
#include <cstdio>
#include <vector>

#include "Base/ErrorReport.h"
#include "Buffer/Buffer_Main.h"
#include "Buffer/Buffer_Manager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "DataStructure/DS_Handles.h"
#include "DataStructure/DS_List.h"
#include "Function/Function_Physics.h"
#include "Code/Code_ValueConvert.h"
#include "Physics/PhysicsWorld.h"
#include "Sprite/Sprite_Class.h"
#include "Sprite/Sprite_Main.h"

namespace {
// Carries script calls about particles to the current room's physics world. Most routines check
// the argument count, fetch the world, convert the arguments and make one world call; those that
// return a number put -1 in the result first, so an early exit leaves that value. Nothing is
// remembered here between calls: a group under construction lives in the world, so the calls that
// begin it, shape it and end it must all run while the same world is current. Bulk data goes out
// through a script buffer, not through the result.
constexpr float kPi = 3.1415927f;

// The world, or null after "<name>() The current room does not have ...".
PhysicsWorld* World(const char* name)
{
    // Asked for on each call and not cached, since the current world can differ from one call to
    // the next. The message names the built-in so the script's author can find the call.
    PhysicsWorld* world = Physics_CurrentWorld();
    if (!world) {
        char text[256];
        std::snprintf(text, sizeof text, "%s() The current room does not have a physics world representation", name);
        ReportRuntimeError(text, false);
    }
    return world;
}

void Real(ScriptValue* result, double value) { ScriptValue_SetReal(result, value); }

// Expands to several statements and declares "world" in the caller's scope, so use it once, at the
// top level of a void function that has argc, never as the body of an unbraced if. It ends in a
// bare return that the caller's semicolon completes. The count is tested before the world is
// looked up.
#define NEED(count, name)                  \
    if (!Arg_Need(argc, count, name)) return; \
    PhysicsWorld* world = World(name);     \
    if (!world) return

QS_BUILTIN(F_Create)
{
    // Set before NEED because NEED may return. Placed after it, the -1 would be missed on a bad
    // count or a missing world.
    Real(result, -1);
    NEED(8, "physics_particle_create");
    Real(result, world->CreateParticle(Arg_UInt32(args, 0), Arg_Float(args, 1), Arg_Float(args, 2),
                                       Arg_Float(args, 3), Arg_Float(args, 4), Arg_Int32(args, 5),
                                       Arg_Float(args, 6), Arg_Int32(args, 7)));
}

QS_BUILTIN(F_Delete)
{
    NEED(1, "physics_particle_delete");
    world->DeleteParticle(Arg_Int32(args, 0));
}

QS_BUILTIN(F_DeleteCircle)
{
    NEED(3, "physics_particle_delete_region_circle");
    world->DeleteParticlesInCircle(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2));
}

QS_BUILTIN(F_DeleteBox)
{
    NEED(4, "physics_particle_delete_region_box");
    world->DeleteParticlesInBox(Arg_Float(args, 0), Arg_Float(args, 1), Arg_Float(args, 2), Arg_Float(args, 3));
}

QS_BUILTIN(F_DeletePoly)
{
    NEED(1, "physics_particle_delete_region_poly");
    // Argument 0 is the handle of a list holding the corners as alternating x and y entries, not
    // an array of points.
    CDS_List* list = DsListTable.Get(Arg_Int32(args, 0));
    if (!list) {
        Ds_ReportBadHandle();
        return;
    }
    const int32_t n = list->Size();
    // An empty list ends quietly, with no message and nothing deleted.
    if (n == 0) return;
    // One point for each pair. Entries 10, 20, 30, 20, 30, 40 give n = 6 and the points (10,20),
    // (30,20) and (30,40).
    std::vector<PhysicsPoint> points(static_cast<size_t>(n / 2));
    // Testing i + 1 keeps the read of y inside the list and the write inside the vector. With 5
    // entries the loop runs for i = 0 and 2, fills both points and ignores the fifth entry.
    for (int32_t i = 0; i + 1 < n; i += 2) {
        points[i / 2].x = static_cast<float>(ScriptValue_ToReal(list->GetItem(i)));
        points[i / 2].y = static_cast<float>(ScriptValue_ToReal(list->GetItem(i + 1)));
    }
    // The vector is local and freed on return, so its pointer is good only for the length of this
    // call.
    world->DeleteParticlesInPolygon(points.data(), n / 2);
}

QS_BUILTIN(F_SetFlags)
{
    NEED(2, "physics_particle_set_flags");
    // The flags are read as an unsigned 32-bit value, unlike the signed index before them.
    world->SetParticleFlags(Arg_Int32(args, 0), Arg_UInt32(args, 1));
}

QS_BUILTIN(F_SetCategoryFlags)
{
    NEED(2, "physics_particle_set_category_flags");
    world->SetCategoryFlags(Arg_Int32(args, 0), Arg_UInt32(args, 1));
}

// The frame's image, false when the sprite or frame has none.
bool Image(ScriptValue* args, int n, PhysicsParticleImage* image)
{
    // Reads two neighbouring arguments, the sprite at n and the frame at n + 1. Both draw routines
    // pass 2, so they take arguments 2 and 3.
    const CSprite* sprite = Sprite_Get(Arg_Int32(args, n));
    if (!sprite) return false;
    image->entry = sprite->GetPageEntry(Arg_Int32(args, n + 1));
    image->xOrigin = static_cast<float>(sprite->xorigin);
    image->yOrigin = static_cast<float>(sprite->yorigin);
    // The origins are already filled in when this is false, so callers must go by the return value
    // and not by the image's contents.
    return image->entry != nullptr;
}

QS_BUILTIN(F_Draw)
{
    NEED(4, "physics_particles_draw");
    // Braces clear the struct, so a field that Image does not set holds its default and not
    // leftover stack data.
    PhysicsParticleImage image{};
    // A missing sprite or frame skips the drawing without a message from this routine.
    if (Image(args, 2, &image)) world->DrawParticles(Arg_UInt32(args, 0), Arg_Int32(args, 1), image);
}

QS_BUILTIN(F_DrawExt)
{
    NEED(9, "physics_particle_draw_ext");
    PhysicsParticleImage image{};
    // Argument 6 comes from the script in degrees and is passed on in radians: 90 * kPi / 180 is
    // about 1.5708. The other arguments go through unscaled.
    if (Image(args, 2, &image))
        world->DrawParticlesExt(Arg_UInt32(args, 0), Arg_Int32(args, 1), image, Arg_Float(args, 4),
                                Arg_Float(args, 5), Arg_Float(args, 6) * kPi / 180.0f, Arg_Int32(args, 7),
                                Arg_Float(args, 8));
}

QS_BUILTIN(F_Count)
{
    // Tells a room without a world, -1, from a world that has no particles, 0.
    Real(result, -1);
    PhysicsWorld* world = World("physics_particle_count");
    if (world) Real(result, world->ParticleCount());
}

// The buffer of argument n, null after "Illegal Buffer Index".
IBuffer* Buffer(ScriptValue* args, int n)
{
    IBuffer* buffer = Buffer_Get(Arg_Int32(args, n));
    // Callers test for null and skip the write. They use the pointer only within the call and do
    // not free it.
    if (!buffer) ReportRuntimeError("Illegal Buffer Index", false);
    return buffer;
}

QS_BUILTIN(F_GetData)
{
    Real(result, -1);
    NEED(2, "physics_particle_data");
    // The range runs from the first index up to but not including the last, so 0 and the particle
    // count cover all of them. The result stays -1 here even when data is written; the script
    // reads the buffer.
    if (IBuffer* buffer = Buffer(args, 0)) world->WriteParticleData(buffer, Arg_UInt32(args, 1), 0, world->ParticleCount());
}

QS_BUILTIN(F_GetDataParticle)
{
    Real(result, -1);
    NEED(3, "physics_particle_get_data_particle");
    // Read once because both ends of the range need it: index 7 gives 7 to 8, which is that one
    // particle.
    const int32_t index = Arg_Int32(args, 0);
    if (IBuffer* buffer = Buffer(args, 1)) world->WriteParticleData(buffer, Arg_UInt32(args, 2), index, index + 1);
}

QS_BUILTIN(F_GroupBegin)
{
    NEED(12, "physics_particle_group_begin");
    // Opens the group in the world and returns nothing to the script. The shape comes from the
    // circle, box or polygon calls, and the script gets its number from the end call.
    world->BeginParticleGroup(Arg_UInt32(args, 0), Arg_UInt32(args, 1), Arg_Float(args, 2), Arg_Float(args, 3),
                              Arg_Float(args, 4), Arg_Float(args, 5), Arg_Float(args, 6), Arg_Float(args, 7),
                              Arg_Int32(args, 8), Arg_Float(args, 9), Arg_Float(args, 10), Arg_Int32(args, 11));
}

QS_BUILTIN(F_GroupCircle)
{
    NEED(1, "physics_particle_group_circle");
    world->SetGroupCircle(Arg_Float(args, 0));
}

QS_BUILTIN(F_GroupBox)
{
    NEED(2, "physics_particle_group_box");
    world->SetGroupBox(Arg_Float(args, 0), Arg_Float(args, 1));
}

QS_BUILTIN(F_GroupPolygon)
{
    // Takes no arguments from the script, so it calls World directly where the other shape
    // routines use NEED. The corners follow one at a time through F_GroupAddPoint.
    PhysicsWorld* world = World("physics_particle_group_polygon");
    if (world) world->SetGroupPolygon();
}

QS_BUILTIN(F_GroupAddPoint)
{
    NEED(2, "physics_particle_group_add_point");
    // Adds one corner per call, so the order of the script's calls is the order in which the world
    // receives the points.
    world->AddGroupPoint(Arg_Float(args, 0), Arg_Float(args, 1));
}

QS_BUILTIN(F_GroupEnd)
{
    Real(result, -1);
    PhysicsWorld* world = World("physics_particle_group_end");
    // The only group-building step that writes a result: whatever the world returns for the
    // finished group, or -1 when there is no world.
    if (world) Real(result, world->EndParticleGroup());
}

QS_BUILTIN(F_GroupJoin)
{
    NEED(2, "physics_particle_group_join");
    world->JoinParticleGroups(Arg_Int32(args, 0), Arg_Int32(args, 1));
}

QS_BUILTIN(F_GroupDelete)
{
    NEED(1, "physics_particle_group_delete");
    world->DeleteParticleGroup(Arg_Int32(args, 0));
}

QS_BUILTIN(F_GroupCount)
{
    Real(result, -1);
    NEED(1, "physics_particle_group_count");
    // Uses the same world query as the getters built on GroupValue, with the selector for the
    // count.
    Real(result, world->GetGroupValue(Arg_Int32(args, 0), PHYSICS_GROUP_COUNT));
}

QS_BUILTIN(F_GroupGetData)
{
    Real(result, -1);
    NEED(3, "physics_particle_group_get_data");
    // Filled by GetGroupRange with the group's slice of the world's particles, as a first index
    // and one past the last: 10 and 14 mean particles 10 to 13.
    int32_t first = 0, end = 0;
    // An unknown or empty group returns before the buffer is looked up, so a bad buffer index goes
    // unreported in that case.
    if (!world->GetGroupRange(Arg_Int32(args, 0), &first, &end) || first == end) return;
    if (IBuffer* buffer = Buffer(args, 1)) world->WriteParticleData(buffer, Arg_UInt32(args, 2), first, end);
}

// Shared body of the group getters. The selector is a template argument, so each getter is a
// separate instantiation, while the name is passed at run time for the messages.
template <PhysicsGroupValue kValue>
void GroupValue(ScriptValue* result, int argc, ScriptValue* args, const char* name)
{
    Real(result, -1);
    NEED(1, name);
    Real(result, world->GetGroupValue(Arg_Int32(args, 0), kValue));
}

// Wraps the template in a routine with the built-in signature, which has no room for the name, so
// that it can be put in the table below.
#define GROUP_GETTER(routine, value, name) \
    QS_BUILTIN(routine) { GroupValue<value>(result, argc, args, name); }
GROUP_GETTER(F_GroupMass, PHYSICS_GROUP_MASS, "physics_particle_group_get_mass")
GROUP_GETTER(F_GroupInertia, PHYSICS_GROUP_INERTIA, "physics_particle_group_get_inertia")
GROUP_GETTER(F_GroupCentreX, PHYSICS_GROUP_CENTRE_X, "physics_particle_group_get_centre_x")
GROUP_GETTER(F_GroupCentreY, PHYSICS_GROUP_CENTRE_Y, "physics_particle_group_get_centre_y")
GROUP_GETTER(F_GroupVelX, PHYSICS_GROUP_VELOCITY_X, "physics_particle_group_get_vel_x")
GROUP_GETTER(F_GroupVelY, PHYSICS_GROUP_VELOCITY_Y, "physics_particle_group_get_vel_y")
GROUP_GETTER(F_GroupAngVel, PHYSICS_GROUP_ANGULAR_VELOCITY, "physics_particle_group_get_ang_vel")
GROUP_GETTER(F_GroupX, PHYSICS_GROUP_X, "physics_particle_group_get_x")
GROUP_GETTER(F_GroupY, PHYSICS_GROUP_Y, "physics_particle_group_get_y")
GROUP_GETTER(F_GroupAngle, PHYSICS_GROUP_ANGLE, "physics_particle_group_get_angle")

QS_BUILTIN(F_SetGroupFlags)
{
    NEED(2, "physics_particle_set_group_flags");
    world->SetGroupFlags(Arg_Int32(args, 0), Arg_UInt32(args, 1));
}

QS_BUILTIN(F_GetGroupFlags)
{
    Real(result, -1);
    NEED(1, "physics_particle_get_group_flags");
    // The number goes back as a double, which holds any 32-bit value exactly, so no flag bits are
    // lost on the way.
    Real(result, world->GetGroupFlags(Arg_Int32(args, 0)));
}

// The expression is evaluated only after the null test and must refer to the local by the name
// "world". There are no arguments to count, so NEED is not used.
#define SETTING_GETTER(routine, name, expression)  \
    QS_BUILTIN(routine)                      \
    {                                              \
        Real(result, -1);                          \
        PhysicsWorld* world = World(name);         \
        if (world) Real(result, expression);       \
    }
// Whole numbers and floats alike are widened to a double for the script, so one macro serves them
// all.
SETTING_GETTER(F_GetMaxCount, "physics_particle_max_count", world->GetParticleMaxCount())
SETTING_GETTER(F_GetRadius, "physics_particle_radius", world->GetParticleRadius())
SETTING_GETTER(F_GetDensity, "physics_particle_density", world->GetParticleDensity())
SETTING_GETTER(F_GetDamping, "physics_particle_damping", world->GetParticleDamping())
SETTING_GETTER(F_GetGravityScale, "physics_particle_gravity_scale", world->GetParticleGravityScale())

#define SETTING_SETTER(routine, name, setter, getter)         \
    QS_BUILTIN(routine)                                  \
    {                                                          \
        NEED(1, name);                                         \
        world->setter(getter(args, 0));                        \
    }
SETTING_SETTER(F_SetMaxCount, "physics_particle_set_max_count", SetParticleMaxCount, Arg_Int32)
SETTING_SETTER(F_SetRadius, "physics_particle_set_radius", SetParticleRadius, Arg_Float)
SETTING_SETTER(F_SetDensity, "physics_particle_set_density", SetParticleDensity, Arg_Float)
SETTING_SETTER(F_SetDamping, "physics_particle_set_damping", SetParticleDamping, Arg_Float)
SETTING_SETTER(F_SetGravityScale, "physics_particle_set_gravity_scale", SetParticleGravityScale, Arg_Float)
}  // namespace

void InitPhysicsParticleFunctions()
{
    // Built-ins are private to this file and reach scripts through these rows. The names are
    // separate literals from the ones the routines hand to World for its message, so renaming a
    // built-in means editing both places.
    static const BuiltinRow kFunctions[] = {
        {"physics_particle_create", F_Create, 8, 1},
        {"physics_particle_delete", F_Delete, 1, 1},
        {"physics_particle_delete_region_circle", F_DeleteCircle, 3, 0},
        {"physics_particle_delete_region_box", F_DeleteBox, 4, 0},
        {"physics_particle_delete_region_poly", F_DeletePoly, 1, 0},
        {"physics_particle_set_flags", F_SetFlags, 2, 0},
        {"physics_particle_set_category_flags", F_SetCategoryFlags, 2, 0},
        {"physics_particle_draw", F_Draw, 4, 1},
        {"physics_particle_draw_ext", F_DrawExt, 9, 1},
        {"physics_particle_count", F_Count, 0, 1},
        {"physics_particle_get_data", F_GetData, 2, 1},
        {"physics_particle_get_data_particle", F_GetDataParticle, 3, 1},
        {"physics_particle_group_begin", F_GroupBegin, 12, 1},
        {"physics_particle_group_circle", F_GroupCircle, 2, 1},
        {"physics_particle_group_box", F_GroupBox, 3, 1},
        {"physics_particle_group_polygon", F_GroupPolygon, 1, 1},
        {"physics_particle_group_add_point", F_GroupAddPoint, 3, 1},
        {"physics_particle_group_end", F_GroupEnd, 0, 1},
        {"physics_particle_group_join", F_GroupJoin, 2, 1},
        {"physics_particle_group_delete", F_GroupDelete, 1, 1},
        {"physics_particle_group_count", F_GroupCount, 1, 1},
        {"physics_particle_group_get_data", F_GroupGetData, 3, 1},
        {"physics_particle_group_get_mass", F_GroupMass, 1, 0},
        {"physics_particle_group_get_inertia", F_GroupInertia, 1, 0},
        {"physics_particle_group_get_centre_x", F_GroupCentreX, 1, 0},
        {"physics_particle_group_get_centre_y", F_GroupCentreY, 1, 0},
        {"physics_particle_group_get_vel_x", F_GroupVelX, 1, 0},
        {"physics_particle_group_get_vel_y", F_GroupVelY, 1, 0},
        {"physics_particle_group_get_ang_vel", F_GroupAngVel, 1, 0},
        {"physics_particle_group_get_x", F_GroupX, 1, 0},
        {"physics_particle_group_get_y", F_GroupY, 1, 0},
        {"physics_particle_group_get_angle", F_GroupAngle, 1, 0},
        {"physics_particle_set_group_flags", F_SetGroupFlags, 2, 0},
        {"physics_particle_get_group_flags", F_GetGroupFlags, 1, 0},
        {"physics_particle_get_max_count", F_GetMaxCount, 0, 0},
        {"physics_particle_get_radius", F_GetRadius, 0, 0},
        {"physics_particle_get_density", F_GetDensity, 0, 0},
        {"physics_particle_get_damping", F_GetDamping, 0, 0},
        {"physics_particle_get_gravity_scale", F_GetGravityScale, 0, 0},
        {"physics_particle_set_max_count", F_SetMaxCount, 1, 0},
        {"physics_particle_set_radius", F_SetRadius, 1, 0},
        {"physics_particle_set_density", F_SetDensity, 1, 0},
        {"physics_particle_set_damping", F_SetDamping, 1, 0},
        {"physics_particle_set_gravity_scale", F_SetGravityScale, 1, 0},
    };
    CodeFunction_RegisterTable(kFunctions);
}
