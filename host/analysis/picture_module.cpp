/*
 * Exports the renderer under an unmangled name, so that it can be found by that name in the loaded
 * module.
 */
#include "host/analysis/picture_module.h"

#include <exception>
#include <type_traits>

extern "C" __attribute__((visibility("default"))) bool SorvantaRenderPicturePng(
    const sorvanta::host::analysis::PicturePanel* panels, std::size_t count, std::string* png,
    std::string* error) noexcept
{
    // An exception leaving a noexcept function would terminate the process, so it becomes false
    // and a message.
    try {
        *png = sorvanta::host::analysis::RenderPicturePng({panels, panels + count});
        return true;
    } catch (const std::exception& failure) {
        *error = failure.what();
    } catch (...) {
        *error = "unknown failure";
    }
    return false;
}

// The export has the type the host calls it through.
static_assert(std::is_same_v<decltype(&SorvantaRenderPicturePng), sorvanta::host::analysis::RenderPictureFunction>);
