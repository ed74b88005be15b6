#include "Host/Host_ClipboardX.h"

// Compiled alone: the X headers define names that other files use.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {
// How often a wait asks whether the owner is still there: one that went away
// (or gave the selection to another) answers nothing more.
constexpr int kOwnerCheckMs = 50;
// More than this from an owner is no text: a game's string is not a store.
constexpr size_t kMostBytes = size_t(64) << 20;

using Clock = std::chrono::steady_clock;

struct Connection {
    std::mutex lock;  // the connection is used by one thread at a time
    Display* display = nullptr;
    bool tried = false;
    Window window = 0;  // never shown: owns the selection and receives answers
    Atom clipboard = 0, targets = 0, utf8 = 0, incr = 0, property = 0, stamp = 0;
    std::string text;  // what is served while this process owns the selection
    Time ownedSince = CurrentTime;  // the server's time at which text was offered
    bool serving = false;
};

// Never freed: the serving thread may still use it while the process ends.
Connection& s_x = *new Connection;
XErrorHandler s_previousHandler = nullptr;

// A requestor may go before its answer is written: the error that brings is
// this connection's and harms nothing. Other connections' errors go on.
int OnError(Display* display, XErrorEvent* error)
{
    if (display == s_x.display) return 0;
    return s_previousHandler ? s_previousHandler(display, error) : 0;
}

std::string Latin1ToUtf8(const unsigned char* bytes, size_t count)
{
    std::string out;
    for (size_t i = 0; i < count; ++i) {
        if (bytes[i] < 0x80) {
            out += static_cast<char>(bytes[i]);
        } else {
            out += static_cast<char>(0xC0 | (bytes[i] >> 6));
            out += static_cast<char>(0x80 | (bytes[i] & 0x3F));
        }
    }
    return out;
}

