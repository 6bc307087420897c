#include "ui/settings_window.h"

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>

#include "module/export_guard.h"
#include "module/module_state.h"
#include "ui/settings_dialog.h"
#include "ui/settings_dialog_ids.h"

namespace sorvanta::ui {
namespace {

// The notification a parent receives after each store: WM_COMMAND with
// control id 0 and notification code 0x0400, from the settings window.
constexpr WPARAM kSettingsChanged = MAKEWPARAM(0, 0x0400);
constexpr WORD kTemplateLanguage = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);

int ControlId(Slider slider)
{
    switch (slider) {
    case Slider::Dry: return IDC_SLIDER_DRY;
    case Slider::ExVol: return IDC_SLIDER_EXVOL;
    case Slider::Delay: break;
    }
    return IDC_SLIDER_DELAY;
}

int ControlId(Label label)
{
    switch (label) {
    case Label::Dry: return IDC_DRY_VALUE;
    case Label::ExVol: return IDC_EXVOL_VALUE;
    case Label::DelayLeft: return IDC_DELAY_LEFT_VALUE;
    case Label::DelayRight: break;
    }
    return IDC_DELAY_RIGHT_VALUE;
}

// The dialog's logic bound to the window's real controls.
class SettingsDialogWindow final : public SettingsView {
public:
    explicit SettingsDialogWindow(SettingsRecord record) : dialog_(record, *this) {}

    void Attach(HWND window) { window_ = window; }
    SettingsDialog& Dialog() { return dialog_; }

    void SetRange(Slider slider, SliderRange range) override
    {
        // Minimum and maximum one by one: TBM_SETRANGE packs them into 16
        // bits each.
        const HWND control = GetDlgItem(window_, ControlId(slider));
        SendMessageA(control, TBM_SETRANGEMIN, FALSE, range.minimum);
        SendMessageA(control, TBM_SETRANGEMAX, TRUE, range.maximum);
    }

    void SetPosition(Slider slider, int position) override
    {
        SendDlgItemMessageA(window_, ControlId(slider), TBM_SETPOS, TRUE, position);
    }

    int Position(Slider slider) const override
    {
        return static_cast<int>(SendDlgItemMessageA(window_, ControlId(slider), TBM_GETPOS, 0, 0));
    }

    void SetText(Label label, const std::string& text) override
    {
        // Labels are rewritten on every scroll step; repainting only those
        // that change keeps dragging free of flicker.
        const HWND control = GetDlgItem(window_, ControlId(label));
        char shown[64] = "";
        GetWindowTextA(control, shown, sizeof shown);
        if (text != shown) SetWindowTextA(control, text.c_str());
    }

    void NotifyParent() override
    {
        PostMessageA(GetParent(window_), WM_COMMAND, kSettingsChanged, reinterpret_cast<LPARAM>(window_));
    }

private:
    HWND window_ = nullptr;
    SettingsDialog dialog_;
};

// Handed to the window through the creation call, not through per-thread
// state: a host may create a second settings window while handling the
// first one's WM_PARENTNOTIFY, before the first has adopted its object.
struct Creation {
    SettingsDialogWindow* object;
    bool adopted;
};

// The window's object lives in its DWLP_USER slot from WM_INITDIALOG to
// WM_DESTROY: the one raw owning pointer, because the slot is the window
// system's.
SettingsDialogWindow* ObjectOf(HWND window)
{
    return reinterpret_cast<SettingsDialogWindow*>(GetWindowLongPtrA(window, DWLP_USER));
}

INT_PTR CALLBACK SettingsDialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A message to the module's window enters the module like an export.
    return GuardedExport<INT_PTR>(FALSE, [&]() -> INT_PTR {
        if (message == WM_INITDIALOG) {
            auto& creation = *reinterpret_cast<Creation*>(lParam);
            SetWindowLongPtrA(window, DWLP_USER, reinterpret_cast<LONG_PTR>(creation.object));
            creation.adopted = true;
            creation.object->Attach(window);
            creation.object->Dialog().OnInitDialog();
            return TRUE; // the dialog manager's default focus
        }
        SettingsDialogWindow* object = ObjectOf(window);
        if (object == nullptr) return FALSE;
        switch (message) {
        case WM_HSCROLL:
            object->Dialog().OnHScroll(LOWORD(wParam));
            break;
        case WM_DESTROY:
            // Detached first, so that nothing the window receives from now
            // on (its controls' destruction, WM_NCDESTROY) reaches the
            // object or the record.
            SetWindowLongPtrA(window, DWLP_USER, 0);
            delete object;
            break;
        }
        // Leave the default handling to the dialog manager.
        return FALSE;
    });
}

// Registering the common controls may load and initialise their library,
// which must not happen under the loader lock that DllMain holds; so it is
// done once, before the first window.
bool TrackbarClassRegistered()
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX classes{sizeof classes, ICC_BAR_CLASSES};
        return InitCommonControlsEx(&classes) != FALSE;
    }();
    return registered;
}

const DLGTEMPLATE* SettingsTemplate(HINSTANCE instance)
{
    const HRSRC found = FindResourceExA(instance, MAKEINTRESOURCEA(5), MAKEINTRESOURCEA(IDD_SETTINGS), kTemplateLanguage);
    if (found == nullptr) return nullptr;
    const HGLOBAL loaded = LoadResource(instance, found);
    return loaded != nullptr ? static_cast<const DLGTEMPLATE*>(LockResource(loaded)) : nullptr;
}

} // namespace

SorvantaWindow CreateSettingsDialogWindow(SorvantaWindow parent, SettingsRecord record)
{
    const module::ModuleState* module = module::CurrentModule();
    if (parent == nullptr || module == nullptr || !TrackbarClassRegistered()) return nullptr;
    const auto instance = static_cast<HINSTANCE>(module->instance);
    const DLGTEMPLATE* dialogTemplate = SettingsTemplate(instance);
    if (dialogTemplate == nullptr) return nullptr;

    auto object = std::make_unique<SettingsDialogWindow>(record);
    Creation creation{object.get(), false};
    const HWND window = CreateDialogIndirectParamA(instance, dialogTemplate, parent, SettingsDialogProcedure,
                                                   reinterpret_cast<LPARAM>(&creation));
    // Once adopted, the window owns the object, even when creation failed
    // after that (its WM_DESTROY has then deleted it); otherwise it is ours
    // to release.
    if (creation.adopted) object.release();
    return window;
}

} // namespace sorvanta::ui
