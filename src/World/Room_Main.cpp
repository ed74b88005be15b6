/*
 * Keeps the table of room definitions and, apart from it, the play order: a list of room indices.
 * Room_Load checks every record in the chunk before it builds the first room, so a bad record
 * further on is refused while the table is still untouched. Room_Prepare then raises the instance
 * id counter, which needs both the loaded rooms and the id from the header. Lookups, additions,
 * copies and replacements all work on the same table, and the functions for first, last, next and
 * previous room read only the play order.
 */
#include "World/Room_Main.h"

#include <algorithm>
#include <new>

#include "Base/Array.h"
#include "World/Room_Class.h"
#include "World/Room_Layers.h"
#include "GameData/AssetTable.h"
#include "GameData/GameData.h"
#include "GameData/GameHeader.h"

CGameRoom* Run_Room = nullptr;

namespace {
AssetTable<CGameRoom> s_rooms("__newroom");
// Room indices by play position, not by room index: with 4, 0, 2 the second room played is room 0.
cARRAY_STRUCTURE<int32_t> s_order;

// Room-record words the reader follows: name, caption, the four lists.
constexpr uint32_t kBackgroundsAt = 40;
constexpr uint32_t kViewsAt = 44;
constexpr uint32_t kInstancesAt = 48;
constexpr uint32_t kTilesAt = 52;

// Checks a list made of a count word followed by that many offsets, each leading to a record of
// recordSize bytes. The list's place and its offsets count from GameData, not from the payload. A
// listAt of 0 means the room has no such list, which is valid.
bool CheckList(const uint8_t* payload, uint32_t length, uint32_t room, uint32_t listAt, uint32_t recordSize,
               const char* what, uint32_t limit)
{
    if (listAt == 0) return true;
    if (!GameData_CheckRecord("ROOM", payload, length, listAt, 4, what, room)) return false;
    const uint32_t count = GameData_U32(GameData + listAt);
    // The count is bounded before it is multiplied: with at most length / 4 entries, 4 * count
    // cannot overflow 32 bits. The exact fit is tested next, where 3 entries need 4 + 12 = 16
    // bytes.
    if (count > limit || count > length / 4)
        return GameData_Fail("ROOM", "room %u: %s count %u is out of range", room, what, count);
    if (!GameData_CheckRecord("ROOM", payload, length, listAt, 4 + 4 * count, what, room)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = GameData_U32(GameData + listAt + 4 + 4 * i);
        if (!GameData_CheckRecord("ROOM", payload, length, at, recordSize, what, room)) return false;
    }
    return true;
}

bool CheckRoom(const uint8_t* payload, uint32_t length, uint32_t index, uint32_t offset)
{
    // Records before format 6 end before the physics fields.
    const uint32_t size = FormatVersion >= 6 ? ROOM_RECORD_SIZE - 4 : 56;
    if (!GameData_CheckRecord("ROOM", payload, length, offset, size, "room", index)) return false;
    const uint8_t* record = GameData + offset;
    const char* text = nullptr;
    // Only the success of the two lookups matters here; text is overwritten and not used.
    if (!GameData_String("ROOM", GameData_U32(record), &text) || !GameData_String("ROOM", GameData_U32(record + 4), &text))
        return false;
    // The upper 16 bits, taken as signed, decide whether the room has layers: 0x00020000 gives 2
    // and does, 0xFFFF0000 gives -1 and does not. The full record size is checked first, because
    // the layer offset is its last word and lies beyond the shorter size accepted above.
    if (static_cast<int16_t>(GameData_U32(record + 36) >> 16) >= 2 &&
        (!GameData_CheckRecord("ROOM", payload, length, offset, ROOM_RECORD_SIZE, "room", index) ||
         !Layer_CheckRoomLayers(payload, length, index, GameData_U32(record + ROOM_RECORD_SIZE - 4))))
        return false;
    // Backgrounds and views are held to the room's fixed limits. Instances and tiles have no such
    // limit, so passing length leaves the length / 4 bound in CheckList to decide.
    return CheckList(payload, length, index, GameData_U32(record + kBackgroundsAt), 40, "background",
                     ROOM_BACKGROUNDS) &&
           CheckList(payload, length, index, GameData_U32(record + kViewsAt), 56, "view", ROOM_VIEWS) &&
           CheckList(payload, length, index, GameData_U32(record + kInstancesAt), 36, "instance", length) &&
           CheckList(payload, length, index, GameData_U32(record + kTilesAt), 48, "tile", length);
}

void FreeTables()
{
    s_rooms.FreeAll();
    s_order.Resize(0);
}
}  // namespace

void Room_Init()
{
    // A previous game's table is freed rather than dropped, so nothing leaks.
    FreeTables();
}

bool Room_Load(const uint8_t* payload, uint32_t length, const uint8_t* data)
{
    uint32_t count = 0;
    if (!GameData_CheckList("ROOM", payload, length, &count)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_U32(payload + 4 + 4 * i);
        // An offset of 0 marks a room index without a room and is not an error.
        if (offset != 0 && !CheckRoom(payload, length, i, offset)) return false;
    }
    return s_rooms.LoadChunk("ROOM", "room slots", payload, length,
                             [data](uint32_t, uint32_t offset, CGameRoom** record, const char** name) {
                                 *record = new CGameRoom();
                                 // The new room is stored through record before Load runs, so the
                                 // caller has the pointer even when loading fails.
                                 if (!(*record)->Load(GameData + offset, data)) return false;
                                 *name = (*record)->name;
                                 return true;
                             });
}

