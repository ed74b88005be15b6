/*
 * Checks the hex text that stacks, queues, lists, maps, grids and priority queues write and read
 * back. Known texts and round trips fix the current layout, while hand-built streams cover the
 * previous one and the legacy one, which Read selects by its second argument. Damaged input
 * follows: foreign magics, impossible counts, and texts cut at every hex digit. For those, helpers
 * build a text from records of many kinds, and a template compares the structure after each failed
 * read with its state before or with an empty one. A second recording console captures what the
 * value reader and writer log.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "Base/MemoryManager.h"
#include "Buffer/MemoryStream.h"
#include "DataStructure/DS_Grid.h"
#include "DataStructure/DS_List.h"
#include "DataStructure/DS_Map.h"
#include "DataStructure/DS_Native.h"
#include "DataStructure/DS_Priority.h"
#include "DataStructure/DS_Queue.h"
#include "DataStructure/DS_Stack.h"
#include "DataStructure/DS_Text.h"
#include "DataStructure/DsTestSupport.h"

namespace QS_FILE_ID {

namespace {
// Adds a recorder for LogConsole to the output recorder of the base fixture. The global pointer
// has to be put back before the fixture dies, because log is a member of it. The base teardown
// then destroys leftover structures with the original log console in place.
struct DsTextTest : DsFixture {
    RecordingConsole log;
    tagIConsole* savedLog = nullptr;
    void SetUp() override
    {
        DsFixture::SetUp();
        savedLog = LogConsole;
        LogConsole = &log;
    }
    void TearDown() override
    {
        LogConsole = savedLog;
        DsFixture::TearDown();
    }
};

// Write hands over a buffer that must be freed, so it is copied into a string first. A null result
// becomes an empty string, which keeps the comparisons simple.
template <typename T>
std::string TextOf(T& structure)
{
    char* text = structure.Write();
    std::string out = text ? text : "";
    QS_FREE(text);
    return out;
}

// A whole value record in hex, as WriteValue gives it.
std::string Record(const ScriptValue* value)
{
    MemoryStream stream(0);
    WriteValue(&stream, value);
    char* text = stream.ToHexString();
    std::string out = text ? text : "";
    QS_FREE(text);
    return out;
}

TEST_F(DsTextTest, KnownTextsDecodeAndEncodeByteForByte)
{
    // The text is the memory bytes in order: 2E010000 is the little-endian magic 302, and the next
    // word is the count, here zero.
    CDS_List empty;
    EXPECT_EQ(TextOf(empty), "2E01000000000000");

    // After the magic and a count of 1 comes one record: kind word 0 for a real, then the eight
    // bytes of 1.0 with the lowest first, which is why F03F stands at the end.
    const std::string listText = "2E0100000100000000000000000000000000F03F";
    CDS_List list;
    list.Add(&Val(1));
    EXPECT_EQ(TextOf(list), listText);
    CDS_List readList;
    ASSERT_TRUE(readList.Read(listText.c_str(), false));
    EXPECT_EQ(readList.GetItem(0)->real, 1);
    EXPECT_EQ(TextOf(readList), listText);

    // Magic 402, count 1, then key and value as two records. The key is kind 1, length 1 and the
    // byte 61 for "a"; the string has no terminator in the text.
    const std::string mapText = "920100000100000001000000010000006100000000000000000000F03F";
    DsMap map;
    map.Add(&Val("a"), &Val(1));
    EXPECT_EQ(TextOf(map), mapText);
    DsMap readMap;
    ASSERT_TRUE(readMap.Read(mapText.c_str(), false));
    EXPECT_EQ(readMap.FindElement(&Val("a"))->value.real, 1);
    EXPECT_EQ(TextOf(readMap), mapText);

    // Magic 602, width 1, height 2, then the cells. The real takes a kind word and eight bytes,
    // the 32-bit integer a kind word and four.
    const std::string gridText = "5A020000010000000200000000000000000000000000F03F0700000005000000";
    DsGrid grid(1, 2);
    grid.SetCell(0, 0, &Val(1));
    grid.SetCell(0, 1, &Int32(5));
    EXPECT_EQ(TextOf(grid), gridText);
    // Starts with another size, so the read has to resize the grid to the one in the text.
    DsGrid readGrid(5, 5);
    ASSERT_TRUE(readGrid.Read(gridText.c_str(), false));
    EXPECT_EQ(readGrid.Width(), 1);
    EXPECT_EQ(readGrid.Height(), 2);
    EXPECT_EQ(readGrid.Cell(0, 1)->kind, VALUE_INT32);
    EXPECT_EQ(readGrid.Cell(0, 1)->i32, 5);
    EXPECT_EQ(TextOf(readGrid), gridText);
}

TEST_F(DsTextTest, ValueRecordsOfEveryKind)
{
    int marker;
    // Pairs a value with the record it must give. Undefined is a kind word alone. A marked handle
    // and an object also write just their kind word, without the handle or pointer, and are logged
    // as unsupported.
    struct Case {
        Val value;
        std::string record;
    } cases[] = {
        {Val(1), "00000000000000000000F03F"},
        {OfKind(VALUE_BOOL, 0x3FF0000000000000), "0D000000000000000000F03F"},
        {Val("hi"), "01000000020000006869"},
        {OfKind(VALUE_STRING, 0), "0100000000000000"},  // a string without text
        {OfKind(VALUE_UNDEFINED), "05000000"},
        {Int32(-2), "07000000FEFFFFFF"},
        {Int64(-2), "0A000000FEFFFFFFFFFFFFFF"},
        {OfKind(VALUE_ARRAY, 0), "0200000000000000"},  // an array without record
        {OfKind(VALUE_PTR, reinterpret_cast<intptr_t>(&marker)), ""},
        {Nested(3, KIND_NESTED_MAP), "00000080"},
        {OfKind(VALUE_OBJECT, 0), "06000000"},
    };
    // The address of marker differs between runs, so this record is built here. Index 8 is the
    // pointer's place in the table and must follow if entries are added before it.
    MemoryStream expected(0);
    expected.WriteInt32(VALUE_PTR);
    expected.WriteInt64(reinterpret_cast<intptr_t>(&marker));
    char* ptrText = expected.ToHexString();
    cases[8].record = ptrText;
    QS_FREE(ptrText);
    for (Case& c : cases) EXPECT_EQ(Record(&c.value), c.record) << c.record;
    // The log prints the kind as a signed number, so the mark 0x80000000 appears as -2147483648.
    // The two lines follow the order of the table.
    EXPECT_EQ(log.text,
              "Attempting to WriteValue for unsupported type -2147483648\n"
              "Attempting to WriteValue for unsupported type 6\n");
}

TEST_F(DsTextTest, NestedArraysAndAllKindsRoundTrip)
{
    // Writing an element turns the undefined value into an array and extends it as far as the
    // index needs.
    Val inner;
    ScriptValue_ArrayElementForWrite(&inner, 0)->Assign(Val("deep").v);
    ScriptValue_ArrayElementForWrite(&inner, 1)->Assign(Int64(int64_t{1} << 40).v);
    Val outer;
    ScriptValue_ArrayElementForWrite(&outer, 0)->Assign(inner.v);
    // One index addresses both dimensions: each multiple of the stride is a row and the remainder
    // is the column. Row 1 therefore gets length 3 although just its last column is assigned.
    ScriptValue_ArrayElementForWrite(&outer, ARRAY_ROW_STRIDE + 2)->Assign(Int32(9).v);  // row 1, column 2

    CDS_Stack stack;
    stack.Push(&outer);
    stack.Push(&OfKind(VALUE_BOOL, 0));
    stack.Push(&OfKind(VALUE_UNDEFINED));
    CDS_Stack back;
    char* text = stack.Write();
    ASSERT_TRUE(back.Read(text, false));
    QS_FREE(text);
    ASSERT_EQ(back.Size(), 3);
    // Values come off in reverse order of pushing, so the text must keep the stack's order from
    // bottom to top.
    EXPECT_EQ(back.Pop()->kind, VALUE_UNDEFINED);
    EXPECT_EQ(back.Pop()->kind, VALUE_BOOL);
    ScriptValue* array = back.Pop();
    ASSERT_EQ(array->kind, VALUE_ARRAY);
    ASSERT_EQ(array->arr->rowCount, 2);
    // The owner must be the slot that now holds the array, not the value it was written from.
    EXPECT_EQ(array->arr->owner, array);
    EXPECT_EQ(array->arr->rows[1].length, 3);
    EXPECT_EQ(array->arr->rows[1].elements[2].i32, 9);
    const ScriptValue& nested = array->arr->rows[0].elements[0];
    ASSERT_EQ(nested.kind, VALUE_ARRAY);
    EXPECT_EQ(StringOf(&nested.arr->rows[0].elements[0]), "deep");
    EXPECT_EQ(nested.arr->rows[0].elements[1].i64, int64_t{1} << 40);
}

TEST_F(DsTextTest, QueueTextKeepsHeadTailAndEverySlot)
{
    CDS_Queue queue;
    queue.Enqueue(&Val("a"));
    queue.Enqueue(&Val("b"));
    queue.Enqueue(&Val("c"));
    // Head 1 is not more than half of tail 3, so nothing is compacted, and the dequeued slot stays
    // in the text along with the unused ones.
    queue.Dequeue();
    const std::string text = TextOf(queue);
    EXPECT_EQ(text.substr(0, 32), "CA000000030000000100000010000000");  // tail 3, head 1, capacity 16
    CDS_Queue back;
    ASSERT_TRUE(back.Read(text.c_str(), false));
    EXPECT_EQ(back.Size(), 2);
    EXPECT_EQ(StringOf(back.Head()), "b");
    // Equal text means the read kept head and tail where they were, instead of moving the live
    // values to the front.
    EXPECT_EQ(TextOf(back), text);

    CDS_Priority priority;
    priority.Add(&Val("x"), &Val(5));
    priority.Add(&Val("y"), &Val(7));
    CDS_Priority priorityBack;
    ASSERT_TRUE(priorityBack.Read(TextOf(priority).c_str(), false));
    EXPECT_EQ(StringOf(priorityBack.FindMax()), "y");
    EXPECT_EQ(TextOf(priorityBack), TextOf(priority));
}

TEST_F(DsTextTest, MarkedHandlesReadBackAsUndefinedAndPointersWhole)
{
    const int32_t map = DsMap_Create();
    CDS_List list;
    // The record is the mark alone, so the text does not say which map was meant and the reader
    // has nothing to restore.
    list.Add(&Nested(map, KIND_NESTED_MAP));
    const std::string text = TextOf(list);
    EXPECT_EQ(text, "2E0100000100000000000080");
    int marker;
    CDS_List pointers;
    pointers.Add(&OfKind(VALUE_PTR, reinterpret_cast<intptr_t>(&marker)));
    pointers.Add(&Val(2));
    const std::string pointerText = TextOf(pointers);
    // Writing the marked handle logged a line of its own; it is dropped so that the check below
    // sees what reading logs.
    log.text.clear();

    CDS_List back;
    ASSERT_TRUE(back.Read(text.c_str(), false));
    EXPECT_EQ(back.GetItem(0)->kind, VALUE_UNDEFINED);
    // A second read replaces the contents left by the first.
    ASSERT_TRUE(back.Read(pointerText.c_str(), false));
    EXPECT_EQ(back.GetItem(0)->kind, VALUE_PTR);
    EXPECT_EQ(back.GetItem(0)->ptr, &marker);  // all 64 bits
    EXPECT_EQ(back.GetItem(1)->real, 2);
    EXPECT_EQ(log.text, "Attempting to ReadValue for unsupported type -2147483648\n");
    // The marked entry was read as undefined, so neither replacing nor clearing the contents of
    // this list may destroy the map.
    back.Clear();
    EXPECT_TRUE(Ds_Exists(map, DS_TYPE_MAP));
}

TEST_F(DsTextTest, PreviousAndLegacyLayouts)
{
    // Magic 301: only reals, strings and arrays carry a payload; a marked
    // real or an object kind names nothing.
    MemoryStream stream(0);
    // One below the current list magic, 302, which is how the reader recognises this layout.
    stream.WriteInt32(301);
    stream.WriteInt32(5);
    stream.WriteInt32(VALUE_REAL);
    stream.WriteDouble(2.5);
    stream.WriteInt32(VALUE_STRING);
    stream.WriteString("s");
    // No payload follows, so the next word is already the kind of the next record. Taking it as
    // the integer's value would put all later records out of step; the value is expected to be 0.
    stream.WriteInt32(VALUE_INT32);
    stream.WriteInt32(static_cast<int32_t>(KIND_NESTED_MAP));
    stream.WriteInt32(VALUE_OBJECT);
    char* previous = stream.ToHexString();
    CDS_List list;
    ASSERT_TRUE(list.Read(previous, false));
    QS_FREE(previous);
    ASSERT_EQ(list.Size(), 5);
    EXPECT_EQ(list.GetItem(0)->real, 2.5);
    EXPECT_EQ(StringOf(list.GetItem(1)), "s");
    EXPECT_EQ(list.GetItem(2)->kind, VALUE_INT32);
    EXPECT_EQ(list.GetItem(2)->i32, 0);
    EXPECT_EQ(list.GetItem(3)->kind, VALUE_UNDEFINED);
    EXPECT_EQ(list.GetItem(4)->kind, VALUE_UNDEFINED);

    // The legacy layout: kind word, double, string; every value a string.
    MemoryStream legacy(0);
    // The legacy layout carries the current magic, so the magic cannot identify it. The true
    // passed to Read does.
    legacy.WriteInt32(DS_MAGIC_STACK);
    legacy.WriteInt32(2);
    legacy.WriteInt32(VALUE_REAL);
    legacy.WriteDouble(4);
    legacy.WriteString("4");
    legacy.WriteInt32(VALUE_REAL);
    legacy.WriteDouble(0);
    // A null string is expected to read back as an empty string, not as a value without text.
    legacy.WriteString(nullptr);
    char* legacyText = legacy.ToHexString();
    CDS_Stack stack;
    ASSERT_TRUE(stack.Read(legacyText, true));
    QS_FREE(legacyText);
    EXPECT_EQ(StringOf(stack.Pop()), "");
    EXPECT_EQ(StringOf(stack.Pop()), "4");
}

TEST_F(DsTextTest, ForeignTextsEmptyMapsAndKeepTheOthers)
{
    DsMap map;
    map.Add(&Val("k"), &Val(1));
    // This is the text of an empty list. Even a refused read empties a map, unlike the other
    // structures below.
    EXPECT_FALSE(map.Read("2E01000000000000", false));
    EXPECT_TRUE(map.Empty());
    // Filled again, so that the empty text has something to remove.
    map.Add(&Val("k"), &Val(1));
    EXPECT_FALSE(map.Read("", false));
    EXPECT_FALSE(map.Read(nullptr, false));
    EXPECT_TRUE(map.Empty());

    CDS_List list;
    list.Add(&Val(1));
    CDS_Stack stack;
    stack.Push(&Val(1));
    CDS_Queue queue;
    queue.Enqueue(&Val(1));
    CDS_Priority priority;
    priority.Add(&Val(1), &Val(1));
    DsGrid grid(2, 2);
    // Starts with the map magic 402, which none of the five structures below accepts, so each
    // keeps what it held.
    const char* foreign = "920100000000000000";
    EXPECT_FALSE(list.Read(foreign, false));
    EXPECT_FALSE(stack.Read(foreign, false));
    EXPECT_FALSE(queue.Read(foreign, false));
    EXPECT_FALSE(priority.Read(foreign, false));
    EXPECT_FALSE(grid.Read(foreign, false));
    EXPECT_EQ(list.Size(), 1);
    EXPECT_EQ(stack.Size(), 1);
    EXPECT_EQ(queue.Size(), 1);
    EXPECT_EQ(priority.Size(), 1);
    EXPECT_EQ(grid.Width(), 2);
}

// Counts the text cannot hold, and queue positions outside the slots read,
// leave an empty structure instead of a huge allocation or a stray read.
TEST_F(DsTextTest, CountsBeyondTheTextAreRefused)
{
    CDS_List list;
    list.Add(&Val(1));
    // The magic is right but the count is 2147483647 with no records behind it. Since the magic
    // matched, the old value is lost as well.
    EXPECT_FALSE(list.Read("2E010000FFFFFF7F", false));
    EXPECT_EQ(list.Size(), 0);
    EXPECT_FALSE(list.Read("2E010000FFFFFFFF", false));  // negative

    CDS_Queue queue;
    const char* badQueues[] = {
        "CA000000020000000300000004000000" "05000000050000000500000005000000",  // head above tail
        "CA000000050000000000000002000000" "0500000005000000",                  // tail above capacity
        "CA00000001000000000000000000FF7F",                                      // capacity beyond the text
    };
    for (const char* text : badQueues) {
        // Refilled on each pass, so the size of zero comes from this read and not from the
        // previous one. It also shows that the queue still works after a refusal.
        queue.Enqueue(&Val(1));
        EXPECT_FALSE(queue.Read(text, false)) << text;
        EXPECT_EQ(queue.Size(), 0);
        EXPECT_EQ(queue.Head(), nullptr);
    }

    DsGrid grid(2, 2);
    // Width and height are 65535 each. Their product, 4294836225, does not fit a signed 32-bit
    // integer, so a check that multiplies must use a wider type.
    EXPECT_FALSE(grid.Read("5A020000FFFF0000FFFF0000", false));
    EXPECT_EQ(grid.Width(), 0);

    // An array whose rows the text cannot hold.
    EXPECT_FALSE(list.Read("2E0100000100000002000000FFFFFF7F", false));
    EXPECT_EQ(list.Size(), 0);

    // Lengths a writer never gives: a negative string length.
    list.Add(&Val(1));
    // The record is a string whose length word is -1.
    EXPECT_FALSE(list.Read("2E0100000100000001000000FFFFFFFF", false));
    EXPECT_EQ(list.Size(), 0);
}

// ---- texts cut short, at every byte, in every layout a reader takes

enum CutLayout { CUT_CURRENT, CUT_PREVIOUS, CUT_LEGACY };

// Copies the stream's hex text and frees the buffer, as TextOf does for structures.
std::string HexOf(const MemoryStream& stream)
{
    char* text = stream.ToHexString();
    std::string out = text ? text : "";
    QS_FREE(text);
    return out;
}

// Gives eight digits with the lowest byte first: 302 becomes 2E010000.
std::string Int32Hex(int32_t n)
{
    MemoryStream stream(0);
    stream.WriteInt32(n);
    return HexOf(stream);
}

// A real in the layout's form: the priorities and keys beside the records.
std::string RealRecord(CutLayout layout, double d)
{
    // The legacy form puts a string after the double even for a number, so leaving it out would
    // shift everything behind it.
    MemoryStream stream(0);
    stream.WriteInt32(VALUE_REAL);
    stream.WriteDouble(d);
    if (layout == CUT_LEGACY) stream.WriteString("p");
    return HexOf(stream);
}

// One record of every kind the layout's form has, as hex.
std::vector<std::string> RecordsOfEveryKind(CutLayout layout)
{
    std::vector<std::string> out;
    // Legacy records have a single shape, so just the string's length varies, the empty string
    // included.
    if (layout == CUT_LEGACY) {
        for (const char* text : {"4", "", "longer text"}) {
            MemoryStream stream(0);
            stream.WriteInt32(VALUE_REAL);
            stream.WriteDouble(4);
            stream.WriteString(text);
            out.push_back(HexOf(stream));
        }
        return out;
    }
    if (layout == CUT_PREVIOUS) {
        // Reals, strings and arrays carry a payload; the other kinds do not.
        MemoryStream array(0);
        // An array is its row count, then for each row a length and the elements, which are
        // records themselves. This one has a single row of two.
        array.WriteInt32(VALUE_ARRAY);
        array.WriteInt32(1);
        array.WriteInt32(2);
        array.WriteInt32(VALUE_REAL);
        array.WriteDouble(2);
        array.WriteInt32(VALUE_STRING);
        array.WriteString("in");
        MemoryStream text(0);
        text.WriteInt32(VALUE_STRING);
        text.WriteString("ABCDE");
        return {RealRecord(layout, 2.5), HexOf(text), HexOf(array), Int32Hex(VALUE_INT32), Int32Hex(VALUE_UNDEFINED)};
    }
    Val inner;
    ScriptValue_ArrayElementForWrite(&inner, 0)->Assign(Val("deep").v);
    ScriptValue_ArrayElementForWrite(&inner, 1)->Assign(Int64(int64_t{1} << 40).v);
    Val outer;
    ScriptValue_ArrayElementForWrite(&outer, 0)->Assign(inner.v);
    ScriptValue_ArrayElementForWrite(&outer, ARRAY_ROW_STRIDE + 1)->Assign(Int32(9).v);
    // The pointer is a bit pattern that is never followed; it needs more than 32 bits, so a
    // shortened payload would show. The undefined and object kinds add records without payload.
    const Val values[] = {Val(1.5),         OfKind(VALUE_BOOL, 0x3FF0000000000000), Val("ABCDE"),  Val(""),
                          outer,            OfKind(VALUE_PTR, 0x123456789A),        Int32(-7),     Int64(-2),
                          OfKind(VALUE_UNDEFINED), OfKind(VALUE_OBJECT)};
    for (const Val& v : values) out.push_back(Record(&v));
    return out;
}

// The text of a structure holding the records: its magic, its counters,
// then the records (a real priority, or a real key, beside each).
std::string TextHolding(int32_t magic, CutLayout layout, const std::vector<std::string>& records)
{
    const auto n = static_cast<int32_t>(records.size());
    std::string text = Int32Hex(magic), body;
    for (const std::string& r : records) body += r;
    // Integer division drops the layout digit: 301 / 100 * 100 + 2 gives 302, so the previous
    // magic of a kind takes the same case as its current one.
    switch (magic / 100 * 100 + 2) {  // the kind's current magic
    case DS_MAGIC_QUEUE:
        // Tail n, head 0 and capacity n make each record a live slot.
        return text + Int32Hex(n) + Int32Hex(0) + Int32Hex(n) + body;
    case DS_MAGIC_PRIORITY:
        text += Int32Hex(n);
        // All priorities come first and then all values, not in pairs.
        for (int32_t i = 0; i < n; ++i) text += RealRecord(layout, i);
        return text + body;
    case DS_MAGIC_GRID:
        // A grid n wide and one high, so it has one cell for each record.
        return text + Int32Hex(n) + Int32Hex(1) + body;
    case DS_MAGIC_MAP:
        text += Int32Hex(n);
        // Keys and values alternate. The keys are the reals 0, 1, 2 and so on, since a repeated
        // key would be dropped on reading.
        for (int32_t i = 0; i < n; ++i) text += RealRecord(CUT_CURRENT, i) + records[static_cast<size_t>(i)];
        return text;
    default:
        return text + Int32Hex(n) + body;
    }
}

// The Hold overloads give each kind some content, so that a structure that was kept can be told
// from one that was emptied. ReadEveryCut picks the overload by type.
void Hold(CDS_Stack& s) { s.Push(&Val(42)); }
void Hold(CDS_Queue& s) { s.Enqueue(&Val(42)); }
void Hold(CDS_List& s) { s.Add(&Val(42)); }
void Hold(DsMap& s) { s.Add(&Val("k"), &Val(42)); }
void Hold(CDS_Priority& s) { s.Add(&Val(42), &Val(1)); }
void Hold(DsGrid& s) { s.SetSize(2, 2); }

// ReadEveryCut creates its structures without arguments, which DsGrid's sized constructor does not
// serve. Size 0 by 0 is also the state a failed read must leave.
struct EmptyGrid : DsGrid {
    EmptyGrid() : DsGrid(0, 0) {}
};

// The whole text reads; every shorter one leaves the structure as an empty
// one of its kind writes, but a text too short for its magic, which is no
// text of the kind: the structure is kept (a map, which every text
// empties, aside).
template <typename T>
void ReadEveryCut(const std::string& text, CutLayout layout, const std::string& what)
{
    T empty;
    const std::string emptyText = TextOf(empty);
    T whole;
    Hold(whole);
    ASSERT_TRUE(whole.Read(text.c_str(), layout == CUT_LEGACY)) << what;
    // Guards the loop below: if the whole text read as an empty structure, the cuts would pass
    // without proving anything.
    ASSERT_NE(TextOf(whole), emptyText) << what;
    // Cuts count hex digits, not bytes, so odd ones end in half a byte. The last cut lacks a
    // single digit and must fail too.
    for (size_t cut = 0; cut < text.size(); ++cut) {
        // A fresh structure for each cut keeps one failed read from hiding the next.
        T s;
        Hold(s);
        const std::string before = TextOf(s);
        EXPECT_FALSE(s.Read(text.substr(0, cut).c_str(), layout == CUT_LEGACY)) << what << " cut to " << cut;
        // Eight digits make up the four-byte magic. Cut to 7 a list stays as it was; cut to 8 the
        // magic matches and the list must end up empty.
        const bool kept = cut < 8 && !std::is_same_v<T, DsMap>;
        EXPECT_EQ(TextOf(s), kept ? before : emptyText) << what << " cut to " << cut;
    }
}

TEST_F(DsTextTest, ATextCutShortAtAnyByteEmptiesTheStructureAndReadsNoValue)
{
    // A live list that no read refers to, so the end of the test can show that failed reads did
    // not disturb other structures.
    const int32_t bystander = DsList_Create();
    DsList_AddInt64Value(bystander, 42);
    const struct {
        CutLayout layout;
        int32_t back;  // what the magic lies below the current one
        const char* name;
    } layouts[] = {{CUT_CURRENT, 0, "current"}, {CUT_PREVIOUS, 1, "previous"}, {CUT_LEGACY, 0, "legacy"}};
    for (const auto& l : layouts) {
        const std::vector<std::string> records = RecordsOfEveryKind(l.layout);
        // Subtracting back turns the current magic 302 into 301 for the previous layout. The
        // legacy layout keeps the current magic and differs in its records and the flag.
        const auto text = [&](int32_t magic) { return TextHolding(magic - l.back, l.layout, records); };
        ReadEveryCut<CDS_Stack>(text(DS_MAGIC_STACK), l.layout, std::string("stack, ") + l.name);
        ReadEveryCut<CDS_Queue>(text(DS_MAGIC_QUEUE), l.layout, std::string("queue, ") + l.name);
        ReadEveryCut<CDS_List>(text(DS_MAGIC_LIST), l.layout, std::string("list, ") + l.name);
        ReadEveryCut<CDS_Priority>(text(DS_MAGIC_PRIORITY), l.layout, std::string("priority, ") + l.name);
        ReadEveryCut<EmptyGrid>(text(DS_MAGIC_GRID), l.layout, std::string("grid, ") + l.name);
    }
    // A map reads its records in the current form whatever its magic.
    const std::vector<std::string> records = RecordsOfEveryKind(CUT_CURRENT);
    ReadEveryCut<DsMap>(TextHolding(DS_MAGIC_MAP, CUT_CURRENT, records), CUT_CURRENT, "map");
    ReadEveryCut<DsMap>(TextHolding(DS_MAGIC_MAP - 1, CUT_CURRENT, records), CUT_CURRENT, "map, previous");
    // Structures the reads were not given are left alone.
    ASSERT_TRUE(Ds_Exists(bystander, DS_TYPE_LIST));
    // Kind 0A is the 64-bit integer and 2A is 42, the value stored at the start.
    EXPECT_EQ(TextOf(*DsListTable.Get(bystander)), "2E010000010000000A0000002A00000000000000");
}

TEST_F(DsTextTest, RepeatedKeysAndTheLegacyMapText)
{
    DsMap map;
    // AddDuplicate puts both entries in the map and so in the text. Reading the current form keeps
    // the first value of a repeated key.
    map.AddDuplicate(&Val("k"), &Val(1));
    map.AddDuplicate(&Val("k"), &Val(2));
    const std::string repeated = TextOf(map);
    DsMap back;
    ASSERT_TRUE(back.Read(repeated.c_str(), false));
    EXPECT_EQ(back.Size(), 1);
    EXPECT_EQ(back.FindElement(&Val("k"))->value.real, 1);

    // The older map text has entries of a digit, a key and a value, split by colons. Digit 1 goes
    // with a string key and a real value; 61 is "a", and 3FF0 is the start of 1.0 with the highest
    // digits first.
    ASSERT_TRUE(back.Read("1:61:3FF0", false));
    ASSERT_EQ(back.Size(), 1);
    EXPECT_EQ(back.FindElement(&Val("a"))->value.real, 1);

    // Digit 3 goes with two strings and 0 with two reals. The key 4004000000000000 is 2.5, and a
    // lookup of "k" finds the first of its two entries.
    ASSERT_TRUE(back.Read("3:6B:7676,0:4004000000000000:3FF,1:6B:3FF0,1:6B:40", false));
    EXPECT_EQ(back.Size(), 4);  // "k" twice: the legacy form keeps both
    EXPECT_EQ(StringOf(&back.FindElement(&Val("k"))->value), "vv");
    EXPECT_EQ(back.FindElement(&Val(2.5))->value.real, 1);  // "3FF" reads as 3FF0...

    // Odd digits, over-long reals and stray characters still end the read.
    ASSERT_TRUE(back.Read("1:616:3FF000000000000000001,2,", false));
    EXPECT_EQ(back.FindElement(&Val("a"))->value.real, 1);
}
}  // namespace

}  // namespace QS_FILE_ID
