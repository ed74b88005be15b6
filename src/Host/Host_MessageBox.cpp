/*
 * Shows message boxes as bare Xlib windows that draw their own text and buttons. Opening a box
 * lays it out, creates its window and adds a Box to the shared list; its events then wait until a
 * poll drains the connection and hands each one to the unanswered box that owns the window. An
 * answer destroys the window at once, but the entry stays listed until a poll with its handle
 * fetches the result or a close drops it. The functions share one Screen without a lock, so calls
 * to them must not overlap.
 */
#include "Host/Host_MessageBox.h"

#include "Host/Host_WindowSdl.h"

// Compiled alone: the X headers define names that other files use.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {
constexpr int kPadding = 16;
constexpr int kLineGap = 4;
constexpr int kTextWidth = 440;  // lines wrap past this many pixels
constexpr int kButtonWidth = 80;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 10;

struct Button {
    int id;
    std::vector<XChar2b> label;
    int x, y;
};

// One box from its opening until its answer is fetched; window names a live X window only while
// answered is false.
struct Box {
    int handle = 0;
    Window window = 0;
    std::vector<std::vector<XChar2b>> lines;
    std::vector<Button> buttons;
    int defaultId = 0, escapeId = -1;
    int pressedButton = -1;  // the button the pointer went down on
    unsigned char held[32] = {};  // keys down when the box got the keyboard
    bool answered = false;
    int answer = 0;
};

struct Screen {
    Display* display = nullptr;
    // Set before the first attempt, so that a display that could not be opened is not tried again
    // for each later box.
    bool tried = false;
    XFontStruct* font = nullptr;
    Atom protocols = 0, deleteWindow = 0, utf8 = 0, netName = 0, pid = 0, type = 0, dialogType = 0;
    std::vector<Box> boxes;
    int lastHandle = 0;
    // A keymap event names no window: it follows at once the focus or the
    // pointer coming into the window it is for, this one.
    Window entered = 0;
} s_screen;

