/*
 * Serves script calls on files, folders, file searches, file names, programs and the command line.
 * The file and folder calls turn a script name into a full path and hand it to the host layer;
 * lookups ask the save area and the bundle, while changes go to the save area. A search keeps
 * state between calls: file_find_first collects the matches of both areas in s_search, and
 * file_find_next walks that list. The file name calls work on the text alone, except that FolderOf
 * looks up a name that has no folder.
 */
#include "Function/Function_FileSystem.h"

#include <cstring>
#include <string>
#include <vector>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Base/Environment.h"
#include "Base/Timing.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Host/Host_Folders.h"
#include "Host/Host_Paths.h"
#include "Host/Host_Process.h"
#include "IO/IO_Files.h"
#include "IO/LoadSave.h"
#include "IO/Zip_Unzip.h"
#include "Options/Options_Runner.h"

namespace {
constexpr int kPathSize = LOADSAVE_PATH_SIZE;
// The attribute bits that file_attributes may return and that can match a plain file in a search;
// others are masked out.
constexpr uint32_t kAttributeMask = 0x37;

std::string SavePath(const char* name)
{
    char path[kPathSize];
    LoadSave_MakeSavePath(path, sizeof path, name);
    return path;
}

// The same for a name only looked for: a refusal is logged as a lookup.
std::string LookUpPath(const char* name)
{
    char path[kPathSize];
    LoadSave_FindSavePath(path, sizeof path, name);
    return path;
}

std::string BundlePath(const char* name)
{
    char path[kPathSize];
    LoadSave_MakeBundlePath(path, sizeof path, name);
    return path;
}

// The full path of a file in the save area, else in the bundle; "" in neither.
std::string ExistingPath(const char* name)
{
    char path[kPathSize];
    return LoadSave_ResolvePath(name, path, sizeof path) ? path : "";
}

void SetText(ScriptValue* result, const std::string& text)
{
    ScriptValue_SetString(result, text.c_str());
}

// ---------------------------------------------------------------- files and folders

QS_BUILTIN(F_FileExists)
{
    if (!Arg_Need(argc, 1, "file_exists")) return;
    const char* name = Arg_String(args, 0);
    // Either place will do, so a script can see a bundle file here that file_delete then leaves
    // alone.
    ScriptValue_SetReal(result, LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name) ? 1 : 0);
}

// Bundle files are never changed: a name the save area lacks does nothing.
QS_BUILTIN(F_FileDelete)
{
    if (!Arg_Need(argc, 1, "file_delete")) return;
    const char* name = Arg_String(args, 0);
    if (LoadSave_SaveFileExists(name)) ScriptValue_SetReal(result, LoadSave_DeleteSaveFile(name) ? 1 : 0);
}

QS_BUILTIN(F_FileRename)
{
    if (!Arg_Need(argc, 2, "file_rename")) return;
    const char* from = Arg_String(args, 0);
    const char* to = Arg_String(args, 1);
    // Without a file in the save area nothing is renamed and no result is set, even when the
    // bundle has the name.
    if (!LoadSave_SaveFileExists(from)) return;
    const std::string source = SavePath(from), target = SavePath(to);
    // An empty target means that no save path could be made for the new name, and the rename is
    // not tried.
    const bool renamed = !target.empty() && Host_RenameFile(source.c_str(), target.c_str());
    // The record of temporary files is told after the move has succeeded, so it does not follow a
    // move that failed.
    if (renamed) TempDirectory_NoteMoved(source.c_str(), target.c_str());
    ScriptValue_SetReal(result, renamed ? 1 : 0);
}

