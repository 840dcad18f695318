// lyrafen-demo-input: drives a program on an X display the way a user would,
// for the headless demo. The pointer is moved for real (XWarpPointer); the
// buttons are pressed by sending the press and release events to the window
// under the pointer (XSendEvent), as the server would deliver them.
//
//   lyrafen-demo-input wait-window TITLE   wait until a window titled TITLE is shown
//   lyrafen-demo-input wait-popup          wait until a pop-up (a menu, say) is shown; print its left and top
//   lyrafen-demo-input click X Y           left click at screen point X,Y
//   lyrafen-demo-input doubleclick X Y     left double click
//   lyrafen-demo-input rightclick X Y      right click
//
// Exit status: 0 done, 1 a wait timed out or the display failed, 2 bad usage.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view ProgramName = "lyrafen-demo-input";
constexpr std::chrono::seconds WaitLimit{15};
constexpr std::chrono::milliseconds PollPeriod{50};

enum ExitStatus { Done = 0, Failed = 1, BadUsage = 2 };

struct Point {
    int x = 0;
    int y = 0;
};

using DisplayPtr = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

// Frees what Xlib hands out with XFree.
template <typename T>
using XPtr = std::unique_ptr<T, decltype(&XFree)>;

int Complain(std::string_view message, ExitStatus status)
{
    std::fprintf(stderr, "%.*s: %.*s\n", static_cast<int>(ProgramName.size()), ProgramName.data(),
                 static_cast<int>(message.size()), message.data());
    return status;
}

std::optional<int> ParseInt(std::string_view digits)
{
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

// Polls until found() gives a value or the wait limit passes.
template <typename T>
std::optional<T> WaitFor(const std::function<std::optional<T>()>& found)
{
    const auto deadline = std::chrono::steady_clock::now() + WaitLimit;
    for (;;) {
        if (std::optional<T> value = found())
            return value;
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(PollPeriod);
    }
}

// The top-level windows of the screen, bottom to top.
std::vector<Window> TopLevelWindows(Display* display)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return {};
    const XPtr<Window> owned{children, &XFree};
    return {children, children + count};
}

bool IsShown(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

// The bytes of a window property, empty when the window has none.
std::string PropertyBytes(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType, &format, &items,
                           &remaining, &data) != Success || data == nullptr)
        return {};
    const XPtr<unsigned char> owned{data, &XFree};
    if (actualType != type)
        return {};
    // Xlib hands 32-bit items out as longs.
    const std::size_t itemSize = format == 32 ? sizeof(long) : static_cast<std::size_t>(format / 8);
    return {reinterpret_cast<const char*>(data), items * itemSize};
}

// The window's title in UTF-8: the extended name when set, else the plain one.
std::string WindowTitle(Display* display, Window window)
{
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title = PropertyBytes(display, window, XInternAtom(display, "_NET_WM_NAME", False), utf8);
    return title.empty() ? PropertyBytes(display, window, XA_WM_NAME, XA_STRING) : title;
}

// Menus and other pop-ups bypass the window manager.
bool IsPopup(Display* display, Window window)
{
    XWindowAttributes attributes{};
    return XGetWindowAttributes(display, window, &attributes) != 0 && attributes.override_redirect;
}

// The topmost shown top-level window that satisfies matches, if any.
std::optional<Window> ShownTopLevel(Display* display, const std::function<bool(Window)>& matches)
{
    const std::vector<Window> windows = TopLevelWindows(display);
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if (IsShown(display, *window) && matches(*window))
            return *window;
    }
    return std::nullopt;
}

// The innermost window under a screen point, and the point in its coordinates.
std::pair<Window, Point> WindowAt(Display* display, Point screen)
{
    const Window root = DefaultRootWindow(display);
    Window window = root;
    Point local = screen;
    for (;;) {
        Window child = None;
        int x = 0;
        int y = 0;
        if (XTranslateCoordinates(display, root, window, screen.x, screen.y, &x, &y, &child) == 0)
            break;
        local = {x, y};
        if (child == None)
            break;
        window = child;
    }
    return {window, local};
}

// Sends button events stamped with the server's own clock, which the
// receiving program compares for double clicks and passes on to focus
// requests.
class Pointer {
public:
    explicit Pointer(Display* display) : display_(display)
    {
        XSetWindowAttributes attributes{};
        attributes.event_mask = PropertyChangeMask;
        clock_ = XCreateWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, CopyFromParent,
                               InputOnly, CopyFromParent, CWEventMask, &attributes);
        clockProperty_ = XInternAtom(display_, "LYRAFEN_DEMO_CLOCK", False);
    }
    ~Pointer() { XDestroyWindow(display_, clock_); }
    Pointer(const Pointer&) = delete;
    Pointer& operator=(const Pointer&) = delete;

    void Click(Point screen, unsigned int button, int count)
    {
        XWarpPointer(display_, None, DefaultRootWindow(display_), 0, 0, 0, 0, screen.x, screen.y);
        XSync(display_, False);
        // The release goes where the press went, as under the server's
        // implicit grab, even when the press opened a window at the point.
        const auto [window, local] = WindowAt(display_, screen);
        const unsigned int heldMask = Button1Mask << (button - Button1);
        for (int click = 0; click < count; ++click) {
            Send(window, local, screen, ButtonPress, button, 0);
            Send(window, local, screen, ButtonRelease, button, heldMask);
        }
    }