// The display, opened once: a box is shown on the connection all boxes share.
bool Connect()
{
    Screen& s = s_screen;
    if (s.display || s.tried) return s.display != nullptr;
    s.tried = true;
    s.display = XOpenDisplay(nullptr);
    if (!s.display) return false;
    // Held keys repeat as presses alone: a repeat is not taken for a new press.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(s.display, True, &supported);
    // If neither font loads, font stays null: Width, LineHeight and Draw then go by fixed figures
    // and the text is drawn in the graphics context's default font.
    s.font = XLoadQueryFont(s.display, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1");
    if (!s.font) s.font = XLoadQueryFont(s.display, "fixed");
    s.protocols = XInternAtom(s.display, "WM_PROTOCOLS", False);
    s.deleteWindow = XInternAtom(s.display, "WM_DELETE_WINDOW", False);
    s.utf8 = XInternAtom(s.display, "UTF8_STRING", False);
    s.netName = XInternAtom(s.display, "_NET_WM_NAME", False);
    s.pid = XInternAtom(s.display, "_NET_WM_PID", False);
    s.type = XInternAtom(s.display, "_NET_WM_WINDOW_TYPE", False);
    s.dialogType = XInternAtom(s.display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    return true;
}

// UTF-8 as the font's two-byte characters: what the font cannot show (past
// its range, or a byte that starts no character) becomes '?'.
std::vector<XChar2b> Characters(const std::string& text)
{
    // The font's highest row bounds the codes, at most 0xFFFF, so a code that passes the check
    // below fits the two bytes of XChar2b; four-byte characters above that become '?'.
    const unsigned maxCharacter = s_screen.font ? (s_screen.font->max_byte1 << 8) | 0xFF : 0x7F;
    std::vector<XChar2b> out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The number of continuation bytes the lead byte promises, -1 when it can start no
        // character. For C3 A9 it is 1: the code starts as 3 and becomes (3 << 6) | 0x29 = 0xE9.
        const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        unsigned code = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        bool whole = extra >= 0 && i + static_cast<size_t>(extra) < text.size();
        for (int k = 1; whole && k <= extra; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
            whole = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!whole || code > maxCharacter) code = '?';
        // After a broken sequence only one byte is skipped, so a good character behind it is not
        // lost: E2 82 41 gives '?', '?', 'A'.
        i += whole ? static_cast<size_t>(extra) + 1 : 1;
        out.push_back(XChar2b{static_cast<unsigned char>(code >> 8), static_cast<unsigned char>(code & 0xFF)});
    }
    return out;
}

int Width(const std::vector<XChar2b>& text)
{
    if (!s_screen.font || text.empty()) return static_cast<int>(text.size()) * 6;
    return XTextWidth16(s_screen.font, text.data(), static_cast<int>(text.size()));
}

int LineHeight() { return s_screen.font ? s_screen.font->ascent + s_screen.font->descent : 13; }

// The text's lines, each wrapped at a space before it grows past the width
// (a word longer than a line is cut).
std::vector<std::vector<XChar2b>> Lines(const std::string& text)
{
    // An empty paragraph still adds an empty line, so blank lines keep their height and an empty
    // text yields one line.
    std::vector<std::vector<XChar2b>> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::vector<XChar2b> paragraph =
            Characters(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        std::vector<XChar2b> line;
        size_t lastSpace = std::string::npos;
        for (const XChar2b c : paragraph) {
            line.push_back(c);
            if (c.byte1 == 0 && c.byte2 == ' ') lastSpace = line.size() - 1;
            // A single character wider than the limit stays where it is; cutting before it would
            // only put out an empty line.
            if (Width(line) <= kTextWidth || line.size() == 1) continue;
            // The line ends at its last space, which is dropped, or else just before the new
            // character. At 6 pixels a character, the 74th makes 444 and is too wide: with a space
            // at index 70 the line keeps 70 characters and 3 move on; with no space it keeps 73
            // and 1 moves on.
            const size_t cut = lastSpace != std::string::npos ? lastSpace : line.size() - 1;
            lines.emplace_back(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(cut));
            line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(cut + (lastSpace != std::string::npos)));
            // The index belonged to the line before the cut, and what is left of it holds no
            // space.
            lastSpace = std::string::npos;
        }
        lines.push_back(line);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

void Draw(const Box& box)
{
    Display* d = s_screen.display;
    const int screen = DefaultScreen(d);
    GC gc = XCreateGC(d, box.window, 0, nullptr);
    if (s_screen.font) XSetFont(d, gc, s_screen.font->fid);
    XSetForeground(d, gc, BlackPixel(d, screen));
    XClearWindow(d, box.window);
    const int ascent = s_screen.font ? s_screen.font->ascent : 10;
    int y = kPadding;
    for (const std::vector<XChar2b>& line : box.lines) {
        if (!line.empty()) XDrawString16(d, box.window, gc, kPadding, y + ascent, line.data(), static_cast<int>(line.size()));
        // This step must match textHeight in HostMessageBox_Open, or long texts would run into the
        // buttons.
        y += LineHeight() + kLineGap;
    }
    for (const Button& button : box.buttons) {
        // XDrawRectangle covers one pixel more than the width and height it is given, hence the -
        // 1: the frame then fills just the area ButtonAt tests.
        XDrawRectangle(d, box.window, gc, button.x, button.y, kButtonWidth - 1, kButtonHeight - 1);
        // The default button, which Return presses, has a second frame.
        if (button.id == box.defaultId)
            XDrawRectangle(d, box.window, gc, button.x + 2, button.y + 2, kButtonWidth - 5, kButtonHeight - 5);
        const int textX = button.x + (kButtonWidth - Width(button.label)) / 2;
        const int textY = button.y + (kButtonHeight - LineHeight()) / 2 + ascent;
        XDrawString16(d, box.window, gc, textX, textY, button.label.data(), static_cast<int>(button.label.size()));
    }
    XFreeGC(d, gc);
}

void Answer(Box& box, int id)
{
    // The first answer stands, and the window is not destroyed twice. The box stays in the list,
    // since HandleEvents may be walking it right now.
    if (box.answered) return;
    box.answered = true;
    box.answer = id;
    XDestroyWindow(s_screen.display, box.window);
    XFlush(s_screen.display);
}

int ButtonAt(const Box& box, int x, int y)
{
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        const Button& b = box.buttons[i];
        if (x >= b.x && x < b.x + kButtonWidth && y >= b.y && y < b.y + kButtonHeight) return static_cast<int>(i);
    }
    return -1;
}

// One bit per keycode, laid out as in the keymap event: keycode 36 is bit 4 of byte 4.
bool Held(const Box& box, unsigned keycode) { return keycode < 256 && (box.held[keycode / 8] >> (keycode % 8)) & 1u; }

void Handle(Box& box, XEvent& event)
{
    switch (event.type) {
    case Expose:
        // count tells how many Expose events still follow; Draw repaints the whole window, so the
        // last one is enough.
        if (event.xexpose.count == 0) Draw(box);
        break;
    case KeymapNotify:
        // Sent as the box gets the keyboard: keys held then were pressed
        // for something else, and press nothing here until released.
        std::memcpy(box.held, event.xkeymap.key_vector, sizeof box.held);
        break;
    case KeyPress: {
        if (Held(box, event.xkey.keycode)) break;
        // Index 0 is the key's symbol without modifiers, so Shift or Caps Lock changes nothing
        // here.
        const KeySym key = XLookupKeysym(&event.xkey, 0);
        if (key == XK_Return || key == XK_KP_Enter) Answer(box, box.defaultId);
        else if (key == XK_Escape && box.escapeId >= 0) Answer(box, box.escapeId);
        break;
    }
    case KeyRelease:
        if (event.xkey.keycode < 256)
            box.held[event.xkey.keycode / 8] &= static_cast<unsigned char>(~(1u << (event.xkey.keycode % 8)));
        break;
    case ButtonPress:
        if (event.xbutton.button == Button1) box.pressedButton = ButtonAt(box, event.xbutton.x, event.xbutton.y);
        break;
    case ButtonRelease:
        if (event.xbutton.button != Button1) break;
        // The release must fall on the button that was pressed, so sliding off it before letting
        // go cancels the click. Both sides could be -1, hence the first test.
        if (box.pressedButton >= 0 && ButtonAt(box, event.xbutton.x, event.xbutton.y) == box.pressedButton)
            Answer(box, box.buttons[static_cast<size_t>(box.pressedButton)].id);
        box.pressedButton = -1;
        break;
    case ClientMessage:
        if (event.xclient.message_type == s_screen.protocols &&
            static_cast<Atom>(event.xclient.data.l[0]) == s_screen.deleteWindow)
            Answer(box, box.escapeId);
        break;
    default:
        break;
    }
}

void HandleEvents()
{
    Display* d = s_screen.display;
    // XPending also flushes the requests waiting to go out, and since an event is known to be
    // queued, XNextEvent does not block.
    while (XPending(d) > 0) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == FocusIn || event.type == EnterNotify) s_screen.entered = event.xany.window;
        const Window window = event.type == KeymapNotify ? s_screen.entered : event.xany.window;
        // Events still queued for a window already destroyed match no unanswered box and are
        // dropped.
        for (Box& box : s_screen.boxes)
            if (!box.answered && box.window == window) Handle(box, event);
    }
}