void Room_LoadOrder(const uint8_t* indices, uint32_t count)
{
    if (!s_order.Resize(static_cast<int32_t>(count))) return;
    for (uint32_t i = 0; i < count; ++i) s_order.items[i] = static_cast<int32_t>(GameData_U32(indices + 4 * i));
}

void Room_SetLastInstanceId(uint32_t id)
{
    Room_LastInstanceId = static_cast<int32_t>(id);
}

void Room_SetLastTileId(uint32_t id)
{
    Room_LastTileId = static_cast<int32_t>(id);
}

// The instances a room's definition places keep their ids, and a header may
// carry a last id below them: new ids start above every one.
bool Room_Prepare()
{
    // Has to run after Room_Load and Room_SetLastInstanceId, since setting the id later would
    // overwrite the raised value. With a header id of 100 and a highest placed id of 140, the
    // counter becomes 140.
    Room_LastInstanceId = std::max(Room_LastInstanceId, Room_HighestDefinedInstanceId());
    return true;
}

int32_t Room_HighestDefinedInstanceId()
{
    int32_t highest = 0;
    for (int32_t r = 0; r < s_rooms.Count(); ++r) {
        const CGameRoom* room = s_rooms.Get(r);
        // Slots without a room stay in the table as null and still count towards Count().
        if (!room) continue;
        for (int32_t i = 0; i < room->instanceDefs.Count(); ++i)
            highest = std::max(highest, room->instanceDefs.At(i).id);
    }
    return highest;
}

CGameRoom* Room_Get(int32_t index)
{
    return s_rooms.Get(index);
}

int32_t Room_Count()
{
    return s_rooms.Count();
}

bool Room_Exists(int32_t index)
{
    return Room_Get(index) != nullptr;
}

int Room_Find(const char* text)
{
    return s_rooms.FindFirst(text);
}

const char* Room_Name(int32_t index)
{
    return Room_Exists(index) ? s_rooms.Name(index) : "<undefined>";
}

int32_t Room_OrderAt(int32_t position)
{
    return position >= 0 && position < s_order.length ? s_order.items[position] : -1;
}

int32_t Room_First()
{
    return Room_OrderAt(0);
}

int32_t Room_Last()
{
    // With an empty order this asks for position -1, which the range check in Room_OrderAt answers
    // with -1.
    return Room_OrderAt(s_order.length - 1);
}

// Searches from the back, so a room listed twice is taken at its later place: in 3, 5, 3, 8 the
// room after 3 is 8. The search starts at n - 2 because the last entry has no follower to return.
int32_t Room_Next(int32_t room)
{
    const int32_t n = s_order.length;
    if (n < 2) return -1;
    for (int32_t i = n - 2; i >= 0; --i) {
        if (s_order.items[i] == room) return s_order.items[i + 1];
    }
    return s_order.items[1];
}

// Searches from the front, starting at position 1 because the first entry has nothing before it.
// In 3, 5, 3, 8 the room before 3 is therefore 5.
int32_t Room_Previous(int32_t room)
{
    const int32_t n = s_order.length;
    if (n < 2) return -1;
    for (int32_t i = 1; i < n; ++i) {
        if (s_order.items[i] == room) return s_order.items[i - 1];
    }
    return s_order.items[n - 2];
}

int32_t Room_Add()
{
    auto* room = new (std::nothrow) CGameRoom();
    if (room) room->CreateEmptyDefinition();
    return s_rooms.Append(room);
}

int32_t Room_Duplicate(int32_t index)
{
    if (!Room_Exists(index)) return -1;
    auto* room = new (std::nothrow) CGameRoom();
    if (room) room->runtimeMade = true;
    const int32_t added = s_rooms.Append(room);
    // The source is fetched from the table again after the append, and nothing is copied when no
    // slot was gained.
    if (added >= 0) Room_CopyDefinition(room, s_rooms.Get(index), false);
    return added;
}

bool Room_Assign(int32_t destination, int32_t source)
{
    if (!Room_Exists(destination) || !Room_Exists(source)) return false;
    // A room assigned to itself already holds what it would be given.
    if (destination == source) return true;
    auto* room = new (std::nothrow) CGameRoom();
    // Leaving before Put means that a failed allocation keeps the destination's present room.
    if (!room) return false;
    // Put replaces the destination's room before the source is read. That works only because equal
    // indices have already returned above; otherwise the source would be the room just replaced.
    s_rooms.Put(destination, room);
    // Only the definition: its instances come to life when the room is entered.
    Room_CopyDefinition(room, s_rooms.Get(source), false);
    return true;
}

void Room_FreeAll()
{
    // Cleared before the tables are freed, so that it does not outlast a room it points at.
    Run_Room = nullptr;
    FreeTables();
}

int32_t PendingRoomCode = -1;

void RequestGameEnd()
{
    // Replaces whatever was pending: a change to room 4 requested earlier in the frame is dropped
    // in favour of the end of the game.
    PendingRoomCode = ROOMCODE_END;
}
