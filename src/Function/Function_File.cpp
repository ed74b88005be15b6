/*
 * Gives scripts three kinds of file: numbered binary slots, numbered text slots and one legacy
 * stream without a number. An open call finds a free slot, turns the name into a full path, opens
 * a handle and returns the slot number, or -1 on failure. Later calls pass that number back, and
 * Binary or Text turns it into a slot or reports an error and yields null. The slot tables are
 * shared by the whole program, so a slot stays taken until it is closed or the tables are emptied.
 * A legacy open that succeeds takes the place of the stream before it.
 */
#include "Function/Function_File.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/MemoryManager.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Function/Function_FileFormats.h"
#include "Function/Function_FileSystem.h"
#include "Function/Function_Ini.h"
#include "Host/Host_Paths.h"
#include "Host/Host_SafeFile.h"
#include "IO/LoadSave.h"
#include "IO/LoadSaveFOpen.h"
#include "Options/Options_Strings.h"

namespace {
// Searches for a free slot start at 1, so 31 binary and 31 text files can be open at once, and 0
// is left over to mean failure in FreeTextSlot.
constexpr int kFileSlots = 32;  // slot 0 is never a game's binary or text file
constexpr int kPathSize = LOADSAVE_PATH_SIZE;

// Binary modes: 0 read, 1 write, 2 read and write; other values open like 2
// but neither read nor write bytes.
struct BinaryFile {
    // The full path, not the name the script gave. It is owned by the slot and changed through
    // Runner_ReplaceText; F_FileBinRewrite opens the file again by it.
    char* name;
    int32_t mode;
    LoadSaveFile* handle;
    // Marks the slot as taken. The search for a free slot and the check in Binary go by this flag,
    // not by the handle.
    bool open;
};
// Static storage starts zeroed, so before the first run each slot counts as closed.
BinaryFile s_binary[kFileSlots];

// Closed is 0 so that a zeroed slot is a closed one.
enum TextState : int32_t { TEXT_CLOSED = 0, TEXT_READ = 1, TEXT_WRITE = 2 };
struct TextFile {
    char* name;
    LoadSaveFile* handle;
    // Both the open flag and the direction. Text compares it for equality, so one slot serves
    // reading or writing, not both.
    int32_t state;
};
TextFile s_text[kFileSlots];

// The legacy file (text slot 0 of the original table) is a plain stream.
struct LegacyFile {
    char* name;
    std::FILE* stream;
    int32_t state;
};
LegacyFile s_legacy;

void SetReal(ScriptValue* result, double value)
{
    ScriptValue_SetReal(result, value);
}

// The text is passed without its length, so it ends at the first zero byte inside it.
void SetText(ScriptValue* result, const std::string& text)
{
    ScriptValue_SetString(result, text.c_str());
}

// The handlers carry on after a report, so each has to leave by itself before it touches a file
// that is not there.
void Report(const char* message)
{
    ReportRuntimeError(message, false);
}

void CloseText(TextFile& file)
{
    // A closed slot is left alone, so closing twice does no harm and File_Reset can run this over
    // the whole table.
    if (file.state == TEXT_CLOSED) return;
    Runner_ReplaceText(&file.name, nullptr);
    LoadSaveFile_Close(file.handle);
    file.handle = nullptr;
    file.state = TEXT_CLOSED;
}

// The save-area path when the file is there, else the bundle path when it is
// there; *found tells whether either holds it. Without either, the save path
// when the file is to be written, else "" (the lookup said why).
std::string ExistingPath(const char* name, bool* found, bool writing)
{
    // Empty from the start, because the last branch leaves it untouched when a file to be read is
    // missing.
    char path[kPathSize] = "";
    *found = true;
    // The save area is asked first, so a saved copy hides a bundle file of the same name.
    if (LoadSave_SaveFileExists(name)) {
        LoadSave_FindSavePath(path, sizeof path, name);
    } else if (LoadSave_BundleFileExists(name)) {
        LoadSave_MakeBundlePath(path, sizeof path, name);
    } else {
        *found = false;
        if (writing) LoadSave_MakeSavePath(path, sizeof path, name);
    }
    return path;
}

std::string SavePath(const char* name)
{
    char path[kPathSize];
    LoadSave_MakeSavePath(path, sizeof path, name);
    return path;
}

// ---------------------------------------------------------------- binary files

BinaryFile* Binary(ScriptValue* args, const char* message)
{
    const int32_t id = Arg_Int32(args, 0);
    // The range test has to stand before the array access; it also turns away slot 0 and negative
    // numbers.
    if (id > 0 && id < kFileSlots && s_binary[id].open) return &s_binary[id];
    Report(message);
    return nullptr;
}

// The handle is cleared so that a later open of this slot does not close it a second time. The
// mode keeps its old value, which does not matter while open is false.
void CloseBinary(BinaryFile& file)
{
    LoadSaveFile_Close(file.handle);
    file.handle = nullptr;
    Runner_ReplaceText(&file.name, nullptr);
    file.open = false;
}

QS_BUILTIN(F_FileBinOpen)
{
    // This -1 stands until the last line, so each early return tells the script that the open
    // failed.
    SetReal(result, -1);
    const char* name = Arg_String(args, 0);
    const int32_t mode = Arg_Int32(args, 1);
    int slot = 1;
    while (slot < kFileSlots && s_binary[slot].open) ++slot;
    // With slots 1 to 31 all open the loop ends at 32, which is no valid index.
    if (slot == kFileSlots) {
        Report("Cannot open another file (maximum exceeded).");
        return;
    }
    BinaryFile& file = s_binary[slot];
    // A handle left in a slot that is not marked open would be lost when the slot is used again,
    // so it is closed first.
    if (file.handle) CloseBinary(file);
    Runner_ReplaceText(&file.name, nullptr);
    bool found = false;
    // A missing file gives an empty path in mode 0 and a save path in other modes. What follows
    // goes by the path, not by found.
    const std::string path = name ? ExistingPath(name, &found, mode != 0) : std::string();
    // A file can be created only in a folder that exists. Mode 0 creates nothing and skips this.
    if (mode != 0) EnsureFileDirectory(path.c_str());
    file.handle = path.empty() ? nullptr : LoadSaveFile_Open(path.c_str(), mode == 0 ? "rb" : mode == 1 ? "wb" : "rw");
    if (!file.handle) {
        LogConsole->Output("Error opening binary file %s\n", name ? name : "");
        return;
    }
    // Name, mode and flag are set once there is a handle, so a failed open leaves the slot free
    // for the next call.
    Runner_ReplaceText(&file.name, path.c_str());
    file.mode = mode;
    file.open = true;
    SetReal(result, slot);
}

QS_BUILTIN(F_FileBinClose)
{
    if (BinaryFile* file = Binary(args, "Trying to close unopened file.")) CloseBinary(*file);
}

QS_BUILTIN(F_FileBinRewrite)
{
    BinaryFile* file = Binary(args, "Trying to rewrite unopened file.");
    if (!file) return;
    LoadSaveFile_Close(file->handle);
    // Goes by the stored full path, so the name is not looked up again in the save area and the
    // bundle.
    file->handle = LoadSaveFile_Open(file->name, "wb+");
    LoadSaveFile_Seek(file->handle, 0, 0);
    // From here on the slot is for writing alone: one opened in mode 2 can no longer be read,
    // since F_FileBinReadByte wants mode 0 or 2.
    file->mode = 1;
}

QS_BUILTIN(F_FileBinPosition)
{
    if (BinaryFile* file = Binary(args, "File is not opened.")) SetReal(result, double(LoadSaveFile_Tell(file->handle)));
}

QS_BUILTIN(F_FileBinSize)
{
    BinaryFile* file = Binary(args, "File is not opened.");
    if (!file) return;
    // The size is found by moving to the end, so the position is kept and put back; without that
    // the next read would start at the end.
    const int64_t saved = LoadSaveFile_Tell(file->handle);
    SetReal(result, double(LoadSaveFile_Seek(file->handle, 0, 2)));
    LoadSaveFile_Seek(file->handle, saved, 0);
}

QS_BUILTIN(F_FileBinSeek)
{
    // The offset counts from the start of the file and is read as 64 bits, so it can pass the 2 GB
    // that a 32-bit number allows.
    if (BinaryFile* file = Binary(args, "File is not opened.")) LoadSaveFile_Seek(file->handle, Arg_Int64(args, 1), 0);
}

QS_BUILTIN(F_FileBinReadByte)
{
    BinaryFile* file = Binary(args, "File is not opened.");
    if (!file) return;
    uint8_t byte = 0;
    // The mode is tested before the read, so a file opened for writing is not touched. A wrong
    // mode and a read past the end both fall through to the report and a result of 0, which a
    // script cannot tell from a real zero byte.
    if ((file->mode == 0 || file->mode == 2) && LoadSaveFile_Read(&byte, 1, 1, file->handle) == 1) {
        SetReal(result, byte);
        return;
    }
    Report("Error reading byte.");
    SetReal(result, 0);
}

QS_BUILTIN(F_FileBinWriteByte)
{
    BinaryFile* file = Binary(args, "File is not opened.");
    // A slot in another mode is passed over without a report, unlike in F_FileBinReadByte.
    if (!file || (file->mode != 1 && file->mode != 2)) return;
    // The low eight bits are written: 300 becomes 44, 256 becomes 0 and -1 becomes 255.
    const uint8_t byte = uint8_t(Arg_Int64(args, 1) & 0xFF);
    LoadSaveFile_Write(&byte, 1, 1, file->handle);
}

// ---------------------------------------------------------------- text files

// The lowest closed text slot, its old name freed; 0 (reported) when none.
int FreeTextSlot()
{
    for (int slot = 1; slot < kFileSlots; ++slot) {
        if (s_text[slot].state == TEXT_CLOSED) {
            Runner_ReplaceText(&s_text[slot].name, nullptr);
            return slot;
        }
    }
    Report("Cannot open another file (maximum exceeded).");
    return 0;
}

void LogOpenFailure(const char* name)
{
    LogConsole->Output("ERROR!!! :: Failed to open file: %s\n", name ? name : "");
}

// Opens path in the slot with the mode; the slot number, or -1 (logged).
int32_t OpenText(int slot, const std::string& path, const char* mode, TextState state)
{
    // An empty path counts as a failed open, so callers need not test for it themselves.
    LoadSaveFile* handle = path.empty() ? nullptr : LoadSaveFile_Open(path.c_str(), mode);
    if (!handle) {
        LogOpenFailure(path.c_str());
        return -1;
    }
    // The name starts as null because Runner_ReplaceText replaces what the pointer holds.
    // Overwriting the old pointer loses nothing: the openers call FreeTextSlot first, and that has
    // freed it.
    s_text[slot] = TextFile{nullptr, handle, state};
    Runner_ReplaceText(&s_text[slot].name, path.c_str());
    return slot;
}

TextFile* Text(ScriptValue* args, TextState state)
{
    const int32_t id = Arg_Int32(args, 0);
    // The state must match exactly, so a slot open for writing is turned away when a read asks for
    // it, with the message for reading.
    if (id > 0 && id < kFileSlots && s_text[id].state == state) return &s_text[id];
    Report(state == TEXT_READ ? "File is not opened for reading." : "File not opened for writing.");
    return nullptr;
}

QS_BUILTIN(F_FileTextOpenRead)
{
    SetReal(result, -1);
    const char* name = Arg_String(args, 0);
    const int slot = FreeTextSlot();
    if (!slot) return;
    bool found = false;
    const std::string path = name ? ExistingPath(name, &found, false) : std::string();
    // Stops before OpenText so that the log shows the script's own name; an empty path would be
    // logged as nothing.
    if (!found) {
        LogOpenFailure(name);
        return;
    }
    SetReal(result, OpenText(slot, path, "rt", TEXT_READ));
}

QS_BUILTIN(F_FileTextOpenWrite)
{
    SetReal(result, -1);
    const char* name = Arg_String(args, 0);
    const int slot = FreeTextSlot();
    if (!slot) return;
    // The bundle is not asked, since whatever the file held is replaced anyway.
    const std::string path = SavePath(name);
    EnsureFileDirectory(path.c_str());
    SetReal(result, OpenText(slot, path, "w", TEXT_WRITE));
}

QS_BUILTIN(F_FileTextOpenAppend)
{
    SetReal(result, -1);
    const char* name = Arg_String(args, 0);
    const int slot = FreeTextSlot();
    if (!slot) return;
    const std::string path = SavePath(name);
    // A file that only the bundle holds is copied into the save area first,
    // so the append never touches the bundle.
    if (!path.empty() && !LoadSave_SaveFileExists(name) && LoadSave_BundleFileExists(name)) {
        uint32_t size = 0;
        // The bytes belong to this function and are freed once written. When the read yields
        // nothing, no copy is made and the append goes on without it.
        if (uint8_t* data = LoadSave_ReadBundleFile(name, &size)) {
            LoadSave_WriteSaveFile(path.c_str(), data, size);
            QS_FREE(data);
        }
    }
    EnsureFileDirectory(path.c_str());
    // The mode would allow reading too, but the slot is marked for writing, so Text refuses reads
    // from it.
    SetReal(result, OpenText(slot, path, "a+", TEXT_WRITE));
}

QS_BUILTIN(F_FileTextOpenFromString)
{
    SetReal(result, -1);
    const int slot = FreeTextSlot();
    if (!slot) return;
    // Leaving here costs no slot: FreeTextSlot only finds one, and it counts as taken once its
    // state is set.
    if (args[0].Kind() != VALUE_STRING) {
        LogConsole->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const char* text = ScriptValue_StringText(&args[0]);
    // The length is measured up to the first zero byte; a null text opens as an empty file.
    LoadSaveFile* handle = LoadSaveFile_OpenMemory(text, text ? std::strlen(text) : 0);
    if (!handle) return;
    s_text[slot] = TextFile{nullptr, handle, TEXT_READ};
    // There is no path behind a memory file, so a fixed label is kept as its name.
    Runner_ReplaceText(&s_text[slot].name, "FileFromString");
    SetReal(result, slot);
}

QS_BUILTIN(F_FileTextClose)
{
    const int32_t id = Arg_Int32(args, 0);
    // Numbers outside 1 to 31 are reported. A number in range whose slot is closed passes quietly
    // through CloseText.
    if (id <= 0 || id >= kFileSlots) {
        Report("Trying to close text file that has not been opened.");
        return;
    }
    CloseText(s_text[id]);
}

QS_BUILTIN(F_FileTextReadString)
{
    TextFile* file = Text(args, TEXT_READ);
    if (!file) return;
    // With "ab", CR, LF, "cd" in the file, this gives "ab" and stays before the CR; a second call
    // gives "" there. file_text_readln then takes the CR and LF, and the next call starts at "cd".
    std::string text;
    // The line break that ends the text stays unread; bytes 0xFF are left out.
    while (!LoadSaveFile_Eof(file->handle)) {
        const int32_t c = LoadSaveFile_GetChar(file->handle);
        if (c == '\r' || c == '\n') {
            LoadSaveFile_Seek(file->handle, -1, 1);
            break;
        }
        // A character value of -1 also has 0xFF as its low byte, so the same test keeps it out of
        // the text.
        if ((c & 0xFF) != 0xFF) text.push_back(char(c));
    }
    SetText(result, text);
}

QS_BUILTIN(F_FileTextReadLn)
{
    TextFile* file = Text(args, TEXT_READ);
    if (!file) return;
    std::string text;
    while (!LoadSaveFile_Eof(file->handle)) {
        const int32_t c = LoadSaveFile_GetChar(file->handle);
        // The line break is part of the returned text, CR included. A lone CR does not end the
        // line here, while it does in F_FileTextReadString.
        text.push_back(char(c));
        if (c == '\n') break;
    }
    SetText(result, text);
}

QS_BUILTIN(F_FileTextReadReal)
{
    TextFile* file = Text(args, TEXT_READ);
    if (!file) return;
    // Starts at 0, which is what the script gets if the read stores nothing.
    double value = 0;
    LoadSaveFile_ReadReal(file->handle, &value);
    SetReal(result, value);
}

QS_BUILTIN(F_FileTextEof)
{
    if (TextFile* file = Text(args, TEXT_READ)) SetReal(result, LoadSaveFile_Eof(file->handle) ? 1 : 0);
}

QS_BUILTIN(F_FileTextEoln)
{
    if (TextFile* file = Text(args, TEXT_READ)) SetReal(result, LoadSaveFile_Eoln(file->handle) ? 1 : 0);
}

QS_BUILTIN(F_FileTextWriteString)
{
    TextFile* file = Text(args, TEXT_WRITE);
    if (!file) return;
    LoadSaveFile_WriteString(file->handle, Arg_String(args, 1));
}

QS_BUILTIN(F_FileTextWriteReal)
{
    TextFile* file = Text(args, TEXT_WRITE);
    if (!file) return;
    char text[64];
    // Six significant digits and a blank to part the number from the next: 3.14159265 becomes
    // "3.14159 " and 1234567 becomes "1.23457e+06 ". Both are far below the 64 characters of the
    // buffer.
    const int n = std::snprintf(text, sizeof text, "%g ", Arg_Real(args, 1));
    if (n > 0) LoadSaveFile_Write(text, 1, size_t(n), file->handle);
}

QS_BUILTIN(F_FileTextWriteLn)
{
    // Two bytes, CR and LF, on any platform; the legacy file_writeln gives its stream a plain
    // newline instead.
    if (TextFile* file = Text(args, TEXT_WRITE)) LoadSaveFile_Write("\r\n", 1, 2, file->handle);
}

// ---------------------------------------------------------------- the legacy file

void CloseLegacy()
{
    // The C library does not allow closing a null stream, so the test lets this run when nothing
    // is open.
    if (s_legacy.stream) std::fclose(s_legacy.stream);
    s_legacy.stream = nullptr;
    Runner_ReplaceText(&s_legacy.name, nullptr);
    s_legacy.state = TEXT_CLOSED;
}

// Opens the name as given for writing; a stream that cannot be opened is
// reported and never used.
void OpenLegacyForWriting(const char* name, const char* mode, const char* message)
{
    // Comes before CloseLegacy, so a null name leaves the current legacy file open, while a
    // refused name further down has already closed it.
    if (!name) {
        Report(message);
        return;
    }
    // Closing first flushes the old stream, which matters when the same file is opened again.
    CloseLegacy();
    // Names are taken as given, but the runner's own folder is no game's.
    if (LoadSave_RunnersOwn(name)) {
        LogConsole->Output("Error! not allowing save with filename '%s'\n", name);
        Report(message);
        return;
    }
    // A save of the same name waiting for the step's end must not land over what is written here.
    Host_SafeFile_SettleToWrite(name);
    s_legacy.stream = std::fopen(name, mode);
    if (!s_legacy.stream) {
        Report(message);
        return;
    }
    Runner_ReplaceText(&s_legacy.name, name);
    // Set after the stream is open, so a failed open leaves the state closed and later writes are
    // reported.
    s_legacy.state = TEXT_WRITE;
}

// The message is a parameter because F_FileEof words its error differently from the readers.
bool LegacyReadable(const char* message = "File not opened for reading.")
{
    if (s_legacy.state == TEXT_READ && s_legacy.stream) return true;
    Report(message);
    return false;
}

bool LegacyWritable()
{
    if (s_legacy.state == TEXT_WRITE && s_legacy.stream) return true;
    Report("File not opened for writing.");
    return false;
}

QS_BUILTIN(F_FileOpenRead)
{
    const char* name = Arg_String(args, 0);
    CloseLegacy();
    if (name && LoadSave_RunnersOwn(name)) {
        LogConsole->Output("Error! not allowing lookup of filename '%s'\n", name);
        return;
    }
    s_legacy.stream = Host_OpenForReading(name);
    // A file that cannot be opened is not reported here. The state stays closed, so the first read
    // reports it.
    if (!s_legacy.stream) return;
    Runner_ReplaceText(&s_legacy.name, name);
    s_legacy.state = TEXT_READ;
}

QS_BUILTIN(F_FileOpenWrite)
{
    OpenLegacyForWriting(Arg_String(args, 0), "w+", "Error opening file for writing.");
}

QS_BUILTIN(F_FileOpenAppend)
{
    OpenLegacyForWriting(Arg_String(args, 0), "a+", "Error opening file for appending.");
}

QS_BUILTIN(F_FileClose)
{
    if (s_legacy.state != TEXT_CLOSED) CloseLegacy();
}

// Up to 1023 characters of a line; keepLineEnd keeps the LF that ends it,
// otherwise a CR or LF ends it and is consumed.
std::string ReadLegacyLine(bool keepLineEnd)
{
    std::string text;
    int c;
    // The length is tested before a character is taken, so none is lost at the limit: a line of
    // 1500 characters comes back as 1023 and then 477.
    while (text.size() < 1023 && (c = std::fgetc(s_legacy.stream)) != EOF) {
        if (!keepLineEnd && (c == '\r' || c == '\n')) break;
        text.push_back(char(c));
        if (c == '\n') break;
    }
    return text;
}

QS_BUILTIN(F_FileReadString)
{
    if (LegacyReadable()) SetText(result, ReadLegacyLine(false));
}

QS_BUILTIN(F_FileReadLn)
{
    if (LegacyReadable()) SetText(result, ReadLegacyLine(true));
}

QS_BUILTIN(F_FileReadReal)
{
    if (!LegacyReadable()) return;
    double value = 0;
    // Blanks and line breaks before the number are skipped by the scan; text that is no number
    // gives 0.
    if (std::fscanf(s_legacy.stream, "%lf", &value) != 1) value = 0;
    SetReal(result, value);
}

QS_BUILTIN(F_FileEof)
{
    if (!LegacyReadable("File is not opened for reading.")) return;
    // The end shows only once a read meets it, so look one character ahead.
    const int c = std::fgetc(s_legacy.stream);
    // The character is put back so that the next read still gets it. One character of push-back is
    // what the C library guarantees, and one is all this needs.
    if (c != EOF) std::ungetc(c, s_legacy.stream);
    SetReal(result, c == EOF ? 1 : 0);
}

QS_BUILTIN(F_FileWriteString)
{
    if (!LegacyWritable()) return;
    const char* text = Arg_String(args, 0);
    // The script's text is an argument, not the format, so a percent sign in it is written as it
    // stands.
    std::fprintf(s_legacy.stream, "%s", text ? text : "");
}

QS_BUILTIN(F_FileWriteReal)
{
    // Four decimals, padded with blanks on the left to ten characters: 3.14159 becomes "
    // 3.1416". A longer number is written in full, with no blank before it.
    if (LegacyWritable()) std::fprintf(s_legacy.stream, "%10.4f", Arg_Real(args, 0));
}

QS_BUILTIN(F_FileWriteLn)
{
    if (LegacyWritable()) std::fputs("\n", s_legacy.stream);
}

// The legacy calls list no file number among their arguments, since there is just the one stream;
// file_write_string takes its text first, where file_text_write_string takes the number first.
const BuiltinRow kFunctions[] = {
    {"file_bin_open", F_FileBinOpen, 2},
    {"file_bin_rewrite", F_FileBinRewrite, 1},
    {"file_bin_close", F_FileBinClose, 1},
    {"file_bin_position", F_FileBinPosition, 1},
    {"file_bin_size", F_FileBinSize, 1},
    {"file_bin_seek", F_FileBinSeek, 2},
    {"file_bin_read_byte", F_FileBinReadByte, 1},
    {"file_bin_write_byte", F_FileBinWriteByte, 2},
    {"file_text_open_read", F_FileTextOpenRead, 1},
    {"file_text_open_write", F_FileTextOpenWrite, 1},
    {"file_text_open_append", F_FileTextOpenAppend, 1},
    {"file_text_open_from_string", F_FileTextOpenFromString, 1},
    {"file_text_close", F_FileTextClose, 1},
    {"file_text_read_string", F_FileTextReadString, 1},
    {"file_text_read_real", F_FileTextReadReal, 1},
    {"file_text_readln", F_FileTextReadLn, 1},
    {"file_text_eof", F_FileTextEof, 1},
    {"file_text_eoln", F_FileTextEoln, 1},
    {"file_text_write_string", F_FileTextWriteString, 2},
    {"file_text_write_real", F_FileTextWriteReal, 2},
    {"file_text_writeln", F_FileTextWriteLn, 1},
    {"file_open_read", F_FileOpenRead, 1},
    {"file_open_write", F_FileOpenWrite, 1},
    {"file_open_append", F_FileOpenAppend, 1},
    {"file_close", F_FileClose, 0},
    {"file_read_string", F_FileReadString, 0},
    {"file_read_real", F_FileReadReal, 0},
    {"file_readln", F_FileReadLn, 0},
    {"file_eof", F_FileEof, 0},
    {"file_write_string", F_FileWriteString, 1},
    {"file_write_real", F_FileWriteReal, 1},
    {"file_writeln", F_FileWriteLn, 0},
    {"load_csv", F_LoadCsv, 1, 1},
    {"json_encode", F_JsonEncode, 1},
    {"json_decode", F_JsonDecode, 1},
};
}  // namespace

void InitFileFunctions()
{
    // Handles still held from an earlier run are let go unwritten: their
    // game is over, as for a handle that was never closed.
    for (BinaryFile& file : s_binary) {
        LoadSaveFile_Discard(file.handle);
        Runner_ReplaceText(&file.name, nullptr);
        // Clears the whole slot, so the name has to be freed before this, or its pointer would be
        // lost.
        file = BinaryFile{};
    }
    for (TextFile& file : s_text) {
        LoadSaveFile_Discard(file.handle);
        Runner_ReplaceText(&file.name, nullptr);
        file = TextFile{};
    }
    // The legacy file is a plain stream, so unlike the handles above it is closed in the usual way
    // and its buffered text is written.
    CloseLegacy();
    CodeFunction_RegisterTable(kFunctions);
    InitFileSystemFunctions();
    InitIniFunctions();
}

void File_CloseAll()
{
    for (BinaryFile& file : s_binary) {
        // The flag keeps slots that are not in use away from the close.
        if (file.open) CloseBinary(file);
    }
}

void File_Reset()
{
    File_CloseAll();
    for (TextFile& file : s_text) CloseText(file);
    CloseLegacy();
}
