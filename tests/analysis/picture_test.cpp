// The picture by what it shows: where the goniometer's trace lies for
// signals whose place is known, read back from the PNG itself.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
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

// One second of signal is kRate frames, so a call such as Sine(kRate, kRate, ...) makes a tone one
// second long.
constexpr int kRate = 44100;

struct Pixel {
    int x, y;
};

// Hands the surface back through cairo's own release call, since it is reference counted by cairo
// and must not go through delete. As a unique_ptr deleter it runs on every way out of Pixels.
struct SurfaceCloser {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};

// The trace is the picture's only green.
bool IsTrace(std::uint32_t argb)
{
    // The channels are signed ints, so the difference may go negative. Greys, whose channels are
    // equal, give 0 and do not count, while (40, 120, 60) gives 120 - 60 = 60 and does. Green of
    // 30 or less above the stronger other channel is not taken for trace.
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return g - std::max(r, b) > 30;
}

// Pixels inside `area` of the PNG that `wanted` picks.
template <typename Wanted>
std::vector<Pixel> Pixels(const std::string& png, const PixelRect& area, Wanted wanted)
{
    // Read position for cairo, which pulls the PNG in pieces of its own choosing. It refers to the
    // caller's string without copying it, so it must not outlive the call.
    struct Reader {
        const std::string& data;
        std::size_t at = 0;
    } reader{png};
    // The callback captures nothing, because only such a lambda converts to the plain function
    // pointer cairo takes. Its state travels through the closure argument instead.
    std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(cairo_image_surface_create_from_png_stream(
        [](void* closure, unsigned char* out, unsigned int length) {
            auto& r = *static_cast<Reader*>(closure);
            // Compares what is left with what is asked for, so no sum can overflow. The position
            // advances only after this check and so never passes the end. A truncated PNG becomes
            // a read error, which shows in the surface's status below.
            if (r.data.size() - r.at < length) return CAIRO_STATUS_READ_ERROR;
            std::copy_n(r.data.data() + r.at, length, out);
            r.at += length;
            return CAIRO_STATUS_SUCCESS;
        },
        &reader));
    // The ASSERT macros compile only in functions returning void, so a function that returns
    // pixels has to use EXPECT.
    EXPECT_EQ(cairo_surface_status(surface.get()), CAIRO_STATUS_SUCCESS);
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    std::vector<Pixel> found;
    // Coordinates are those of the whole picture, not relative to the area, so callers compare
    // them with positions from the layout. The area has to lie inside the picture, as nothing is
    // clipped here.
    for (int y = area.y; y < area.y + area.height; ++y) {
        // The stride counts bytes and may include padding, so the row is found on the byte pointer
        // before the cast to 32-bit pixels.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = area.x; x < area.x + area.width; ++x) {
            if (wanted(row[x])) found.push_back({x, y});
        }
    }
    return found;
}

// Measures the signal, draws it in `panels` equal panels and reads back only the goniometer of
// number `panel`, which must be less than `panels`.
std::vector<Pixel> Trace(const StereoSignal& signal, std::size_t panel = 0, std::size_t panels = 1)
{
    StereoPicture picture(kRate);
    picture.Add(signal.left.data(), signal.right.data(), signal.left.size());
    // The panels all point at the one local picture, which must therefore live until the rendering
    // is done.
    const std::vector<PicturePanel> shown(panels, PicturePanel{"title", "caption", &picture});
    const auto layout = host::analysis::LayOutPicture(panels);
    return Pixels(host::analysis::RenderPicturePng(shown), layout.goniometers[panel], IsTrace);
}

TEST(Picture, MonoDrawsOnlyOnTheVerticalAxis)
{
    const auto layout = host::analysis::LayOutPicture(2);
    // Equal channels leave no side signal, so each point falls in the centre column. Using the
    // second of two panels also checks that the panel's own x offset is applied.
    const int axis = layout.goniometers[1].x + kGoniometerCells / 2;
    const auto pixels = Trace(Scaled(Sine(kRate, kRate, 440.0, 0.9), 1.0), 1, 2);
    // Without a minimum count the loop below would pass on an empty trace.
    ASSERT_GT(pixels.size(), 100u);
    for (const Pixel& p : pixels) ASSERT_EQ(p.x, axis) << "at y " << p.y;
}

TEST(Picture, AntiPhaseDrawsOnlyOnTheHorizontalAxis)
{
    const auto layout = host::analysis::LayOutPicture(1);
    // With right = -left the mid signal is zero, so the trace must stay in the centre row,
    // whatever the level.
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
    // Offsets in pixels from the square's left edge. The strip from 150 to 210 counts for neither
    // side, so a trace that only hugs the middle fails both checks.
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
    // Points times their length must give back the 300 s, give or take one point and 0.4 s.
    // Dropping points to stay under the limit, rather than making each cover more time, would fail
    // here.
    EXPECT_NEAR(points.size() * picture.SecondsPerPoint(), 300.0, picture.SecondsPerPoint() + 0.4);
    for (const auto& point : points) {
        // The sine is loud throughout, so no point may be a gap. This comes before Mean(), which
        // needs windows to average.
        ASSERT_GT(point.count, 0u);
        EXPECT_NEAR(point.Mean(), 1.0, 1e-9);
    }
}

