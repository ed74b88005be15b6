#pragma once
// A system library loaded by the first call that needs it instead of with
// the runner. Every library linked to the runner is loaded, relocated and
// started before the first line of a game runs, and widens the scope every
// later symbol look-up walks (the GL driver's thousands among them), whether
// the game ever plays an MP3, reads a CD, unzips, translates a shader or
// calls an extension, or not. For the host layer's own use.
#include <dlfcn.h>

#include <mutex>
#include <string>

#include "Host/Host_Log.h"

class HostOnUse {
public:
    // file: the library's file name, searched for as the system's loader
    // does; what: its purpose, for the message when it cannot be loaded.
    constexpr HostOnUse(const char* file, const char* what) : file_(file), what_(what) {}

    // Loads the library once per process, by the first caller, and hands it
    // to bind(*this), which looks its calls up with Find. True when the
    // library and every call were found; otherwise false at every call, the
    // reason logged once.
    template <typename Bind>
    bool Load(Bind&& bind)
    {
        std::call_once(once_, [&] {
            handle_ = dlopen(file_, RTLD_NOW | RTLD_LOCAL);
            if (!handle_) {
                const char* reason = dlerror();
                Fail(std::string("could not be loaded: ") + (reason ? reason : file_));
                return;
            }
            // Kept loaded when complete: what it hands out (handles, decoders,
            // threads) lives as long as the process.
            if (bind(*this)) {
                ready_ = true;
            } else {
                dlclose(handle_);
                handle_ = nullptr;
            }
        });
        return ready_;
    }

    // Sets call to the library's function (or object) name; false, with the
    // reason logged, when the library has none.
    template <typename F>
    bool Find(F& call, const char* name)
    {
        call = reinterpret_cast<F>(dlsym(handle_, name));
        if (!call) Fail(std::string("has no ") + name);
        return call != nullptr;
    }

    // Why the library is not in use, empty while it is or before its first use.
    const std::string& Error() const { return error_; }

private:
    void Fail(const std::string& reason)
    {
        if (!error_.empty()) return;
        error_ = std::string("The ") + what_ + " (" + file_ + ") " + reason;
        Host_Log("%s\n", error_.c_str());
    }

    const char* file_;
    const char* what_;
    std::once_flag once_;
    void* handle_ = nullptr;
    bool ready_ = false;
    std::string error_;
};