std::vector<Box>::iterator Find(int handle)
{
    return std::find_if(s_screen.boxes.begin(), s_screen.boxes.end(), [&](const Box& b) { return b.handle == handle; });
}

void SetProperties(const Box& box, const HostDialogRequest& request)
{
    Display* d = s_screen.display;
    const std::string title = request.title ? request.title : "";
    XStoreName(d, box.window, title.c_str());
    // The title is set twice: XStoreName's property carries no UTF-8 marking, while this one
    // declares its encoding to window managers that read it.
    XChangeProperty(d, box.window, s_screen.netName, s_screen.utf8, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
    // Xlib takes 32-bit property data as an array of long, even where long has 64 bits, so a plain
    // int would be read past its end.
    const long pid = getpid();
    XChangeProperty(d, box.window, s_screen.pid, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);
    XChangeProperty(d, box.window, s_screen.type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&s_screen.dialogType), 1);
    // Asks for a message when the window's close button is used; otherwise a window manager may
    // cut the connection, which all boxes share.
    Atom protocols[] = {s_screen.deleteWindow};
    XSetWMProtocols(d, box.window, protocols, 1);
    XClassHint hint{const_cast<char*>("quillstep"), const_cast<char*>("Quillstep")};
    XSetClassHint(d, box.window, &hint);
    // The game's window owns it: a window manager keeps it above the game.
    if (const unsigned long game = HostWindow_LatestX11Window()) XSetTransientForHint(d, box.window, game);
}
}  // namespace

