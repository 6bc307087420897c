// The picture renderer as a module of its own, loaded only when a picture
// is asked for: the drawing library it needs brings some fifteen shared
// libraries with it, whose loading took half of every run's start.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/analysis/picture_renderer.h"

namespace sorvanta::host::analysis {

// The module's one export: RenderPicturePng() over `count` panels into
// `png`, or false with the reason in `error`. Module and host are built
// together, so the C++ types cross the boundary as they are.
using RenderPictureFunction = bool (*)(const PicturePanel* panels, std::size_t count, std::string* png,
                                       std::string* error) noexcept;
inline constexpr const char* kRenderPictureExport = "SorvantaRenderPicturePng";

// The module's file name on this platform.
inline constexpr const char* kPictureModuleFileName = "libsorvanta_picture.so";

} // namespace sorvanta::host::analysis