QS_BUILTIN(F_FileCopy)
{
    // This call answers 0 for success and -1 for failure, where file_rename and file_delete answer
    // 1 and 0.
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 2, "file_copy")) return;
    const char* source = Arg_String(args, 0);
    const char* destination = Arg_String(args, 1);
    uint32_t size = 0;
    uint8_t* data = LoadSave_ReadWholeFile(ExistingPath(source).c_str(), &size);
    // When the resolved path yields no bytes, the bundle reader gets a try with the script's own
    // name.
    if (!data) data = LoadSave_ReadBundleFile(source, &size);
    if (!data) {
        LogConsole->Output("Unable to open source file %s\n", source ? source : "");
        return;
    }
    const bool written = LoadSave_WriteSaveFile(destination, data, size);
    // Freed before the outcome is looked at, so the failure path releases the bytes too.
    QS_FREE(data);
    if (!written) {
        LogConsole->Output("Unable to open destination file %s\n", destination ? destination : "");
        return;
    }
    ScriptValue_SetReal(result, 0);
}

QS_BUILTIN(F_FileAttributes)
{
    if (!Arg_Need(argc, 1, "file_attributes")) return;
    const char* name = Arg_String(args, 0);
    uint32_t bits = Host_FileAttributes(LookUpPath(name).c_str());
    // Attributes of 0 are taken as nothing found, and then the bundle is asked. When both places
    // have the name, the save area's answer counts.
    if (!bits) bits = Host_FileAttributes(BundlePath(name).c_str());
    ScriptValue_SetReal(result, bits & kAttributeMask);
}

QS_BUILTIN(F_DirectoryExists)
{
    if (!Arg_Need(argc, 1, "directory_exists")) return;
    const char* name = Arg_String(args, 0);
    const bool exists = DirectoryExists(LookUpPath(name).c_str()) || DirectoryExists(BundlePath(name).c_str());
    ScriptValue_SetReal(result, exists ? 1 : 0);
}

QS_BUILTIN(F_DirectoryCreate)
{
    if (!Arg_Need(argc, 1, "directory_create")) return;
    ScriptValue_SetReal(result, CreateDirectoryRecursive(SavePath(Arg_String(args, 0)).c_str()) ? 1 : 0);
}

QS_BUILTIN(F_DirectoryDestroy)
{
    if (!Arg_Need(argc, 1, "directory_destroy")) return;
    // The temporary-files folder is shared with every other program: only
    // what lies in it is the game's to destroy.
    const std::string path = SavePath(Arg_String(args, 0));
    // The comparison has to come first, as the delete runs within the same condition. The records
    // below the folder are dropped once the tree is gone, and no result is set either way.
    if (path != TempDirectory_Root() && Host_DeleteTree(path.c_str())) TempDirectory_ForgetBelow(path.c_str());
}

// ---------------------------------------------------------------- file search

struct FileSearch {
    // Filled once by file_find_first, so files made or deleted while a script walks the list do
    // not change it.
    std::vector<std::string> names;
    // The index of the name returned last, not of the next one; equal to the number of names when
    // the list is used up.
    size_t position = 0;
    // Set when a search has found at least one name.
    bool open = false;
};
// There is one search at a time: a file_find_first inside another search loop discards the outer
// list.
FileSearch s_search;

// Carries the wanted bits through the untyped user pointer of Host_FindFiles to TakeEntry.
struct SearchFilter {
    uint32_t attributes;
};

// Folders only when asked for; other entries when no bit but the folder bit
// is asked for, or when they carry a bit that is.
void TakeEntry(const char* name, uint32_t bits, void* user)
{
    const uint32_t wanted = static_cast<SearchFilter*>(user)->attributes;
    const bool folder = bits & HOST_ATTR_FOLDER;
    // With 0, files pass and folders do not. With the folder bit alone, both pass. With one other
    // bit of the mask alone, just the files that carry that bit pass.
    const bool taken = folder ? (wanted & HOST_ATTR_FOLDER) != 0
                              : (wanted & ~HOST_ATTR_FOLDER) == 0 || (wanted & bits & kAttributeMask) != 0;
    if (!taken) return;
    // Both areas are searched into one list, so a file present in both would otherwise be returned
    // twice.
    for (const std::string& known : s_search.names)
        if (known == name) return;
    s_search.names.emplace_back(name);
}

