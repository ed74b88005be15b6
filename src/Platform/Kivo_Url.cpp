#include "Platform/Kivo_Url.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "Base/Console.h"
#include "Base/ErrorReport.h"
#include "Base/UTF8.h"
#include "Code/Code_Arguments.h"
#include "Code/Code_Function.h"
#include "Code/Code_Value.h"
#include "Host/Host_Process.h"
#include "IO/LoadSave.h"

namespace {
constexpr int kPathSize = LOADSAVE_PATH_SIZE;
// The opener's command line holds at most this many UTF-16 units.
constexpr size_t kMaxUrlUnits = 1024;

size_t Utf16Units(const char* text)
{
    size_t units = 0;
    while (const uint32_t c = UTF8_DecodeAdvance(&text)) units += c >= 0x10000 ? 2 : 1;
    return units;
}

double Fail(const char* reason)
{
    LogConsole->Output("%s\n", reason);
    ReportRuntimeError("Could not launch openUrl", false);
    return 1;
}

// A name without a protocol: its path in the save area, else in the bundle;
// false when it is in neither.
bool LocalFilePath(const char* name, char (&path)[kPathSize])
{
    path[0] = '\0';
    if (LoadSave_SaveFileExists(name))
        LoadSave_FindSavePath(path, kPathSize, name);
    else if (LoadSave_BundleFileExists(name))
        LoadSave_MakeBundlePath(path, kPathSize, name);
    else
        return false;
    return true;
}

// A URL's protocol: a letter, then letters, digits, '+', '-' or '.', up to
// the first ':'. One letter is a drive letter; a name such as "/a:b/c" (a
// file name may hold ':') has none and names a file.
bool HasProtocol(const char* text)
{
    const char* colon = std::strchr(text, ':');
    if (!colon || colon - text < 2 || !std::isalpha(static_cast<unsigned char>(text[0]))) return false;
    for (const char* c = text + 1; c < colon; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '+' && *c != '-' && *c != '.') return false;
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = char(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// The file name a file: URL holds ("file:name", "file:/path",
// "file:///path", "file://localhost/path"), its %XX escapes decoded; false
// for a file of another host or a name holding a NUL.
bool FileUrlName(const char* url, std::string& name)
{
    const char* rest = url + 5;
    if (std::strncmp(rest, "//", 2) == 0) {
        rest += 2;
        const char* slash = std::strchr(rest, '/');
        if (!slash) return false;
        const std::string host(rest, slash);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) return false;
        rest = slash;
    }
    name.clear();
    for (const char* c = rest; *c; ++c) {
        const int high = c[0] == '%' ? HexDigit(c[1]) : -1;
        const int low = high >= 0 ? HexDigit(c[2]) : -1;
        if (low < 0) {
            name += *c;
            continue;
        }
        if (high == 0 && low == 0) return false;
        name += char(high * 16 + low);
        c += 2;
    }
    return !name.empty();
}

QS_BUILTIN(F_UrlOpen)
{
    ScriptValue_SetReal(result, 0);
    if (argc != 1) {
        ReportRuntimeError("Illegal argument count", false);
        return;
    }
    if (args[0].Kind() != VALUE_STRING) {
        ReportRuntimeError("Illegal argument type", false);
        return;
    }
    const char* text = Arg_String(args, 0);
    if (!text) text = "";
    // No protocol: a file of the game.
    if (!HasProtocol(text)) {
        char path[kPathSize];
        if (!LocalFilePath(text, path)) {
            ReportRuntimeError("Protocol missing from URL. Should start with http, https, mailto etc or reference a "
                               "saved or included file.",
                               false);
            return;
        }
        // A path that could not be made falls through to the text as given.
        if (path[0]) {
            ScriptValue_SetReal(result, OpenURL((std::string("file://") + path).c_str()));
            return;
        }
    }
    // A file URL names a file as any name does: the opener, resolving it
    // against a folder of its own, could reach any file.
    if (strncasecmp(text, "file:", 5) == 0) {
        std::string name;
        char path[kPathSize];
        if (!FileUrlName(text, name) || !LocalFilePath(name.c_str(), path) || !path[0]) {
            ReportRuntimeError("file URL names no saved or included file.", false);
            return;
        }
        ScriptValue_SetReal(result, OpenURL((std::string("file://") + path).c_str()));
        return;
    }
    ScriptValue_SetReal(result, OpenURL(text));
}

// The longer forms take the first argument alone.
QS_BUILTIN(F_UrlOpenExt)
{
    F_UrlOpen(result, self, other, argc > 0 ? 1 : 0, args);
}

QS_BUILTIN(F_UrlGetDomain) { ScriptValue_SetString(result, "localhost"); }

const BuiltinRow kFunctions[] = {
    {"Kivo_OpenURL", F_UrlOpen, 1},  {"Kivo_OpenURL_ext", F_UrlOpenExt, 2}, {"Kivo_OpenURL_full", F_UrlOpenExt, 3},
    {"url_open", F_UrlOpen, 1},      {"url_open_ext", F_UrlOpenExt, 2},     {"url_open_full", F_UrlOpenExt, 3},
    {"url_get_domain", F_UrlGetDomain, 1},
};
}  // namespace

std::string Kivo_TidyUrl(const char* url)
{
    std::string text = url ? url : "";
    for (char& c : text)
        if (c == '\\') c = '/';
    size_t at = 0;
    while ((at = text.find("//", at)) != std::string::npos) {
        if (at > 0 && text[at - 1] == ':') {
            // A file URL's empty host leaves three slashes before an absolute path.
            const bool file = at >= 5 && strncasecmp(text.c_str() + at - 5, "file:", 5) == 0;
            at += file && text.compare(at, 3, "///") == 0 ? 2 : 1;
        } else {
            text.erase(at, 1);
        }
    }
    return text;
}

double OpenURL(const char* url)
{
    const std::string tidy = Kivo_TidyUrl(url);
    if (Utf16Units(tidy.c_str()) >= kMaxUrlUnits) return Fail("OpenURL: URL too long for the command line.");
    if (!Host_OpenUrl(tidy.c_str())) return Fail("OpenURL: Failed to start the URL opener.");
    return 0;
}

void InitKivoUrlFunctions()
{
    CodeFunction_RegisterTable(kFunctions);
}
