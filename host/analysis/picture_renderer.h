// Draws StereoPictures side by side as a PNG: for each signal a goniometer
// above its correlation over time, with labelled axes and one legend for
// all. The layout is fixed, so tests can find what was drawn where.
#pragma once

#include <string>
#include <vector>

#include "host/analysis/stereo_picture.h"

namespace sorvanta::host::analysis {

struct PicturePanel {
    std::string title;    // e.g. "input: song.wav"
    std::string caption;  // a line of figures under the title
    const StereoPicture* picture = nullptr;
};

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct PictureLayout {
    int width = 0;
    int height = 0;
    // Per panel: the goniometer, one pixel per grid cell (cell (c, r) at
    // (x + c, y + r)), and the plotting area of the correlation.
    std::vector<PixelRect> goniometers;
    std::vector<PixelRect> correlations;
};

PictureLayout LayOutPicture(std::size_t panels);

// The PNG file's bytes. Throws std::runtime_error when cairo fails.
std::string RenderPicturePng(const std::vector<PicturePanel>& panels);

} // namespace sorvanta::host::analysis