void SearchIn(const std::string& path, SearchFilter* filter)
{
    // An empty path means that no path could be made for the pattern; going on would search with
    // an empty folder and an empty pattern.
    if (path.empty()) return;
    const size_t slash = path.rfind('/');
    Host_FindFiles(path.substr(0, slash + 1).c_str(), path.c_str() + slash + 1, TakeEntry, filter);
}

void CloseSearch()
{
    s_search = FileSearch{};
}

QS_BUILTIN(F_FileFindFirst)
{
    // Runs before the argument check, so even a call with too few arguments ends the earlier
    // search.
    CloseSearch();
    SetText(result, "");
    if (!Arg_Need(argc, 2, "file_find_first")) return;
    const char* pattern = Arg_String(args, 0);
    SearchFilter filter{uint32_t(Arg_Int32(args, 1))};
    // The save area comes first, so its names lead the list.
    SearchIn(LookUpPath(pattern), &filter);
    SearchIn(BundlePath(pattern), &filter);
    if (s_search.names.empty()) return;
    s_search.open = true;
    SetText(result, s_search.names[0]);
}

QS_BUILTIN(F_FileFindNext)
{
    SetText(result, "");
    // With three names, file_find_first gives the first, two calls here give the second and third,
    // and the next finds 2 + 1 >= 3 and gives "". The position then stays at the end, so further
    // calls give "" as well.
    if (!s_search.open || s_search.position + 1 >= s_search.names.size()) {
        s_search.position = s_search.names.size();
        return;
    }
    SetText(result, s_search.names[++s_search.position]);
}

QS_BUILTIN(F_FileFindClose)
{
    if (s_search.open) CloseSearch();
}

// ---------------------------------------------------------------- names

// The last separator of either kind, null when there is none.
const char* LastSeparator(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    // Both pointers lie in the same text, so the greater one is the later separator: in "a/b\c" it
    // is the backslash.
    return slash > backslash ? slash : backslash;
}

std::string FilenameName(const char* path)
{
    const char* separator = LastSeparator(path);
    // "a/b.txt" gives "b.txt", "a/" gives an empty name, and a path without separators is returned
    // whole.
    return separator ? separator + 1 : path;
}

// The text before the last separator; empty when there is none or it is the
// first character.
std::string FilenameDirectory(const char* path)
{
    const char* separator = LastSeparator(path);
    // The separator itself is left out: "a/b/c.txt" gives "a/b".
    return separator ? std::string(path, separator) : std::string();
}

// The extension with its dot, taken from the last part of the path only.
std::string FilenameExtension(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    const char* separator = LastSeparator(path);
    // In "a.b/c" the dot lies before the separator and belongs to the folder, so there is no
    // extension; "a/b.tar.gz" gives ".gz".
    return dot && dot > separator ? dot : "";
}

// The folder of a name, or of the file it names in the save area (else the
// bundle) when it has none; separator is the one that ended the folder.
std::string FolderOf(const char* path, char* separator)
{
    const char* last = LastSeparator(path);
    *separator = last ? *last : '/';
    std::string folder = FilenameDirectory(path);
    if (!folder.empty()) return folder;
    // Reached when the text holds no folder, as with "notes.txt". If that file exists, the folder
    // it was found in is returned; otherwise the result is empty.
    const std::string full = ExistingPath(path);
    if (full.empty()) return "";
    *separator = '/';
    return full.substr(0, full.rfind('/'));
}

QS_BUILTIN(F_FilenameName)
{
    if (!Arg_Need(argc, 1, "filename_name")) return;
    const char* path = Arg_String(args, 0);
    SetText(result, path ? FilenameName(path) : "");
}

