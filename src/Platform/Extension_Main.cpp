/*
 * Turns the game data's package records into functions that can be called by number.
 * Extension_Load reads packages, files and functions into s_packages; Extension_Prepare then gives
 * each function an entry in s_numbered, whose entries point back into those packages.
 * Extension_CallFunction looks an id up there and passes the call to the library layer or to a
 * lower id. The start and end functions walk the packages and may call by id, so Extension_Prepare
 * has to run before them. Both tables are emptied together, since an entry must not outlive its
 * package.
 */
#include "Platform/Extension_Main.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "Base/ErrorLast.h"
#include "Base/ErrorReport.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "GameData/GameData.h"
#include "Platform/Extension_Class.h"
#include "Platform/Extension_DLL.h"
#include "Script/Script_Main.h"
#include "World/Instance.h"

namespace {
constexpr const char* kChunk = "EXTN";
// Call routes of a numbered function.
constexpr int32_t ROUTE_LIBRARY = 0;
constexpr int32_t ROUTE_PLACEHOLDER = 2;
// The highest id whose callable id (500000 + id) is still a 32-bit number.
constexpr int64_t kMaxFunctionId = INT32_MAX - CALLID_EXTENSION_BASE;

// The package table; a slot is empty for an offset of 0 and for a dropped package.
std::vector<std::unique_ptr<CExtensionPackage>> s_packages;

// A numbered function. Ids come from the game data: they are kept in id
// order and looked up, so no table is sized by the highest of them.
struct NumberedFunction {
    int32_t id;
    int32_t dllIndex;   // -1: none
    int32_t route;
    // Points into a file's function list in s_packages; it holds only while that list is neither
    // resized nor freed.
    const CExtensionFunction* function;
};
// Sorted by id with each id once. The binary searches rely on this, so entries are added through
// Number alone.
std::vector<NumberedFunction> s_numbered;
// 0 when nothing is numbered; ids above it are refused before any search.
int32_t s_highestId = 0;

// ---------------------------------------------------------------- reading

// Reads records that lie inside the chunk: a record has `fixed` words, the
// one at countAt being the length of the list of words that follows them.
// Records may be named more than once; all that are read together hold no
// more words than the chunk, as distinct records would, so a chunk that
// names one record over and over cannot make the work grow past its size.
struct RecordReader {
    const uint8_t* payload;
    uint32_t length;
    // One allowance for the whole load, shared by packages, files and functions; it starts at the
    // chunk's length in words.
    uint64_t wordsLeft;

    bool Record(uint32_t offset, uint32_t fixedWords, uint32_t countAt, const char* what, uint32_t index,
                const uint8_t** record, uint32_t* count)
    {
        // The count is itself one of the fixed words, so these are checked before it is read.
        // Offsets count from the start of GameData, not from the payload.
        if (!GameData_CheckRecord(kChunk, payload, length, offset, 4 * fixedWords, what, index)) return false;
        *record = GameData + offset;
        *count = GameData_U32(*record + 4 * countAt);
        // Summed in 64 bits so that a huge count cannot wrap: 6 + 4294967295 stays 4294967301
        // instead of becoming 5 and passing the next test.
        const uint64_t words = uint64_t{fixedWords} + *count;
        if (words > length / 4)
            return GameData_Fail(kChunk, "%s %u at offset %u lists %u entries, more than the chunk holds", what, index,
                                 offset, *count);
        // The second check covers the list as well. The byte size fits 32 bits because words is at
        // most length / 4 here.
        if (!GameData_CheckRecord(kChunk, payload, length, offset, static_cast<uint32_t>(4 * words), what, index))
            return false;
        // A 400-byte chunk allows 100 words. A record of 5 fixed and 20 listed words takes 25, so
        // a fifth reading of it fails even if nothing else was read.
        if (words > wordsLeft)
            return GameData_Fail(kChunk, "%s %u at offset %u: the chunk names more records than it holds", what,
                                 index, offset);
        wordsLeft -= words;
        return true;
    }
};

// A reference that resolves to no text counts as success and gives an empty string; only a failing
// GameData_String stops the load.
bool Text(const uint8_t* word, std::string* out)
{
    const char* text = nullptr;
    if (!GameData_String(kChunk, GameData_U32(word), &text)) return false;
    *out = text ? text : "";
    return true;
}

// Word order: name, id, call kind, return type, external name, argument count, then one type per
// argument from byte 24.
bool ReadFunction(RecordReader& reader, uint32_t offset, uint32_t index, CExtensionFunction* function)
{
    const uint8_t* r = nullptr;
    uint32_t argc = 0;
    if (!reader.Record(offset, 6, 5, "function", index, &r, &argc)) return false;
    if (!Text(r, &function->name) || !Text(r + 16, &function->externalName)) return false;
    const int32_t id = static_cast<int32_t>(GameData_U32(r + 4));
    // Negative ids are refused because Extension_Prepare takes a negative id as the mark of an
    // empty slot.
    if (id < 0 || id > kMaxFunctionId)
        return GameData_Fail(kChunk, "function %u (%s) has id %d, outside 0 to %lld", index, function->name.c_str(),
                             id, static_cast<long long>(kMaxFunctionId));
    function->id = id;
    function->callKind = static_cast<int32_t>(GameData_U32(r + 8));
    function->returnType = static_cast<int32_t>(GameData_U32(r + 12));
    function->argumentCount = static_cast<int32_t>(argc);
    // Types beyond kExtensionArgumentTypes are not stored, while argumentCount keeps the full
    // number.
    for (uint32_t k = 0; k < argc && k < kExtensionArgumentTypes; ++k)
        function->SetArgumentType(static_cast<int32_t>(k), static_cast<int32_t>(GameData_U32(r + 24 + 4 * k)));
    return true;
}

// Word order: file name, finalisation name, initialisation name, kind, function count, then the
// function offsets from byte 20.
bool ReadFile(RecordReader& reader, uint32_t offset, uint32_t index, CExtensionFile* file)
{
    const uint8_t* r = nullptr;
    uint32_t count = 0;
    if (!reader.Record(offset, 5, 4, "file", index, &r, &count)) return false;
    if (!Text(r, &file->fileName) || !Text(r + 4, &file->finalName) || !Text(r + 8, &file->initName)) return false;
    file->kind = static_cast<int32_t>(GameData_U32(r + 12));
    file->functions.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = GameData_U32(r + 20 + 4 * i);
        // An offset of 0 leaves a default function in the slot, so the other functions keep their
        // positions.
        if (at != 0 && !ReadFunction(reader, at, i, &file->functions[i])) return false;
    }
    return true;
}

