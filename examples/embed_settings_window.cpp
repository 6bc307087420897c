// A minimal Windows host that embeds the plug-in's settings window in a
// window of its own and hears about every completed slider move. Also what
// scripts/screenshot-settings-window photographs.
//
//   embed_settings_window [--quit-after MILLISECONDS]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "include/sorvanta.h"

namespace {

constexpr WORD kSettingsChanged = 0x0400; // the notification code in WM_COMMAND's high word
constexpr UINT_PTR kQuitTimer = 1;

HWND g_settingsWindow = nullptr;

LRESULT CALLBACK HostWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == kSettingsChanged && reinterpret_cast<HWND>(lParam) == g_settingsWindow) {
            // The record already holds the new values: save them, redraw a
            // meter, mark the project as modified...
            std::puts("settings changed");
            std::fflush(stdout);
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam == kQuitTimer) DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

template <typename Function>
Function Export(HMODULE plugin, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(plugin, name)));
}

} // namespace

int main(int argc, char** argv)
{
    const UINT quitAfter = argc == 3 && std::strcmp(argv[1], "--quit-after") == 0 ? std::atoi(argv[2]) : 0;

    const HMODULE plugin = LoadLibraryA("Sorvanta.dll");
    if (plugin == nullptr) {
        std::fprintf(stderr, "embed_settings_window: cannot load Sorvanta.dll\n");
        return 1;
    }
    const auto initialize = Export<decltype(&Initialize)>(plugin, "Initialize");
    const auto freeSettings = Export<decltype(&Free)>(plugin, "Free");
    const auto createSettingsWindow = Export<decltype(&CreateSettingsWindow)>(plugin, "CreateSettingsWindow");
    EffectSettings* settings = nullptr;
    if (!initialize || !freeSettings || !createSettingsWindow || !initialize(nullptr, nullptr, nullptr, &settings)) {
        std::fprintf(stderr, "embed_settings_window: Sorvanta.dll does not work\n");
        return 1;
    }

    WNDCLASSA hostClass{};
    hostClass.lpfnWndProc = HostWindowProcedure;
    hostClass.hInstance = GetModuleHandleA(nullptr);
    hostClass.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    hostClass.lpszClassName = "SorvantaExampleHost";
    RegisterClassA(&hostClass);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const HWND host = CreateWindowExA(0, hostClass.lpszClassName, "Sorvanta", style, 0, 0, 100, 100, nullptr,
                                      nullptr, hostClass.hInstance, nullptr);

    // Embed the window: create it as a child, place it, show it.
    g_settingsWindow = createSettingsWindow(host, settings);
    if (g_settingsWindow == nullptr) {
        std::fprintf(stderr, "embed_settings_window: no settings window\n");
        return 1;
    }
    RECT size;
    GetWindowRect(g_settingsWindow, &size);
    OffsetRect(&size, -size.left, -size.top);
    SetWindowPos(g_settingsWindow, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    AdjustWindowRect(&size, style, FALSE);
    SetWindowPos(host, nullptr, 0, 0, size.right - size.left, size.bottom - size.top, SWP_NOZORDER | SWP_NOMOVE);
    ShowWindow(g_settingsWindow, SW_SHOW);
    ShowWindow(host, SW_SHOW);
    if (quitAfter > 0) SetTimer(host, kQuitTimer, quitAfter, nullptr);

    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        // Tab and the arrow keys move between and along the sliders.
        if (IsDialogMessageA(g_settingsWindow, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    // Destroying the host window destroyed the settings window with it;
    // only then may the record go.
    freeSettings(settings);
    FreeLibrary(plugin);
    return 0;
}