private:
    // The server time now, read from the stamp of a property change.
    Time ServerTime()
    {
        XChangeProperty(display_, clock_, clockProperty_, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event{};
        XWindowEvent(display_, clock_, PropertyChangeMask, &event);
        return event.xproperty.time;
    }

    void Send(Window window, Point local, Point screen, int type, unsigned int button, unsigned int state)
    {
        XEvent event{};
        XButtonEvent& buttonEvent = event.xbutton;
        buttonEvent.type = type;
        buttonEvent.display = display_;
        buttonEvent.window = window;
        buttonEvent.root = DefaultRootWindow(display_);
        buttonEvent.subwindow = None;
        buttonEvent.time = ServerTime();
        buttonEvent.x = local.x;
        buttonEvent.y = local.y;
        buttonEvent.x_root = screen.x;
        buttonEvent.y_root = screen.y;
        buttonEvent.state = state;
        buttonEvent.button = button;
        buttonEvent.same_screen = True;
        const long mask = type == ButtonPress ? ButtonPressMask : ButtonReleaseMask;
        XSendEvent(display_, window, True, mask, &event);
        XSync(display_, False);
    }

    Display* display_;
    Window clock_;
    Atom clockProperty_;
};

struct Gesture {
    std::string_view name;
    unsigned int button;
    int count;
};

constexpr Gesture Gestures[] = {
    {"click", Button1, 1},
    {"doubleclick", Button1, 2},
    {"rightclick", Button3, 1},
};

int RunGesture(Display* display, const Gesture& gesture, std::span<char* const> arguments)
{
    const std::optional<int> x = arguments.size() == 2 ? ParseInt(arguments[0]) : std::nullopt;
    const std::optional<int> y = arguments.size() == 2 ? ParseInt(arguments[1]) : std::nullopt;
    if (!x || !y)
        return Complain(std::string(gesture.name) + " needs a screen point X Y", BadUsage);
    Pointer(display).Click({*x, *y}, gesture.button, gesture.count);
    return Done;
}

int WaitWindow(Display* display, std::span<char* const> arguments)
{
    if (arguments.size() != 1)
        return Complain("wait-window needs a window title", BadUsage);
    const std::string title = arguments[0];
    const auto window = WaitFor<Window>(
        [&] { return ShownTopLevel(display, [&](Window w) { return WindowTitle(display, w) == title; }); });
    return window ? Done : Complain("no window titled \"" + title + "\" was shown", Failed);
}

int WaitPopup(Display* display, std::span<char* const> arguments)
{
    if (!arguments.empty())
        return Complain("wait-popup takes no arguments", BadUsage);
    const auto popup = WaitFor<Window>(
        [&] { return ShownTopLevel(display, [&](Window w) { return IsPopup(display, w); }); });
    XWindowAttributes attributes{};
    if (!popup || XGetWindowAttributes(display, *popup, &attributes) == 0)
        return Complain("no pop-up was shown", Failed);
    std::printf("%d %d\n", attributes.x, attributes.y);
    return Done;
}

int Run(Display* display, std::string_view command, std::span<char* const> arguments)
{
    if (command == "wait-window")
        return WaitWindow(display, arguments);
    if (command == "wait-popup")
        return WaitPopup(display, arguments);
    for (const Gesture& gesture : Gestures) {
        if (command == gesture.name)
            return RunGesture(display, gesture, arguments);
    }
    return Complain("unknown command \"" + std::string(command) + "\"", BadUsage);
}

// Windows come and go while the screen is looked over; one that is gone by
// the time it is asked about is skipped. Any other error ends the program.
int OnXError(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    char description[256] = {};
    XGetErrorText(display, error->error_code, description, sizeof description);
    std::exit(Complain(std::string("X error: ") + description, Failed));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Complain("usage: wait-window TITLE | wait-popup | click|doubleclick|rightclick X Y", BadUsage);
    const DisplayPtr display{XOpenDisplay(nullptr), &XCloseDisplay};
    if (!display)
        return Complain("cannot open the display", Failed);
    XSetErrorHandler(&OnXError);
    return Run(display.get(), argv[1], std::span<char* const>(argv + 2, argv + argc));
}