// Three texts and the file count come first, then the file offsets from byte 16. A failure in any
// file or function fails the package.
bool ReadPackage(RecordReader& reader, uint32_t offset, uint32_t index, CExtensionPackage* package)
{
    const uint8_t* r = nullptr;
    uint32_t count = 0;
    if (!reader.Record(offset, 4, 3, "package", index, &r, &count)) return false;
    if (!Text(r, &package->folderName) || !Text(r + 4, &package->secondText) || !Text(r + 8, &package->thirdText))
        return false;
    package->files.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t at = GameData_U32(r + 16 + 4 * i);
        if (at != 0 && !ReadFile(reader, at, i, &package->files[i])) return false;
    }
    return true;
}

// ---------------------------------------------------------------- numbering

const NumberedFunction* Numbered(int32_t id)
{
    auto at = std::lower_bound(s_numbered.begin(), s_numbered.end(), id,
                               [](const NumberedFunction& f, int32_t key) { return f.id < key; });
    // The search stops at the first id not below the wanted one, which may be a higher one: with
    // ids 2, 5 and 9, looking for 4 lands on 5 and gives null. The pointer is good until
    // s_numbered next changes.
    return at != s_numbered.end() && at->id == id ? &*at : nullptr;
}

// A later function of the same id takes its place.
void Number(const NumberedFunction& entry)
{
    auto at = std::lower_bound(s_numbered.begin(), s_numbered.end(), entry.id,
                               [](const NumberedFunction& f, int32_t key) { return f.id < key; });
    // Inserting at the found place keeps the order: 5 goes in front of 9 in a table of 2 and 9.
    if (at != s_numbered.end() && at->id == entry.id) *at = entry;
    else s_numbered.insert(at, entry);
}

NumberedFunction Bind(const CExtensionFile& file, const CExtensionFunction& function)
{
    // A file that is neither a library nor a placeholder keeps this entry: the library route with
    // index -1, for which DLL_Call answers the real 0.
    NumberedFunction entry{function.id, -1, ROUTE_LIBRARY, &function};
    if (file.kind == EXTENSION_FILE_DLL) {
        int32_t types[kExtensionArgumentTypes + 1] = {};
        for (int32_t k = 0; k < kExtensionArgumentTypes; ++k)
            types[k] = function.ArgumentType(k) == EXTENSION_TYPE_STRING ? 1 : 0;
        // A failed definition is not fatal; its -1 stays in the entry and calls to the function
        // give 0.
        entry.dllIndex = DLL_Define(file.fileName.c_str(), function.externalName.c_str(),
                                    function.callKind == EXTENSION_CALL_CDECL ? 0 : 1, function.argumentCount, types,
                                    function.returnType == EXTENSION_TYPE_STRING);
    } else if (file.kind == EXTENSION_FILE_PLACEHOLDER) {
        entry.route = ROUTE_PLACEHOLDER;
    }
    return entry;
}

// ---------------------------------------------------------------- start and end

