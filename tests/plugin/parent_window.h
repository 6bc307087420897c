// A host's own window for the plug-in's settings window to live in, and
// the message pump that drives them (Windows build).
#pragma once

#include <windows.h>

#include <vector>

namespace sorvanta::testing {

// A plain top-level window that keeps what it is told in its queue. Hidden
// unless the test needs the keyboard: without a window manager, Wine waits
// for each visible window to be withdrawn, two seconds a window.
class ParentWindow {
public:
    explicit ParentWindow(bool visible = false)
    {
        static const ATOM windowClass = [] {
            WNDCLASSA description{};
            description.lpfnWndProc = DefWindowProcA;
            description.hInstance = GetModuleHandleA(nullptr);
            description.lpszClassName = "SorvantaTestParent";
            return RegisterClassA(&description);
        }();
        window_ = CreateWindowExA(0, MAKEINTATOM(windowClass), "host",
                                  WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0), 0, 0, 400, 200, nullptr,
                                  nullptr, GetModuleHandleA(nullptr), nullptr);
    }
    ~ParentWindow()
    {
        if (IsWindow(window_)) DestroyWindow(window_);
    }
    ParentWindow(const ParentWindow&) = delete;
    ParentWindow& operator=(const ParentWindow&) = delete;

    HWND get() const { return window_; }

private:
    HWND window_;
};

struct Notification {
    WPARAM wParam;
    LPARAM lParam;
};

// Dispatches everything queued for this thread, keeping the WM_COMMAND
// messages posted to `parent` instead.
inline std::vector<Notification> Pump(HWND parent)
{
    std::vector<Notification> notifications;
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.hwnd == parent && message.message == WM_COMMAND) {
            notifications.push_back({message.wParam, message.lParam});
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return notifications;
}

} // namespace sorvanta::testing
