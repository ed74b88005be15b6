// qs_clipboard_owner: another program on the X display's clipboard (the
// CLIPBOARD selection), for the tests of the clipboard built-ins.
//
//   qs_clipboard_owner MODE [TEXT]
//     utf8 TEXT     offers TEXT as UTF8_STRING (and lists it in TARGETS)
//     string TEXT   offers TEXT's bytes as STRING alone
//     image         offers image/png alone
//     slow TEXT     as utf8, each answer a third of a second late
//     mute          answers nothing
//     dies TEXT     as utf8, but sends the text in pieces (INCR) and ends
//                   after the first piece
//     quit          takes the selection and ends at once
//     read          reads the selection as UTF8_STRING, then as STRING, and
//                   prints "read [<text>] [<text>]", "<none>" for each it
//                   does not get
//   An owner prints "ready" once it owns the selection. When another takes
//   it, the owner reads it as read does, then as UTF8_STRING for the moment
//   just before the other took it, and prints "then read [<text>] [<text>],
//   before it <text>" (an owner that keeps to the X rules refuses that
//   request: "<none>") and ends. Every mode ends by itself
//   within two minutes.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
Display* d;
Window w;
Atom clipboard, targets, utf8, incr, png, property;

// The selection as target at time, in brackets; "<none>" when the owner gives none.
std::string ReadSelection(Atom target, Time time = CurrentTime)
{
    XConvertSelection(d, clipboard, target, property, w, time);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionNotify) continue;
        if (e.xselection.property == None) return "<none>";
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        XGetWindowProperty(d, w, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data);
        const std::string text = "[" + std::string(data ? reinterpret_cast<char*>(data) : "", count) + "]";
        if (data) XFree(data);
        return text;
    }
}

std::string Both() { return ReadSelection(utf8) + " " + ReadSelection(XA_STRING); }

void Reply(const XSelectionRequestEvent& r, Atom property)
{
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = r.requestor;
    reply.selection = r.selection;
    reply.target = r.target;
    reply.time = r.time;
    reply.property = property;
    XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(d);
}

// Sends the first half of text in pieces to the requestor, then ends.
[[noreturn]] void DieInTheMiddle(const XSelectionRequestEvent& r, const std::string& text)
{
    XSelectInput(d, r.requestor, PropertyChangeMask);
    const long size = static_cast<long>(text.size());
    XChangeProperty(d, r.requestor, r.property, incr, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&size), 1);
    Reply(r, r.property);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == PropertyNotify && e.xproperty.window == r.requestor && e.xproperty.atom == r.property &&
            e.xproperty.state == PropertyDelete) {
            XChangeProperty(d, r.requestor, r.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size() / 2));
            XFlush(d);
            _exit(0);
        }
    }
}

void Answer(const XSelectionRequestEvent& r, const std::string& mode, const std::string& text)
{
    if (mode == "slow") usleep(330000);
    const Atom offer = mode == "string" ? XA_STRING : mode == "image" ? png : utf8;
    if (r.target == targets) {
        const Atom offered[] = {targets, offer};
        XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), 2);
        Reply(r, r.property);
    } else if (r.target == offer && mode == "dies") {
        DieInTheMiddle(r, text);
    } else if (r.target == offer) {
        const std::string bytes = mode == "image" ? std::string("\x89PNG\r\n\x1a\n", 8) : text;
        XChangeProperty(d, r.requestor, r.property, offer, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        Reply(r, r.property);
    } else {
        Reply(r, None);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    alarm(120);
    const std::string mode = argc > 1 ? argv[1] : "";
    const std::string text = argc > 2 ? argv[2] : "";
    d = XOpenDisplay(nullptr);
    if (!d) {
        std::puts("no display");
        return 2;
    }
    w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    clipboard = XInternAtom(d, "CLIPBOARD", False);
    targets = XInternAtom(d, "TARGETS", False);
    utf8 = XInternAtom(d, "UTF8_STRING", False);
    incr = XInternAtom(d, "INCR", False);
    png = XInternAtom(d, "image/png", False);
    property = XInternAtom(d, "OWNER_READ", False);
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (mode == "read") {
        std::printf("read %s\n", Both().c_str());
        return 0;
    }
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    if (XGetSelectionOwner(d, clipboard) != w) {
        std::puts("not the owner");
        return 1;
    }
    std::puts("ready");
    if (mode == "quit") return 0;
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == SelectionRequest && mode != "mute") Answer(e.xselectionrequest, mode, text);
        if (e.type == SelectionClear) {
            const std::string now = Both();
            std::printf("then read %s, before it %s\n", now.c_str(),
                        ReadSelection(utf8, e.xselectionclear.time - 1).c_str());
            return 0;
        }
    }
}