QS_BUILTIN(F_FilenameDir)
{
    if (!Arg_Need(argc, 1, "filename_dir")) return;
    const char* path = Arg_String(args, 0);
    if (!path) {
        // A null path is a fatal error here and in F_FilenamePath, while filename_name and
        // filename_ext answer it with "".
        FatalRuntimeError("null string passed to filename_dir");
        return;
    }
    char separator;
    std::string folder = FolderOf(path, &separator);
    // Doubled separators leave one behind: "a//b" gives "a/" and here becomes "a". A folder that
    // is just "/" is kept, since removing it would leave nothing.
    if (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
    SetText(result, folder);
}

QS_BUILTIN(F_FilenamePath)
{
    if (!Arg_Need(argc, 1, "filename_path")) return;
    const char* path = Arg_String(args, 0);
    if (!path) {
        FatalRuntimeError("null string passed to filename_path");
        return;
    }
    char separator;
    std::string folder = FolderOf(path, &separator);
    // Puts back the kind of separator the path was written with, so "a\b" gives "a\". An empty
    // folder gets none, as a lone "/" would name the root.
    if (!folder.empty()) folder.push_back(separator);
    SetText(result, folder);
}

// No drive letters here, but a name written with one ("c:\games") keeps it.
QS_BUILTIN(F_FilenameDrive)
{
    if (!Arg_Need(argc, 1, "filename_drive")) return;
    const char* path = Arg_String(args, 0);
    // Setting bit 0x20 folds capital letters onto small ones, so "C:" passes like "c:". The second
    // character is read only after the first proved to be a letter, so an empty string is not read
    // past its end.
    const bool drive = path && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':';
    SetText(result, drive ? std::string(path, 2) : "");
}

QS_BUILTIN(F_FilenameExt)
{
    if (!Arg_Need(argc, 1, "filename_ext")) return;
    const char* path = Arg_String(args, 0);
    SetText(result, path ? FilenameExtension(path) : "");
}

QS_BUILTIN(F_FilenameChangeExt)
{
    if (!Arg_Need(argc, 2, "filename_change_ext")) return;
    const char* path = Arg_String(args, 0);
    const char* extension = Arg_String(args, 1);
    // A null extension works like an empty one, which removes the extension the path has.
    if (!extension) extension = "";
    if (!path) {
        SetText(result, "");
        return;
    }
    const std::string current = FilenameExtension(path);
    // From "a.txt" and ".bak" this makes "a.bak"; the cut is made by length, so an earlier ".txt"
    // in the path is left alone.
    if (!current.empty()) {
        // The new extension replaces the old one, dot and all.
        SetText(result, std::string(path, std::strlen(path) - current.size()) + extension);
        return;
    }
    // A path without an extension gets a dot where one is needed: "a" with "bak" and "a" with
    // ".bak" both give "a.bak". An empty extension adds nothing.
    const bool addDot = extension[0] && extension[0] != '.';
    SetText(result, std::string(path) + (addDot ? "." : "") + extension);
}

// ---------------------------------------------------------------- programs, environment, command line

// The argument text split into words at blanks; double quotes group a word.
std::vector<std::string> SplitArguments(const char* text)
{
    std::vector<std::string> words;
    std::string word;
    // Kept apart from the text of the word so that a pair of quotes with nothing between them
    // still gives an empty word.
    bool inWord = false;
    bool quoted = false;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == '"') {
            // Quotes group but do not end a word: a"b c"d gives the single word ab cd. They are
            // dropped from the text, and there is no way to escape one.
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (*p == ' ' || *p == '\t')) {
            // Without the test, each extra blank between two words would add an empty word.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(*p);
            inWord = true;
        }
    }
    // The last word has no blank after it to store it; this also takes in a word whose quote was
    // left open.
    if (inWord) words.push_back(word);
    return words;
}

// Passed as a callback to Host_StartProgram, next to the flag that says whether to wait.
void PumpMessages()
{
    Timing_PumpMessages();
}

QS_BUILTIN(F_ExecuteProgram)
{
    // The answer is 0 once the program has been started and -1 in each other case.
    ScriptValue_SetReal(result, -1);
    if (!Arg_Need(argc, 3, "execute_program")) return;
    const char* program = Arg_String(args, 0);
    const char* arguments = Arg_String(args, 1);
    const bool wait = Arg_Bool(args, 2);
    // The program stays one word, spaces and all.
    std::vector<std::string> words{program ? program : ""};
    for (std::string& word : SplitArguments(arguments)) words.push_back(std::move(word));
    if (Host_StartProgram(words, wait, PumpMessages)) {
        ScriptValue_SetReal(result, 0);
        return;
    }
    LogConsole->Output("Cannot execute %s\n", program ? program : "");
}

