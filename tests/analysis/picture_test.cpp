// The picture by what it shows: where the goniometer's trace lies for
// signals whose place is known, read back from the PNG itself.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "host/analysis/picture_renderer.h"
#include "host/analysis/stereo_picture.h"
#include "tests/analysis/signals.h"

namespace sorvanta::test {
namespace {

using host::analysis::kGoniometerCells;
using host::analysis::PicturePanel;
using host::analysis::PixelRect;
using host::analysis::StereoPicture;

constexpr int kRate = 44100;

struct Pixel {
    int x, y;
};

struct SurfaceCloser {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// The trace is the picture's only green.
bool IsTrace(std::uint32_t argb)
{
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return g - std::max(r, b) > 30;
}

// Trace pixels inside `area` of the PNG.
std::vector<Pixel> TracePixels(const std::string& png, const PixelRect& area)
{
    struct Reader {
        const std::string& data;
        std::size_t at = 0;
    } reader{png};
    std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            auto& r = *static_cast<Reader*>(closure);
            if (r.data.size() - r.at < length) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r.data.data() + r.at, length, out);
            r.at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader));
    EXPECT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::vector<Pixel> found;
    for (int y = area.y; y < area.y + area.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (IsTrace(row[x])) found.push_back({x, y});
        }
    }
    return found;
}

std::vector<Pixel> Trace(const StereoSignal& signal, std::size_t panel = 0, std::size_t panels = 1)
{
    StereoPicture picture(kRate);
    picture.Add(signal.left.data(), signal.right.data(), signal.left.size());
    const std::vector<PicturePanel> shown(panels, PicturePanel{"title", "caption", &picture});
    const auto layout = host::analysis::LayOutPicture(panels);
    return TracePixels(host::analysis::RenderPicturePng(shown), layout.goniometers[panel]);
}

TEST(Picture, MonoDrawsOnlyOnTheVerticalAxis)
{
    const auto layout = host::analysis::LayOutPicture(2);
    const int axis = layout.goniometers[1].x + kGoniometerCells / 2;
    const auto pixels = Trace(Scaled(Sine(kRate, kRate, 440.0, 0.9), 1.0), 1, 2);
    ASSERT_GT(pixels.size(), 100u);
    for (const Pixel& p : pixels) ASSERT_EQ(p.x, axis) << "at y " << p.y;
}

TEST(Picture, AntiPhaseDrawsOnlyOnTheHorizontalAxis)
{
    const auto layout = host::analysis::LayOutPicture(1);
    const int axis = layout.goniometers[0].y + kGoniometerCells / 2;
    const auto pixels = Trace(Scaled(Sine(kRate, kRate, 440.0, 0.9), -1.0));
    ASSERT_GT(pixels.size(), 100u);
    for (const Pixel& p : pixels) ASSERT_EQ(p.y, axis) << "at x " << p.x;
}

TEST(Picture, UnrelatedChannelsFillTheSquareOnBothSidesOfTheAxes)
{
    const auto layout = host::analysis::LayOutPicture(1);
    const PixelRect& g = layout.goniometers[0];
    const auto pixels = Trace(Unrelated(kRate, 0.9));
    const auto left = std::count_if(pixels.begin(), pixels.end(), [&](const Pixel& p) { return p.x < g.x + 150; });
    const auto right = std::count_if(pixels.begin(), pixels.end(), [&](const Pixel& p) { return p.x > g.x + 210; });
    EXPECT_GT(left, 1000);
    EXPECT_GT(right, 1000);
}

TEST(Picture, CorrelationSeriesStaysBoundedAndCoversTheWholeSignal)
{
    constexpr int kLowRate = 8000;
    StereoPicture picture(kLowRate);
    const auto sine = Sine(300 * kLowRate, kLowRate, 440.0, 0.5);  // 2997 windows
    picture.Add(sine.data(), sine.data(), sine.size());
    const auto& points = picture.Correlation();
    ASSERT_LE(points.size(), host::analysis::kMaxCorrelationPoints);
    EXPECT_NEAR(points.size() * picture.SecondsPerPoint(), 300.0, picture.SecondsPerPoint() + 0.4);
    for (const auto& point : points) {
        ASSERT_GT(point.count, 0u);
        EXPECT_NEAR(point.Mean(), 1.0, 1e-9);
    }
}

} // namespace
} // namespace sorvanta::test
