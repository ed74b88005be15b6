/*
 * Measures where frame time goes by keeping a tree of nested timed scopes in one shared
 * s_profiler. FrameStart raises Code_ProfilerActive if profiling is on and not paused; Begin then
 * descends to a child node, End adds the elapsed microseconds and climbs back, and FrameEnd adds
 * up the frame. The time Begin spends finding a node is gathered as overhead and taken off the
 * readings. Totals pile up over frames until WriteToBuffer or ResetTree empties them; DumpToFile
 * leaves them in place. Init has to come first, since it makes the root node.
 */
#include "Debug/Profiler.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Base/Timing.h"
#include "Buffer/Buffer_Main.h"
#include "Code/Code_Function.h"
#include "Code/Code_Main.h"
#include "Code/Code_Profiler.h"
#include "IO/IO_Files.h"
#include "IO/LoadSave.h"
#include "Options/Options_Runner.h"
#include "Variable/Variable_Platform.h"

namespace {
// Nodes link to each other by index into Profiler::nodes and not by pointer, because the vector
// moves its elements when it grows.
struct ProfileNode {
    uint32_t id;          // kind << 28 | index
    uint64_t calls;
    uint64_t total;       // microseconds
    int32_t firstChild;   // -1: none
    int32_t nextSibling;  // -1: none
    int32_t frameTime;    // microseconds in the current frame
};

struct ProfileStackEntry {
    int32_t kind;
    int32_t index;
    int32_t node;
    uint64_t start;  // less the profiler's own time at the time
};

// The low 28 bits of an id hold the index and the top 4 the kind, so a kind has to stay below 16.
// Kind 2 with index 5 is 0x20000005.
constexpr uint32_t kIndexBits = 28;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr size_t kInitialNodes = 128;
constexpr size_t kInitialStack = 10;
constexpr size_t kInitialRecordWords = 32768;

// Looked up by section number, so the order has to follow the section constants. With fewer names
// than SECTION_COUNT the array would still compile, with null pointers at its end that RowName
// would append to a string.
const char* const kSectionNames[SECTION_COUNT] = {
    "HandleCollision", "Collision_Instance", "Compute_BoundingBox", "PreciseCollision", "HandleStep",
    "HandleInstanceMovement", "PhysicsWorldUpdate", "UpdateActiveLists", "HandleAlarm", "HandleMouse",
    "HandleOther", "ParticleSystem_UpdateAll", "DrawRoom", "DrawTheRoom", "GraphicsFlush", "SpriteDraw",
    "SpriteDrawSimple", "SoundTick", "ProcessMessages", "Mainloop_Process", "RoomSpeedSync", "DoAStep",
    "RoundTrip", "ProfileCode", "TickDebugger", "Start_Frame", "End_Frame",
};

// Looked up by the value of GetOSType; DumpToFile checks the range and prints "?" outside it.
const char* const kPlatformNames[] = {
    "Win32", "MacOSX", "PSP", "iOS", "Android", "Symbian", "Linux", "WindowsPhone", "Tizen", "Windows8Native",
    "WiiU", "3DS", "PSVita", "BB10", "PS4", "XboxOne", "PS3", "Xbox360", "Windows UWP",
};

// Free resets the profiler by assigning a fresh object, so the initialisers here are also the
// state after shutdown.
struct Profiler {
    bool initialised = false;
    bool enabled = false;
    bool paused = false;
    // Set while a measured frame runs; WriteToBuffer sends nothing but a 0 during that time.
    bool inFrame = false;
    bool debuggerMode = false;
    bool dumpToFile = false;
    std::string dumpFile;
    // Time of the last interval report; 0 until the first measured frame has ended.
    uint64_t lastDump = 0;
    int32_t dumpInterval = 0;
    uint64_t overhead = 0;      // the profiler's own time in this frame
    uint64_t lastOverhead = 0;
    std::vector<ProfileStackEntry> stack;
    std::vector<ProfileNode> nodes;
    // Index of the node under which the next Begin looks for its child; 0 is the root.
    int32_t current = 0;
    int32_t frameCount = 0;
    // 0 means that the frame before was not measured, so no time between frames can be taken from
    // it.
    uint64_t frameStart = 0;
    uint64_t totalFrame = 0;
    uint64_t totalBetweenFrames = 0;
    uint64_t stepStart = 0;
    uint64_t totalStep = 0;
    uint64_t lastStep = 0;
    std::vector<uint32_t> records;  // debugger mode: one record per frame
};
Profiler s_profiler;

uint64_t Now()
{
    return Timing_Microseconds();
}

void SetActive(bool active)
{
    Code_ProfilerActive = active;
}

// Starts a tree that holds just the root, at index 0. FindOrAddChild indexes the current node
// without a check, so the vector must not stay empty after the clear.
void AddRoot()
{
    s_profiler.nodes.clear();
    s_profiler.nodes.push_back(ProfileNode{0, 0, 0, -1, -1, 0});
    s_profiler.current = 0;
}

// Walks the children of the current node and returns the one with this id, or links a new one
// behind the last, so siblings stay in the order of their first call. In a fresh tree the first
// scope becomes node 1 and the root's firstChild; a different scope beside it becomes node 2 and
// node 1's nextSibling. The same function called from two places gets two nodes.
int32_t FindOrAddChild(int32_t kind, int32_t index)
{
    std::vector<ProfileNode>& nodes = s_profiler.nodes;
    const uint32_t id = static_cast<uint32_t>(kind) << kIndexBits | (static_cast<uint32_t>(index) & kIndexMask);
    int32_t last = -1;
    for (int32_t child = nodes[static_cast<size_t>(s_profiler.current)].firstChild; child >= 0;
         child = nodes[static_cast<size_t>(child)].nextSibling) {
        if (nodes[static_cast<size_t>(child)].id == id) return child;
        last = child;
    }
    const auto added = static_cast<int32_t>(nodes.size());
    nodes.push_back(ProfileNode{id, 0, 0, -1, -1, 0});
    if (last < 0) nodes[static_cast<size_t>(s_profiler.current)].firstChild = added;
    else nodes[static_cast<size_t>(last)].nextSibling = added;
    return added;
}

// Index + kind × 100000: how the debugger and the report's rows name a node.
uint32_t DebuggerName(uint32_t id)
{
    // Kind 2 with index 5 becomes 200005. Names of different kinds stay apart as long as the index
    // is below 100000.
    return (id & kIndexMask) + (id >> kIndexBits) * 100000u;
}

void AppendFrameRecord(uint64_t frameTime)
{
    std::vector<uint32_t>& words = s_profiler.records;
    words.push_back(static_cast<uint32_t>(frameTime));
    words.push_back(static_cast<uint32_t>(s_profiler.lastStep));
    words.push_back(static_cast<uint32_t>(s_profiler.nodes.size()));
    // A node count of 1 tells the reader that no node words follow.
    if (s_profiler.nodes.size() <= 1) return;
    for (ProfileNode& node : s_profiler.nodes) {
        words.push_back(DebuggerName(node.id));
        words.push_back(static_cast<uint32_t>(node.frameTime));
        // Cleared once written, so that the next record holds the time of its own frame alone.
        node.frameTime = 0;
        // Both links share one word, the sibling in the high half and the child in the low half,
        // with -1 cut to 0xFFFF. Sibling 3 without a child gives 0x0003FFFF.
        words.push_back(static_cast<uint32_t>(node.nextSibling) << 16 |
                        (static_cast<uint32_t>(node.firstChild) & 0xFFFFu));
    }
}

void WriteS32(IBuffer* buffer, int64_t value)
{
    BufferElement element;
    element.integer = value;
    buffer->WriteElement(eBuffer_S32, element);
}
void WriteU32(IBuffer* buffer, uint64_t value)
{
    BufferElement element;
    // Keeps the low 32 bits: a total in microseconds starts again from 0 after about 71 minutes.
    element.integer = static_cast<int64_t>(value & 0xFFFFFFFFu);
    buffer->WriteElement(eBuffer_U32, element);
}
void WriteF32(IBuffer* buffer, double value)
{
    BufferElement element;
    element.real = value;
    buffer->WriteElement(eBuffer_F32, element);
}

// One line of the report: at most 1022 characters, then a line end.
void Profiler_Printf(LoadSaveFile* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Profiler_Printf(LoadSaveFile* file, const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    // The limit of 1023 counts the terminator, so one byte of the 1024 is left for the line end
    // that strcat adds. Longer text is cut.
    std::vsnprintf(line, 1023, format, args);
    va_end(args);
    std::strcat(line, "\n");
    LoadSaveFile_Write(line, 1, std::strlen(line), file);
}

struct ReportRow {
    uint32_t id;
    uint64_t calls;
    uint64_t total;
};

// Larger total time first.
bool Profiler_CompareRows(const ReportRow& a, const ReportRow& b)
{
    return a.total > b.total;
}

// The report's name of a node: a section in brackets, a code entry by its
// name, a built-in by its name; "<?>" for anything else.
std::string RowName(uint32_t id, const std::vector<const char*>& codeNames)
{
    const uint32_t kind = id >> kIndexBits;
    const uint32_t index = id & kIndexMask;
    if (kind == PROFILE_SECTION && index < SECTION_COUNT) return std::string("[") + kSectionNames[index] + "]";
    if (kind == PROFILE_CODE && index < codeNames.size() && codeNames[index]) return codeNames[index];
    if (kind == PROFILE_BUILTIN) {
        if (const BuiltinFunction* builtin = CodeFunction_At(static_cast<int32_t>(index))) return builtin->name;
    }
    return "<?>";
}

// Builds a table from code index to name for RowName. Entries without an index are skipped, gaps
// stay null, and the names are borrowed pointers, so the table must not outlive the code entries.
std::vector<const char*> CodeNames()
{
    std::vector<const char*> names;
    for (const CCode* code = Code_AllList; code; code = code->m_next) {
        if (code->m_index < 0) continue;
        const auto index = static_cast<size_t>(code->m_index);
        if (index >= names.size()) names.resize(index + 1, nullptr);
        names[index] = code->m_name;
    }
    return names;
}
}  // namespace

void CProfiler::Init(const char* fileName, int32_t intervalSeconds)
{
    // Drops whatever an earlier Init left, so calling it again starts from nothing.
    Free();
    Profiler& p = s_profiler;
    p.initialised = true;
    p.debuggerMode = fileName == nullptr;
    p.dumpInterval = intervalSeconds;
    p.stack.reserve(kInitialStack);
    p.nodes.reserve(kInitialNodes);
    AddRoot();
    // Debugger mode leaves enabled false here; measuring waits for SetEnabled(true).
    if (p.debuggerMode) {
        p.records.reserve(kInitialRecordWords);
        return;
    }
    p.enabled = true;
    p.dumpToFile = true;
    if (std::strchr(fileName, '/')) {
        p.dumpFile = fileName;
    } else {
        char path[1024];
        LoadSave_MakeSavePath(path, sizeof path, fileName);
        p.dumpFile = path;
    }
}

// Switching off stops the hooks at once, while switching on takes effect at the next FrameStart,
// so that measuring does not begin in the middle of a frame. SetPaused works the same way.
void CProfiler::SetEnabled(bool on)
{
    s_profiler.enabled = on;
    if (!on) SetActive(false);
}

void CProfiler::SetPaused(bool paused)
{
    s_profiler.paused = paused;
    if (paused) SetActive(false);
}

void CProfiler::FrameStart()
{
    Profiler& p = s_profiler;
    if (!p.enabled || p.paused) {
        SetActive(false);
        // Forgets the last start, so that a stretch without measuring is not counted as time
        // between frames.
        p.frameStart = 0;
        return;
    }
    SetActive(true);
    p.inFrame = true;
    p.lastOverhead = p.overhead;
    p.overhead = 0;
    // Scopes left open by the last frame are dropped; otherwise they would become parents of this
    // frame's scopes.
    p.stack.clear();
    p.current = 0;
    const uint64_t now = Now();
    // Counted from start to start, so the previous frame is part of it: starts at 1000 and 17667
    // add 16667.
    if (p.frameStart != 0) p.totalBetweenFrames += now - p.frameStart;
    p.frameStart = now;
}

void CProfiler::FrameEnd()
{
    Profiler& p = s_profiler;
    // Cleared before the test below, so that a frame switched off halfway does not keep
    // WriteToBuffer refusing.
    p.inFrame = false;
    if (!Code_ProfilerActive) return;
    const uint64_t now = Now();
    ++p.frameCount;
    // With a start at 1000, an end at 11000 and 400 of overhead the frame took 9600.
    const uint64_t frameTime = now - p.frameStart - p.overhead;
    p.totalFrame += frameTime;
    if (p.debuggerMode) AppendFrameRecord(frameTime);
    // An interval of 0 or less leaves FinalDump as the one that writes the report.
    if (!p.dumpToFile || p.dumpInterval <= 0) return;
    // The first measured frame just starts the interval.
    if (p.lastDump == 0) {
        p.lastDump = now;
    } else if (now - p.lastDump > static_cast<uint64_t>(p.dumpInterval) * 1000000u) {
        DumpToFile();
        p.lastDump = now;
    }
}

uint64_t CProfiler::LastOverhead()
{
    return s_profiler.lastOverhead;
}

void CProfiler::StepStart()
{
    if (!Code_ProfilerActive) return;
    // Taken on a clock less the overhead so far, so that StepEnd takes off just the overhead of
    // the step. Start 5000 less 200 is 4800; an end at 9000 with 500 of overhead gives 9000 - 500
    // - 4800 = 3700.
    s_profiler.stepStart = Now() - s_profiler.overhead;
    Begin(PROFILE_SECTION, SECTION_DO_A_STEP);
}

void CProfiler::StepEnd()
{
    if (!Code_ProfilerActive) return;
    End();
    Profiler& p = s_profiler;
    p.lastStep = Now() - p.overhead - p.stepStart;
    p.totalStep += p.lastStep;
}

// Does not test Code_ProfilerActive itself, so the caller has to. A call before Init is ignored,
// as there is no root to hang a node on.
void CProfiler::Begin(int32_t kind, int32_t index)
{
    Profiler& p = s_profiler;
    if (!p.initialised) return;
    const uint64_t entered = Now();
    const int32_t node = FindOrAddChild(kind, index);
    p.current = node;
    const uint64_t now = Now();
    p.overhead += now - entered;
    // Entered at 100 and done at 103, the lookup adds 3 to the overhead and the start is stored as
    // 100. If nested scopes add 5 more and End comes at 160, the scope took 160 - 8 - 100 = 52.
    p.stack.push_back(ProfileStackEntry{kind, index, node, now - p.overhead});
}

void CProfiler::End()
{
    Profiler& p = s_profiler;
    // A scope opened before the frame's tree was emptied has nothing to close.
    if (p.stack.empty()) return;
    const ProfileStackEntry entry = p.stack.back();
    p.stack.pop_back();
    const uint64_t elapsed = Now() - p.overhead - entry.start;
    ProfileNode& node = p.nodes[static_cast<size_t>(entry.node)];
    ++node.calls;
    // Includes the time of nested scopes, so the rows of a report overlap and do not add up to the
    // frame time.
    node.total += elapsed;
    node.frameTime += static_cast<int32_t>(elapsed);
    p.current = p.stack.empty() ? 0 : p.stack.back().node;
}

void CProfiler::WriteToBuffer(IBuffer* buffer)
{
    Profiler& p = s_profiler;
    if (p.inFrame || p.frameCount == 0) {
        WriteS32(buffer, 0);
        return;
    }
    WriteS32(buffer, p.frameCount);
    WriteF32(buffer, static_cast<double>(p.totalFrame) / 1000.0);
    WriteF32(buffer, static_cast<double>(p.totalStep) / 1000.0);
    WriteF32(buffer, static_cast<double>(p.totalBetweenFrames) / 1000.0);
    WriteS32(buffer, static_cast<int64_t>(p.nodes.size()));
    // The root alone is not written; the reader knows this from the count of 1.
    if (p.nodes.size() > 1) {
        for (const ProfileNode& node : p.nodes) {
            WriteU32(buffer, DebuggerName(node.id));
            WriteU32(buffer, node.calls);
            WriteU32(buffer, node.total);
            WriteS32(buffer, node.firstChild);
            WriteS32(buffer, node.nextSibling);
        }
    }
    if (p.debuggerMode) {
        WriteU32(buffer, 1);
        // The words go out without a length of their own; the node count in a record tells where
        // the next one starts.
        for (uint32_t word : p.records) WriteU32(buffer, word);
        p.records.clear();
    } else {
        WriteU32(buffer, 0);
    }
    ResetTree();
}

void CProfiler::ResetTree()
{
    Profiler& p = s_profiler;
    p.frameCount = 0;
    p.totalFrame = p.totalStep = p.totalBetweenFrames = 0;
    // Open scopes hold indexes into the old tree, so the stack has to be emptied together with the
    // nodes.
    p.stack.clear();
    AddRoot();
}

void CProfiler::DumpToFile()
{
    const Profiler& p = s_profiler;
    LogConsole->Output("Dumping profile data to %s\n", p.dumpFile.c_str());
    EnsureFileDirectory(p.dumpFile.c_str());
    LoadSaveFile* file = LoadSave_OpenFile(p.dumpFile.c_str());
    if (!file) {
        LogConsole->Output("...FAILED to open file\n");
        return;
    }
    const std::vector<const char*> codeNames = CodeNames();
    // The same call anywhere in the tree is one row.
    std::vector<ReportRow> rows;
    // Starts at 1 to leave out the root, which stands for no call.
    for (size_t i = 1; i < p.nodes.size(); ++i) {
        const ProfileNode& node = p.nodes[i];
        auto row = std::find_if(rows.begin(), rows.end(), [&](const ReportRow& r) { return r.id == node.id; });
        if (row == rows.end()) rows.push_back(ReportRow{node.id, node.calls, node.total});
        else row->calls += node.calls, row->total += node.total;
    }
    // Rows with equal totals keep the order in which the tree first met them.
    std::stable_sort(rows.begin(), rows.end(), Profiler_CompareRows);

    const int os = GetOSType();
    const char* platform = os >= 0 && os < static_cast<int>(sizeof kPlatformNames / sizeof kPlatformNames[0])
                               ? kPlatformNames[os]
                               : "?";
    // Averages over no frames are 0 rather than a division by nothing.
    const float frames = p.frameCount > 0 ? static_cast<float>(p.frameCount) : 0.0f;
    const auto perFrame = [frames](float value) { return frames > 0 ? value / frames : 0.0f; };
    Profiler_Printf(file, "%s (%s)\n", GameFilePath ? GameFilePath : "", platform);
    Profiler_Printf(file, "%-30s %d", "Frame Count:", p.frameCount);
    Profiler_Printf(file, "%-30s %d", "Frame total ms:", static_cast<int>(p.totalFrame / 1000));
    Profiler_Printf(file, "%-30s %.2f", "Average frame time(ms):",
                    static_cast<double>(perFrame(static_cast<float>(p.totalFrame) / 1000.0f)));
    Profiler_Printf(file, "%-30s %.2f", "Average step time(ms):",
                    static_cast<double>(perFrame(static_cast<float>(p.totalStep) / 1000.0f)));
    Profiler_Printf(file, "%s", "");
    Profiler_Printf(file, "%-50s %-12s %-12s %s", "CALL", "MS/FRAME", "MS/CALL", "CALLS/FRAME");
    // A total of 30000 over 60 frames and 120 calls prints 0.5 ms per frame, 0.25 ms per call and
    // 2 calls per frame.
    for (const ReportRow& row : rows) {
        const float total = static_cast<float>(row.total);
        const float perCall = row.calls > 0 ? total / static_cast<float>(row.calls) : 0.0f;
        Profiler_Printf(file, "%-50s %-12.3f %-12.3f %.3f", RowName(row.id, codeNames).c_str(),
                        static_cast<double>(perFrame(total) * 0.001f), static_cast<double>(perCall * 0.001f),
                        static_cast<double>(perFrame(static_cast<float>(row.calls))));
    }
    LoadSaveFile_Close(file);
    // The report is the user's, even when asked for in the temporary-files
    // folder: kept once its close has noted it as a file this run made.
    TempDirectory_Keep(p.dumpFile.c_str());
}

void CProfiler::FinalDump()
{
    if (s_profiler.dumpToFile && !s_profiler.dumpFile.empty()) DumpToFile();
}

void CProfiler::Free()
{
    // The flag goes down first, so that the hooks stop before the tree is gone.
    SetActive(false);
    s_profiler = Profiler{};
}
