#include "Host/Host_Library.h"

#include <dlfcn.h>
#include <ffi.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "Host/Host_OnUse.h"
#include "Host/Host_SafeFile.h"

// A library is the loader's own handle.
namespace {
void* Handle(HostLibrary* library)
{
    return reinterpret_cast<void*>(library);
}

// The call library is loaded by the first call shape a game prepares: most
// games call no native code.
struct FfiCalls {
    decltype(&ffi_prep_cif) prep_cif;
    decltype(&ffi_call) call;
    ffi_type* pointer;
    ffi_type* real;
};
FfiCalls s_ffi;
HostOnUse s_ffiLibrary("libffi.so.8", "native call library");

bool StartFfi()
{
    return s_ffiLibrary.Load([](HostOnUse& library) {
        return library.Find(s_ffi.prep_cif, "ffi_prep_cif") && library.Find(s_ffi.call, "ffi_call") &&
               library.Find(s_ffi.pointer, "ffi_type_pointer") && library.Find(s_ffi.real, "ffi_type_double");
    });
}

// The loader keeps the error number of a failed load to itself (errno is not
// set), but ends its text with the number's description when there is one
// ("<file>: cannot open shared object file: No such file or directory"): the
// number is found again from it. A file refused for what it holds ("invalid
// ELF header") has none and counts as no library: ENOEXEC.
int ErrorNumberOf(const char* reason)
{
    const char* tail = std::strrchr(reason, ':');
    if (!tail) return ENOEXEC;
    tail += std::strspn(tail, ": ");
    char text[256];
    for (int number = 1; number < 256; ++number)
        if (std::strcmp(tail, strerror_r(number, text, sizeof text)) == 0) return number;
    return ENOEXEC;
}
}  // namespace

struct HostCallShape {
    ffi_cif cif;
    int argc;
    bool isText[kHostCallMaxArguments];
    bool textResult;
    ffi_type* types[kHostCallMaxArguments];
};

HostLibrary* HostLibrary_Open(const char* path, int* errorCode, char* error, int errorSize)
{
    // The loader takes no name, or an empty one, as the running program itself: no library has such a name.
    if (!path || !path[0]) {
        std::snprintf(error, static_cast<size_t>(errorSize), ": cannot open shared object file: %s", std::strerror(ENOENT));
        *errorCode = ENOENT;
        return nullptr;
    }
    char* folder = getcwd(nullptr, 0);
    Host_SafeFile_Settle(path);
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    const char* reason = handle ? nullptr : dlerror();
    if (folder) {
        // A library that moved the process elsewhere while starting must not
        // change where the game's relative paths lead.
        const int restored = chdir(folder);
        (void)restored;  // the folder was ours a moment ago; nothing better to go back to
        std::free(folder);
    }
    if (!handle) {
        if (!reason) reason = "unknown error";
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", reason);
        *errorCode = ErrorNumberOf(reason);
        return nullptr;
    }
    return reinterpret_cast<HostLibrary*>(handle);
}

void* HostLibrary_Symbol(HostLibrary* library, const char* name)
{
    if (!library || !name) return nullptr;
    return dlsym(Handle(library), name);
}

void HostLibrary_Close(HostLibrary* library)
{
    if (!library) return;
    dlclose(Handle(library));
}

HostCallShape* HostCall_Prepare(int argc, const bool* isText, bool textResult)
{
    if (argc < 0 || argc > kHostCallMaxArguments || !StartFfi()) return nullptr;
    auto* shape = new (std::nothrow) HostCallShape();
    if (!shape) return nullptr;
    shape->argc = argc;
    shape->textResult = textResult;
    for (int k = 0; k < argc; ++k) {
        shape->isText[k] = isText[k];
        shape->types[k] = isText[k] ? s_ffi.pointer : s_ffi.real;
    }
    if (s_ffi.prep_cif(&shape->cif, FFI_DEFAULT_ABI, static_cast<unsigned>(argc), textResult ? s_ffi.pointer : s_ffi.real,
                       shape->types) != FFI_OK) {
        delete shape;
        return nullptr;
    }
    return shape;
}

void HostCall_Free(HostCallShape* shape)
{
    delete shape;
}

HostCallResult HostCall_Invoke(const HostCallShape* shape, void* entry, const double* reals,
                               const char* const* texts)
{
    void* values[kHostCallMaxArguments];
    for (int k = 0; k < shape->argc; ++k)
        values[k] = shape->isText[k] ? static_cast<void*>(const_cast<const char**>(&texts[k]))
                                     : static_cast<void*>(const_cast<double*>(&reals[k]));
    HostCallResult result{0.0, nullptr};
    // The cif is only read by ffi_call.
    auto* cif = const_cast<ffi_cif*>(&shape->cif);
    if (shape->textResult) {
        void* text = nullptr;
        s_ffi.call(cif, FFI_FN(entry), &text, values);
        result.text = static_cast<const char*>(text);
    } else {
        s_ffi.call(cif, FFI_FN(entry), &result.real, values);
    }
    return result;
}