// Characters past Latin-1 (or bytes that start none) become '?'.
std::string Utf8ToLatin1(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const bool pair = (c & 0xE0) == 0xC0 && i + 1 < text.size() && (text[i + 1] & 0xC0) == 0x80;
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
        } else if (pair && c <= 0xC3) {
            out += static_cast<char>(((c & 0x1F) << 6) | (text[i + 1] & 0x3F));
            i += 2;
        } else {
            out += '?';
            ++i;
            while (i < text.size() && (text[i] & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

// Answers another program's request for the selection while this one owns it.
void Answer(const XSelectionRequestEvent& request)
{
    Connection& s = s_x;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = s.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // An old requestor names no property: the target stands for it.
    const Atom property = request.property != None ? request.property : request.target;
    // One request carries the text: the server's request size bounds what is served.
    const size_t most = static_cast<size_t>(std::max(XExtendedMaxRequestSize(s.display), XMaxRequestSize(s.display))) * 4 - 64;
    // A request for a time before this text was offered asks for an earlier
    // owner's text (or an earlier one of ours): it is refused. Times wrap.
    const bool earlier =
        request.time != CurrentTime && static_cast<int32_t>(static_cast<uint32_t>(request.time - s.ownedSince)) < 0;
    // Asked of the server, not kept from SelectionClear: a clear that comes
    // after this process took the selection back would be taken for a loss.
    if (request.selection == s.clipboard && !earlier && XGetSelectionOwner(s.display, s.clipboard) == s.window) {
        if (request.target == s.targets) {
            const Atom offered[] = {s.targets, s.utf8, XA_STRING};
            XChangeProperty(s.display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(offered), s.text.empty() ? 1 : 3);
            reply.property = property;
        } else if (!s.text.empty() && (request.target == s.utf8 || request.target == XA_STRING)) {
            const std::string bytes = request.target == s.utf8 ? s.text : Utf8ToLatin1(s.text);
            if (bytes.size() <= most) {
                XChangeProperty(s.display, request.requestor, property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
                reply.property = property;
            }
        }
    }
    XSendEvent(s.display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
}

void Handle(const XEvent& event)
{
    if (event.type == SelectionRequest) Answer(event.xselectionrequest);
}

// Handles every event the connection holds, so that the serving thread's
// wait on the descriptor sees whatever comes next. Called before the lock
// is given up.
void HandleAll()
{
    while (XPending(s_x.display) > 0) {
        XEvent event;
        XNextEvent(s_x.display, &event);
        Handle(event);
    }
    XFlush(s_x.display);
}

// Serves the game's text to other programs: the connection is read here
// whenever no read of the game's holds it. It also looks now and then without
// a wake-up: the display's library may have taken a request off the socket
// into its own queue, where the descriptor no longer shows it.
constexpr int kServeLookMs = 100;
void Serve()
{
    pollfd wait{ConnectionNumber(s_x.display), POLLIN, 0};
    for (;;) {
        if (poll(&wait, 1, kServeLookMs) < 0) continue;
        if (wait.revents & (POLLHUP | POLLERR | POLLNVAL)) return;
        std::lock_guard<std::mutex> hold(s_x.lock);
        HandleAll();
    }
}

void StartServing()
{
    if (s_x.serving) return;
    // The thread takes no signal: the runner's handlers run on its other threads.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    try {
        std::thread(Serve).detach();
        s_x.serving = true;
    } catch (const std::system_error&) {
        // No thread to spare: the text is still this process's, answered by nobody.
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

// Waits for an event that wanted accepts, handling the others, until the
// deadline or, unless owner is None, until owner no longer owns the selection.
template <typename Wanted>
bool WaitFor(Wanted wanted, Window owner, Clock::time_point deadline, XEvent* out)
{
    Connection& s = s_x;
    Clock::time_point nextCheck = Clock::now() + std::chrono::milliseconds(kOwnerCheckMs);
    for (;;) {
        while (XPending(s.display) > 0) {
            XNextEvent(s.display, out);
            if (wanted(*out)) return true;
            Handle(*out);
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline) return false;
        if (owner != None && now >= nextCheck) {
            if (XGetSelectionOwner(s.display, s.clipboard) != owner) return false;
            nextCheck = now + std::chrono::milliseconds(kOwnerCheckMs);
            continue;  // the round trip may have queued events
        }
        const auto until = std::min(deadline, nextCheck);
        const int ms = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
        pollfd wait{ConnectionNumber(s.display), POLLIN, 0};
        poll(&wait, 1, ms);
    }
}

// The server's time now, from the change of a property of the window: the
// selection is taken at a time of the server's, so that a request for an
// earlier time can be told (and refused) and the server orders the owners.
bool ServerTime(Clock::time_point deadline, Time* time)
{
    Connection& s = s_x;
    XChangeProperty(s.display, s.window, s.stamp, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XFlush(s.display);
    XEvent event;
    const auto changed = [&](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == s.window && e.xproperty.atom == s.stamp;
    };
    if (!WaitFor(changed, None, deadline, &event)) return false;
    *time = event.xproperty.time;
    return true;
}

// The property's whole value, deleted as it is read: its type, format and bytes.
bool TakeProperty(Atom* type, int* format, std::vector<unsigned char>* bytes)
{
    Connection& s = s_x;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(s.display, s.window, s.property, 0, static_cast<long>(kMostBytes / 4 + 1), True,
                           AnyPropertyType, type, format, &count, &after, &data) != Success)
        return false;
    // Items of format 32 are longs in memory, whatever their size on the wire.
    const size_t itemBytes = *format == 32 ? sizeof(long) : *format == 16 ? sizeof(short) : 1;
    bytes->assign(data, data + (data ? count * itemBytes : 0));
    if (data) XFree(data);
    return after == 0;
}

enum class Got { Value, Refused, Nothing };

// Asks owner for the selection as target and waits for the value, also when
// it comes in pieces (INCR). Refused when the owner answers that it has no
// such value; Nothing when it was too slow, went away or sent too much.
Got Convert(Window owner, Atom target, Clock::time_point deadline, Atom* type, std::vector<unsigned char>* value)
{
    Connection& s = s_x;
    XDeleteProperty(s.display, s.window, s.property);
    XConvertSelection(s.display, s.clipboard, target, s.property, s.window, CurrentTime);
    XFlush(s.display);
    XEvent event;
    const auto answered = [&](const XEvent& e) {
        return e.type == SelectionNotify && e.xselection.requestor == s.window && e.xselection.selection == s.clipboard &&
               e.xselection.target == target;
    };
    if (!WaitFor(answered, owner, deadline, &event)) return Got::Nothing;
    if (event.xselection.property == None) return Got::Refused;
    int format = 0;
    if (!TakeProperty(type, &format, value)) return Got::Nothing;
    if (*type == None) return Got::Refused;
    if (*type != s.incr) return Got::Value;
    // In pieces: each deletion of the property asks for the next; an empty
    // piece ends the value.
    XFlush(s.display);
    value->clear();
    const auto piece = [&](const XEvent& e) {
        return e.type == PropertyNotify && e.xproperty.window == s.window && e.xproperty.atom == s.property &&
               e.xproperty.state == PropertyNewValue;
    };
    for (;;) {
        if (!WaitFor(piece, owner, deadline, &event)) return Got::Nothing;
        std::vector<unsigned char> bytes;
        if (!TakeProperty(type, &format, &bytes)) return Got::Nothing;
        XFlush(s.display);
        if (*type == None) continue;  // not there after all: wait for the next piece
        if (bytes.empty()) return Got::Value;
        if (value->size() + bytes.size() > kMostBytes) return Got::Nothing;
        value->insert(value->end(), bytes.begin(), bytes.end());
    }
}

// What the owner of the moment offers: with text, its text too.
bool Read(bool withText, std::string* text)
{
    Connection& s = s_x;
    std::lock_guard<std::mutex> hold(s.lock);
    struct Done {
        ~Done() { HandleAll(); }
    } done;
    const Window owner = XGetSelectionOwner(s.display, s.clipboard);
    if (owner == s.window) {
        if (text) *text = s.text;
        return !s.text.empty();
    }
    if (owner == None) return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kHostClipboardXWaitMs);
    Atom type = None;
    std::vector<unsigned char> value;
    // An owner that does not list what it offers is asked for the text itself.
    std::vector<Atom> choices = {s.utf8, XA_STRING};
    switch (Convert(owner, s.targets, deadline, &type, &value)) {
    case Got::Nothing:
        return false;
    case Got::Refused:
        break;
    case Got::Value: {
        std::vector<Atom> offered(value.size() / sizeof(long));
        for (size_t i = 0; i < offered.size(); ++i) offered[i] = reinterpret_cast<const long*>(value.data())[i];
        std::erase_if(choices, [&](Atom a) { return std::find(offered.begin(), offered.end(), a) == offered.end(); });
        if (choices.empty()) return false;
        if (!withText) return true;
        break;
    }
    }
    for (const Atom target : choices) {
        const Got got = Convert(owner, target, deadline, &type, &value);
        if (got == Got::Nothing) return false;
        if (got == Got::Refused || (type != s.utf8 && type != XA_STRING)) continue;
        if (text) *text = type == XA_STRING ? Latin1ToUtf8(value.data(), value.size()) : std::string(value.begin(), value.end());
        return true;
    }
    return false;
}
}  // namespace

bool HostClipboardX_Connect()
{
    Connection& s = s_x;
    std::lock_guard<std::mutex> hold(s.lock);
    if (s.display || s.tried) return s.display != nullptr;
    s.tried = true;
    s.display = XOpenDisplay(nullptr);
    if (!s.display) return false;
    s_previousHandler = XSetErrorHandler(OnError);
    s.window = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), -10, -10, 1, 1, 0, 0, 0);
    // The pieces of a value come as changes of the window's property.
    XSelectInput(s.display, s.window, PropertyChangeMask);
    s.clipboard = XInternAtom(s.display, "CLIPBOARD", False);
    s.targets = XInternAtom(s.display, "TARGETS", False);
    s.utf8 = XInternAtom(s.display, "UTF8_STRING", False);
    s.incr = XInternAtom(s.display, "INCR", False);
    s.property = XInternAtom(s.display, "QUILLSTEP_CLIPBOARD", False);
    s.stamp = XInternAtom(s.display, "QUILLSTEP_TIME", False);
    XFlush(s.display);
    return true;
}

bool HostClipboardX_HasText() { return Read(false, nullptr); }

std::string HostClipboardX_GetText()
{
    std::string text;
    return Read(true, &text) ? text : std::string();
}

void HostClipboardX_SetText(const std::string& utf8)
{
    Connection& s = s_x;
    std::lock_guard<std::mutex> hold(s.lock);
    Time now = CurrentTime;
    // Only a server that stopped answering its own client gives no time.
    if (ServerTime(Clock::now() + std::chrono::milliseconds(kHostClipboardXWaitMs), &now)) {
        s.text = utf8;
        s.ownedSince = now;
        XSetSelectionOwner(s.display, s.clipboard, s.window, now);
        StartServing();
    }
    HandleAll();
}