// Cells by (row, column), for comparing grids whole.
std::vector<std::uint64_t> Grid(const StereoPicture& picture)
{
    std::vector<std::uint64_t> cells;
    for (int row = 0; row < kGoniometerCells; ++row) {
        for (int column = 0; column < kGoniometerCells; ++column) cells.push_back(picture.Hits(column, row));
    }
    return cells;
}

TEST(Picture, TheGoniometerScalesToTheSignal)
{
    const StereoSignal loud = Unrelated(kRate, 0.9);
    struct Case {
        const char* name;
        double gain;
        int exponent;  // of the grid's edge
    };
    // The gains are powers of two, which scale a double exactly: 1/128 is 2^-7, about -42.1 dB.
    // The samples keep their ratios to the edge bit for bit, so the grids can be compared for
    // equality.
    const Case cases[] = {{"full scale", 1.0, 0}, {"-42 dB", 1.0 / 128, -7}, {"beyond full scale", 2.0, 1}};
    StereoPicture reference(kRate);
    reference.Add(loud.left.data(), loud.right.data(), loud.left.size());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StereoSignal scaled = loud;
        for (double& v : scaled.left) v *= c.gain;
        for (double& v : scaled.right) v *= c.gain;
        StereoPicture picture(kRate);
        picture.Add(scaled.left.data(), scaled.right.data(), scaled.left.size());
        EXPECT_EQ(picture.ScaleExponent(), c.exponent);
        EXPECT_EQ(picture.Scale(), std::ldexp(1.0, c.exponent));
        // A power of two apart: the very same picture.
        EXPECT_EQ(Grid(picture), Grid(reference));
    }
}

TEST(Picture, TheScaleGrowsAsIfItHadBeenKnownFromTheStart)
{
    // Unrelated gives the same noise on each call, so both signals hold the same frames in a
    // different order. Hit counts do not depend on order, and only the moment the scale is learned
    // differs.
    StereoSignal quietFirst = Unrelated(kRate, 0.001);
    const StereoSignal loud = Unrelated(kRate, 0.3);
    Append(quietFirst, loud);
    StereoSignal loudFirst = loud;
    Append(loudFirst, Unrelated(kRate, 0.001));

    StereoPicture growing(kRate), known(kRate);
    // Blocks of 1000 let the quiet part be counted on a fine grid before the loud part arrives.
    // The change comes at frame 44100, inside the block that starts at 44000.
    for (std::size_t done = 0; done < quietFirst.left.size(); done += 1000) {
        const std::size_t n = std::min<std::size_t>(1000, quietFirst.left.size() - done);
        growing.Add(quietFirst.left.data() + done, quietFirst.right.data() + done, n);
    }
    known.Add(loudFirst.left.data(), loudFirst.right.data(), loudFirst.left.size());
    EXPECT_EQ(growing.ScaleExponent(), -1);
    EXPECT_EQ(growing.ScaleExponent(), known.ScaleExponent());
    EXPECT_EQ(Grid(growing), Grid(known));
}

TEST(Picture, QuietPassagesAreGapsInTheCorrelation)
{
    // The signal runs 8 s: in phase from 0 to 3, near silence from 3 to 5, and in anti-phase from
    // 5 to 8.
    StereoSignal signal = Scaled(Sine(3 * kRate, kRate, 440.0, 0.5), 1.0);
    Append(signal, Unrelated(2 * kRate, 1e-5));  // below the gate
    Append(signal, Scaled(Sine(3 * kRate, kRate, 440.0, 0.5), -1.0));
    StereoPicture picture(kRate);
    picture.Add(signal.left.data(), signal.right.data(), signal.left.size());
    const auto& points = picture.Correlation();
    // Turns a time into the index of the point covering it, rounding down. The times asked for lie
    // well inside their passages, away from windows that straddle a change.
    const auto gap = [&](double seconds) { return points[static_cast<std::size_t>(seconds / picture.SecondsPerPoint())]; };
    EXPECT_EQ(gap(4.0).count, 0u);
    EXPECT_NEAR(gap(1.0).Mean(), 1.0, 1e-9);
    EXPECT_NEAR(gap(7.0).Mean(), -1.0, 1e-9);

    // Nothing of the line over the gap: the line is the picture's only
    // saturated blue.
    const auto layout = host::analysis::LayOutPicture(1);
    const PixelRect& area = layout.correlations[0];
    const std::string png = host::analysis::RenderPicturePng({{"title", "caption", &picture}});
    const auto isLine = [](std::uint32_t argb) {
        const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
        return b - std::max(r, g) > 80;
    };
    // Counts line pixels between two times, taking the plot's width as the signal's 8 s. For a
    // width of 800, 3.6 to 4.8 s would be 120 columns starting at 360.
    const auto lineColumns = [&](double from, double to) {
        const PixelRect band{area.x + static_cast<int>(area.width * from / 8.0), area.y,
                             static_cast<int>(area.width * (to - from) / 8.0), area.height};
        return Pixels(png, band, isLine).size();
    };
    EXPECT_GT(lineColumns(0.5, 2.5), 0u);
    // The band stays 0.6 s and 0.2 s inside the gap of 3 to 5 s, leaving room for the edges. The
    // counts on either side show that the colour test does find the line, so the zero here means
    // something.
    EXPECT_EQ(lineColumns(3.6, 4.8), 0u);
    EXPECT_GT(lineColumns(5.5, 7.5), 0u);
}

} // namespace
} // namespace sorvanta::test