QS_BUILTIN(F_ExecuteShell)
{
    // Starts from success, the reverse of F_ExecuteProgram: a call with too few arguments or a
    // null program still answers 0, and -1 is kept for a failed open.
    ScriptValue_SetReal(result, 0);
    if (!Arg_Need(argc, 2, "execute_shell")) return;
    const char* program = Arg_String(args, 0);
    if (!program) return;
    if (Host_OpenWithShell(program, Arg_String(args, 1))) return;
    LogConsole->Output("Cannot execute %s\n", program);
    ScriptValue_SetReal(result, -1);
}

QS_BUILTIN(F_EnvironmentGetVariable)
{
    if (!Arg_Need(argc, 1, "environment_get_variable")) return;
    char* value = Platform_GetEnvironmentVariable(Arg_String(args, 0));
    ScriptValue_SetString(result, value ? value : "");
    // The buffer is this function's to free, and that has to wait until its text has been put into
    // result.
    if (value) QS_FREE(value);
}

QS_BUILTIN(F_ParameterCount)
{
    ScriptValue_SetReal(result, CommandLineTokens.count);
}

QS_BUILTIN(F_ParameterString)
{
    SetText(result, "");
    if (!Arg_Need(argc, 1, "parameter_string")) return;
    const int32_t n = Arg_Int32(args, 0);
    // With three tokens the valid numbers are 0 to 2; others, and a null token, leave the empty
    // text set above.
    if (n >= 0 && n < CommandLineTokens.count && CommandLineTokens.items[n]) SetText(result, CommandLineTokens.items[n]);
}

QS_BUILTIN(F_ZipUnzip)
{
    if (!Arg_Need(argc, 2, "zip_unzip")) return;
    ScriptValue_SetReal(result, Zip_Unzip(Arg_String(args, 0), Arg_String(args, 1)));
}
}  // namespace

// Gives code elsewhere a way to drop the search, as CloseSearch and s_search are visible in this
// file alone.
void FileSearch_Reset()
{
    CloseSearch();
}

void InitFileSystemFunctions()
{
    // A search left open by an earlier run would otherwise be continued by file_find_next.
    CloseSearch();
    // Static, so the rows stay valid after this function has returned.
    static const BuiltinRow kFunctions[] = {
        {"file_exists", F_FileExists, 1},
        {"file_delete", F_FileDelete, 1},
        {"file_rename", F_FileRename, 2},
        {"file_copy", F_FileCopy, 2},
        {"file_attributes", F_FileAttributes, 2},
        {"directory_exists", F_DirectoryExists, 1},
        {"directory_create", F_DirectoryCreate, 1},
        {"directory_destroy", F_DirectoryDestroy, 1},
        {"file_find_first", F_FileFindFirst, 2},
        {"file_find_next", F_FileFindNext, 0},
        {"file_find_close", F_FileFindClose, 0},
        {"filename_name", F_FilenameName, 1},
        {"filename_path", F_FilenamePath, 1},
        {"filename_dir", F_FilenameDir, 1},
        {"filename_drive", F_FilenameDrive, 1},
        {"filename_ext", F_FilenameExt, 1},
        {"filename_change_ext", F_FilenameChangeExt, 2},
        {"execute_program", F_ExecuteProgram, 3},
        {"execute_shell", F_ExecuteShell, 2},
        {"environment_get_variable", F_EnvironmentGetVariable, 1},
        {"parameter_count", F_ParameterCount, 0},
        {"parameter_string", F_ParameterString, 1},
        {"zip_unzip", F_ZipUnzip, 2},
    };
    CodeFunction_RegisterTable(kFunctions);
}