bool CallFileFunctions(bool atStart)
{
    for (const std::unique_ptr<CExtensionPackage>& package : s_packages) {
        if (!package) continue;
        for (const CExtensionFile& file : package->files) {
            const std::string& name = atStart ? file.initName : file.finalName;
            if (name.empty()) continue;
            // Serves as both self and other for the script. It is made afresh for each file and
            // disposed of on success and failure alike.
            auto* temporary = new CInstance(0, 0, 0, 0, false);
            ScriptValue result = ScriptValue_Undefined();
            const int32_t script = Script_FindByName(name.c_str());
            bool ok = true;
            if (script >= 0) {
                if (!Script_Call(script, temporary, temporary, 0, &result, nullptr)) {
                    ShowRuntimeError(ErrorLast_Get() ? ErrorLast_Get() : "", true);
                    ok = false;
                }
            } else if (const CExtensionFunction* function = package->find(name.c_str())) {
                // Only the file's own package is searched by name, but the call then goes through
                // the numbered table. Its outcome is not tested, so a library that did not load
                // does not stop the start or end of the game.
                Extension_CallFunction(function->id, 0, nullptr, &result);
            } else {
                char text[1024];
                std::snprintf(text, sizeof text, "Could not locate %s function %s",
                              atStart ? "initialization" : "finalization", name.c_str());
                ShowRuntimeError(text, true);
                ok = false;
            }
            // Releases whatever value the call returned; this and the disposal come before the
            // early return so that a failure leaks neither.
            ScriptValue_SetUndefined(&result);
            CInstance::Dispose(temporary);
            if (!ok) return false;
        }
    }
    return true;
}

// Shared by Extension_Prepare and Extension_FindFunction so that both leave out the same package.
// The match is exact, case included.
bool Dropped(const CExtensionPackage& package)
{
    return package.folderName == "KivoWorks";
}
}  // namespace

bool Extension_Load(const uint8_t* payload, uint32_t length, const uint8_t*)
{
    // Done before any check, so a chunk that fails leaves no packages rather than the previous
    // ones.
    Extension_Free();
    uint32_t count = 0;
    if (!GameData_CheckList(kChunk, payload, length, &count)) return false;
    RecordReader reader{payload, length, length / 4};
    // Filled aside and moved into s_packages only when every record was read; a failure halfway
    // discards the partial table.
    std::vector<std::unique_ptr<CExtensionPackage>> packages(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = GameData_U32(payload + 4 + 4 * i);
        if (offset == 0) continue;
        packages[i] = std::make_unique<CExtensionPackage>();
        if (!ReadPackage(reader, offset, i, packages[i].get())) return false;
    }
    s_packages = std::move(packages);
    return true;
}

bool Extension_Prepare()
{
    // Emptied before packages are dropped, because old entries point into them.
    s_numbered.clear();
    s_highestId = 0;
    for (std::unique_ptr<CExtensionPackage>& package : s_packages)
        if (package && Dropped(*package)) package.reset();
    for (const std::unique_ptr<CExtensionPackage>& package : s_packages) {
        if (!package) continue;
        for (const CExtensionFile& file : package->files) {
            for (const CExtensionFunction& function : file.functions) {
                // A slot the game data left empty has no id.
                if (function.id < 0) continue;
                s_highestId = std::max(s_highestId, function.id);
                Number(Bind(file, function));
            }
        }
    }
    return true;
}

int Extension_FindFunction(const char* name)
{
    for (const std::unique_ptr<CExtensionPackage>& package : s_packages) {
        // Names resolve while the game data is read, before the dropped
        // package is gone.
        if (!package || Dropped(*package)) continue;
        if (const CExtensionFunction* function = package->find(name)) return function->id;
    }
    return -1;
}

bool Extension_CallFunction(int id, int argc, ScriptValue* args, ScriptValue* result)
{
    // With ids 3 and 7 numbered, 8 gives false, while 5 lies in a gap and gives true with result
    // left as the caller set it.
    if (id < 0 || id > s_highestId) return false;
    const NumberedFunction* entry = Numbered(id);
    if (!entry) return true;
    // A library call ends here. The placeholder branch lowers the id by 500000 each time, so it
    // must end: 1200003 leads to 700003, then 200003, which is passed no further.
    if (entry->route == ROUTE_LIBRARY) DLL_Call(entry->dllIndex, argc, args, result);
    // A placeholder hands the call on to the function 500000 below it, when there is one.
    else if (id >= CALLID_EXTENSION_BASE) Extension_CallFunction(id - CALLID_EXTENSION_BASE, argc, args, result);
    return true;
}

bool Extension_CallInitFunctions()
{
    return CallFileFunctions(true);
}

bool Extension_CallFinalFunctions()
{
    return CallFileFunctions(false);
}

void Extension_Free()
{
    s_packages.clear();
    s_numbered.clear();
    s_highestId = 0;
}