int HostMessageBox_Open(const HostDialogRequest& request)
{
    if (!Connect()) return 0;
    Display* d = s_screen.display;
    Box box;
    // Handles count up from 1, which leaves 0 to mean failure.
    box.handle = ++s_screen.lastHandle;
    box.defaultId = request.defaultId;
    box.escapeId = request.escapeId;
    box.lines = Lines(HostDialog_WithoutCarriageReturns(request.text));
    int textWidth = 0;
    for (const auto& line : box.lines) textWidth = std::max(textWidth, Width(line));
    const int buttonsWidth = request.buttonCount * kButtonWidth + std::max(0, request.buttonCount - 1) * kButtonGap;
    // Two buttons take 2 * 80 + 10 = 170 pixels, so with a short text the 200 wins and the window
    // is 232 wide; the buttons then start at 31 and 121.
    const int width = std::max({textWidth, buttonsWidth, 200}) + 2 * kPadding;
    const int textHeight = static_cast<int>(box.lines.size()) * (LineHeight() + kLineGap);
    const int height = kPadding + textHeight + kPadding + kButtonHeight + kPadding;
    // Buttons from the left, in the request's order, centred as a row.
    int x = (width - buttonsWidth) / 2;
    for (int i = 0; i < request.buttonCount; ++i) {
        box.buttons.push_back(Button{request.buttons[i].id, Characters(request.buttons[i].text ? request.buttons[i].text : ""),
                                     x, height - kPadding - kButtonHeight});
        x += kButtonWidth + kButtonGap;
    }
    const int screen = DefaultScreen(d);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(d, screen);
    // KeymapStateMask brings the keys already held, and the focus and enter events tell
    // HandleEvents which box that keymap is for.
    attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | KeymapStateMask | FocusChangeMask |
                            EnterWindowMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask;
    // A box larger than the screen starts at its left or top edge instead of outside it.
    const int left = std::max(0, (DisplayWidth(d, screen) - width) / 2);
    const int top = std::max(0, (DisplayHeight(d, screen) - height) / 2);
    box.window = XCreateWindow(d, RootWindow(d, screen), left, top, static_cast<unsigned>(width),
                               static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWBackPixel | CWEventMask, &attributes);
    // Properties and size hints are set before the window is mapped, as a window manager reads
    // them when it first manages the window.
    SetProperties(box, request);
    XSizeHints* size = XAllocSizeHints();
    if (size) {
        size->flags = PPosition | PMinSize | PMaxSize;
        size->x = left;
        size->y = top;
        // Equal minimum and maximum ask for a fixed size, since the layout is worked out only
        // once.
        size->min_width = size->max_width = width;
        size->min_height = size->max_height = height;
        XSetWMNormalHints(d, box.window, size);
        XFree(size);
    }
    XMapRaised(d, box.window);
    // Without the flush the window might not appear before the first poll, and a caller waiting on
    // the descriptor first could wait for events that never come.
    XFlush(d);
    s_screen.boxes.push_back(std::move(box));
    return s_screen.lastHandle;
}

bool HostMessageBox_Poll(int handle, int* button)
{
    if (!s_screen.display) return false;
    // This may answer other boxes too; their results wait for a poll with their own handle.
    HandleEvents();
    const auto it = Find(handle);
    // An unknown handle looks the same as a box still open, so a caller must stop polling once it
    // has the answer or has closed the box.
    if (it == s_screen.boxes.end() || !it->answered) return false;
    if (button) *button = it->answer;
    s_screen.boxes.erase(it);
    return true;
}

void HostMessageBox_Close(int handle)
{
    const auto it = Find(handle);
    if (it == s_screen.boxes.end()) return;
    // An answered box has lost its window already; destroying it again would raise an X error,
    // which by default ends the process.
    if (!it->answered) {
        XDestroyWindow(s_screen.display, it->window);
        XFlush(s_screen.display);
    }
    s_screen.boxes.erase(it);
}

// Xlib may hold events it has already read, which no longer make the descriptor readable, so poll
// before waiting on it.
int HostMessageBox_Descriptor() { return s_screen.display ? ConnectionNumber(s_screen.display) : -1; }
