/*
 * Turns stereo pictures into the bytes of one PNG, drawn with cairo into an image in memory. The
 * layout comes first and depends on the number of panels alone; the drawing functions take their
 * rectangles from it. In each panel the goniometer's axes go down before its trace, which
 * overwrites them straight in the surface's pixels, and the correlation plot follows. One legend
 * goes under the panels, then the surface is encoded. These steps share one cairo context, whose
 * colour, line width and antialiasing carry over from one to the next.
 */
#include "host/analysis/picture_renderer.h"

#include "host/analysis/stereo_figures.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace sorvanta::host::analysis {
namespace {

// Pixels. The goniometer square is one pixel per grid cell.
constexpr int kMargin = 30;
constexpr int kPanelWidth = 540;
constexpr int kPanelGap = 40;
constexpr int kTitleHeight = 64;
constexpr int kAxisLabelHeight = 24;
constexpr int kCorrelationTitleHeight = 40;
constexpr int kCorrelationHeight = 150;
// Taken out of the panel's width, at its left, for the labels of the correlation axis.
constexpr int kCorrelationLeftAxis = 56;
constexpr int kTimeLabelHeight = 30;
// Holds the three text lines of DrawLegend, whose baselines lie 22, 46 and 70 pixels down.
constexpr int kLegendHeight = 84;
constexpr double kTitleFontPx = 18.0;
constexpr double kLabelFontPx = 14.0;

// Components run from 0 to 1, as cairo takes them; the trace scales them to bytes itself.
struct Colour {
    double r, g, b;
};
constexpr Colour kBackground{1.0, 1.0, 1.0};
constexpr Colour kText{0.1, 0.1, 0.1};
constexpr Colour kGrid{0.78, 0.78, 0.78};
constexpr Colour kOutline{0.55, 0.55, 0.55};
// The goniometer's trace is the only green in the picture: light where
// samples are rare, dark where they are frequent.
constexpr Colour kTraceRare{0.5, 0.82, 0.5};
constexpr Colour kTraceFrequent{0.0, 0.36, 0.05};
constexpr Colour kBand{0.78, 0.86, 1.0};
constexpr Colour kLine{0.1, 0.3, 0.8};

// Lets a unique_ptr release the surface, also when an exception leaves the function.
struct SurfaceCloser {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextCloser {
    void operator()(cairo_t* context) const { cairo_destroy(context); }
};

void SetColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.r, c.g, c.b); }

// A one-pixel line on pixel centres, so that it covers whole pixels.
void PixelLine(cairo_t* cr, double x0, double y0, double x1, double y1)
{
    cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
    cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
    cairo_stroke(cr);
}

// Which point of the text the x given to Text stands for.
enum class Anchor { Left, Centre, Right };

// Places UTF-8 text by its advance width, which depends on the font and size, so both are set
// before measuring. The context is left with kText as its colour: a caller drawing shapes
// afterwards has to set its own again.
void Text(cairo_t* cr, const std::string& text, double x, double baseline, double sizePx, Anchor anchor,
          bool bold = false)
{
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, sizePx);
    cairo_text_extents_t extents{};
    cairo_text_extents(cr, text.c_str(), &extents);
    double left = x;
    if (anchor == Anchor::Centre) left = x - extents.x_advance / 2.0;
    if (anchor == Anchor::Right) left = x - extents.x_advance;
    SetColour(cr, kText);
    cairo_move_to(cr, left, baseline);
    cairo_show_text(cr, text.c_str());
}

// From two minutes on, minutes and seconds with the fraction cut off: 125.7 gives 2:05. Shorter
// times keep one decimal.
std::string SecondsLabel(double seconds)
{
    char text[32];
    if (seconds >= 120.0) {
        std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(seconds) / 60, static_cast<int>(seconds) % 60);
    } else {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    }
    return text;
}

// What the goniometer's edges stand for, so that a quiet signal, drawn as
// large as a loud one, is not taken for one.
std::string ScaleLabel(int exponent)
{
    if (exponent == 0) return "scale: edges at full scale (0 dBFS)";
    char text[96];
    // The edges lie at 2^exponent times full scale, about 6 dB a step: exponent -2 gives 0.25, or
    // -12.04 dB, labelled as 12 below full scale and as full scale / 4.
    const double db = 20.0 * std::log10(std::ldexp(1.0, exponent));
    if (exponent < 0) {
        std::snprintf(text, sizeof text, "scale: edges at %.0f dBFS (full scale / %.0f)", db, std::ldexp(1.0, -exponent));
    } else {
        std::snprintf(text, sizeof text, "scale: edges at +%.0f dBFS (full scale \xC3\x97 %.0f)", db,
                      std::ldexp(1.0, exponent));
    }
    // The minus sign, as the other labels have it.
    std::string label = text;
    // Only the decibel figure can bring a hyphen into this text, so replacing the first one is
    // enough.
    const auto minus = label.find('-');
    if (minus != std::string::npos) label.replace(minus, 1, "\xE2\x88\x92");
    return label;
}

// Positions come from kGoniometerCells rather than from the rectangle's size, so `g` has to be a
// square of one pixel per cell.
void DrawGoniometerAxes(cairo_t* cr, const PixelRect& g, int scaleExponent)
{
    const int middle = kGoniometerCells / 2;  // the cell 0 falls into
    const double last = kGoniometerCells - 1;
    // Keeps the diagonals in solid pixels of one colour; smoothing returns below for what is drawn
    // later.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1.0);
    SetColour(cr, kGrid);
    PixelLine(cr, g.x + middle, g.y, g.x + middle, g.y + last);  // mono
    PixelLine(cr, g.x, g.y + middle, g.x + last, g.y + middle);  // anti-phase
    PixelLine(cr, g.x, g.y, g.x + last, g.y + last);             // L
    PixelLine(cr, g.x + last, g.y, g.x, g.y + last);             // R
    SetColour(cr, kOutline);
    // Half a pixel outside the square, so that the frame takes the pixels around the grid and
    // hides none of its cells.
    cairo_rectangle(cr, g.x - 0.5, g.y - 0.5, g.width + 1.0, g.height + 1.0);
    cairo_stroke(cr);
    // Where a signal can reach at the grid's scale: |L|, |R| <= scale.
    PixelLine(cr, g.x + middle, g.y, g.x + last, g.y + middle);
    PixelLine(cr, g.x + last, g.y + middle, g.x + middle, g.y + last);
    PixelLine(cr, g.x + middle, g.y + last, g.x, g.y + middle);
    PixelLine(cr, g.x, g.y + middle, g.x + middle, g.y);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);

    Text(cr, "mono  (L = R)", g.x + middle, g.y - 8, kLabelFontPx, Anchor::Centre);
    Text(cr, "L", g.x - 6, g.y + 12, kLabelFontPx, Anchor::Right, true);
    Text(cr, "R", g.x + g.width + 6, g.y + 12, kLabelFontPx, Anchor::Left, true);
    Text(cr, "anti-", g.x - 8, g.y + middle - 4, kLabelFontPx, Anchor::Right);
    Text(cr, "phase", g.x - 8, g.y + middle + 14, kLabelFontPx, Anchor::Right);
    Text(cr, "L = \xE2\x88\x92R", g.x + g.width + 8, g.y + middle + 5, kLabelFontPx, Anchor::Left);
    Text(cr, ScaleLabel(scaleExponent), g.x + middle, g.y + g.height + 18, kLabelFontPx, Anchor::Centre);
}

// Straight into the pixels: a cairo rectangle per cell would be slow for a
// dense trace, and the trace must cover exactly its cells.
void DrawGoniometerTrace(cairo_surface_t* surface, const PixelRect& g, const StereoPicture& picture)
{
    const std::uint64_t most = picture.MostHits();
    // An empty picture leaves the axes bare; going on would divide by log1p(0), which is 0.
    if (most == 0) return;
    // Drawing that cairo still holds back has to reach memory before the pixels are touched
    // directly. The call to cairo_surface_mark_dirty at the end tells cairo that they have
    // changed.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    // Shades follow the logarithm of the count, so that sparse cells still differ beside a crowded
    // one: with 100 as the most, 1 hit gives t = 0.15, 10 hits 0.52 and 100 hits 1.
    const double scale = 1.0 / std::log1p(static_cast<double>(most));
    for (int row = 0; row < kGoniometerCells; ++row) {
        // The stride is in bytes and may exceed four times the width, so rows are stepped in bytes
        // before the address is taken as 32-bit pixels.
        auto* pixels = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(g.y + row) * stride) + g.x;
        for (int column = 0; column < kGoniometerCells; ++column) {
            const std::uint64_t hits = picture.Hits(column, row);
            if (hits == 0) continue;
            const double t = std::log1p(static_cast<double>(hits)) * scale;
            auto channel = [t](double rare, double frequent) {
                return static_cast<std::uint32_t>(std::lround((rare + (frequent - rare) * t) * 255.0));
            };
            // An RGB24 pixel is a 32-bit word in the machine's own byte order with red in bits 16
            // to 23, so shifts suit either endianness. While no cell exceeds `most`, t stays
            // within 0 to 1 and each channel within its byte.
            pixels[column] = 0xFF000000u | channel(kTraceRare.r, kTraceFrequent.r) << 16 |
                             channel(kTraceRare.g, kTraceFrequent.g) << 8 | channel(kTraceRare.b, kTraceFrequent.b);
        }
    }
    cairo_surface_mark_dirty(surface);
}

// Goes from back to front: grid, band, line, frame. Without points or duration the empty grid and
// its labels still appear.
void DrawCorrelation(cairo_t* cr, const PixelRect& area, const StereoPicture& picture)
{
    // +1 falls on the first pixel row and -1 on the last: at a height of 150, 0 lies 74.5 rows
    // down.
    auto yOf = [&](double correlation) { return area.y + (1.0 - correlation) * 0.5 * (area.height - 1); };
    Text(cr, "phase correlation over time (400 ms windows)", area.x + area.width / 2.0, area.y - 14, kLabelFontPx,
         Anchor::Centre);

    cairo_set_line_width(cr, 1.0);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    for (double level : {1.0, 0.5, 0.0, -0.5, -1.0}) {
        SetColour(cr, level == 0.0 ? kOutline : kGrid);
        // Whole rows are what PixelLine expects; the 0 line goes from 74.5 to 75.
        const double y = std::round(yOf(level));
        PixelLine(cr, area.x, y, area.x + area.width - 1, y);
    }
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    Text(cr, "+1", area.x - 8, yOf(1.0) + 5, kLabelFontPx, Anchor::Right);
    Text(cr, "0", area.x - 8, yOf(0.0) + 5, kLabelFontPx, Anchor::Right);
    // Split in two because a hex escape takes in every hex digit that follows and would swallow
    // the 1.
    Text(cr, "\xE2\x88\x92" "1", area.x - 8, yOf(-1.0) + 5, kLabelFontPx, Anchor::Right);

    const auto& points = picture.Correlation();
    const double seconds = picture.Seconds();
    if (!points.empty() && seconds > 0.0) {
        // A point stands at the middle of its windows.
        const double pixelsPerSecond = area.width / seconds;
        const double windowMiddle = kCorrelationWindowMs / 2000.0;
        // Reads no point, so the index one past the last is valid too, and stops at the plot's
        // right edge. With 10 seconds on 484 pixels, index 0 lies 0.2 s, or 9.68 pixels, in.
        auto xOf = [&](std::size_t index) {
            const double at = (index * picture.SecondsPerPoint() + windowMiddle) * pixelsPerSecond;
            return area.x + std::min<double>(area.width, at);
        };
        SetColour(cr, kBand);
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (points[i].count == 0) continue;
            const double top = yOf(points[i].max);
            // A pixel more above and below keeps the band visible where min equals max. The width
            // is at least 1, as neighbours can fall closer together than that or both stop at the
            // right edge.
            cairo_rectangle(cr, xOf(i), top - 1.0, std::max(1.0, xOf(i + 1) - xOf(i)), yOf(points[i].min) - top + 2.0);
        }
        cairo_fill(cr);
        SetColour(cr, kLine);
        cairo_set_line_width(cr, 2.0);
        // Points without a window above the gate (quiet passages) are gaps
        // in the line; a point alone between gaps is drawn across its width,
        // where a line through its middle alone would not show.
        const auto measured = [&](std::size_t i) { return i < points.size() && points[i].count > 0; };
        // With counts 3, 0, 5, 5 the first point becomes a dash, the third starts a new stretch
        // and the fourth continues it. The stroke after the loop draws all stretches at once.
        for (std::size_t i = 0; i < points.size(); ++i) {
            if (!measured(i)) continue;
            const double y = yOf(points[i].Mean());
            // Index 0 is tested first, since i - 1 would wrap around there.
            const bool first = i == 0 || !measured(i - 1);
            if (first && !measured(i + 1)) {
                cairo_move_to(cr, xOf(i), y);
                cairo_line_to(cr, std::max(xOf(i + 1), xOf(i) + 2.0), y);
                continue;
            }
            const double x = (xOf(i) + xOf(i + 1)) / 2.0;
            if (first) cairo_move_to(cr, x, y);
            else cairo_line_to(cr, x, y);
        }
        cairo_stroke(cr);
    }
    SetColour(cr, kOutline);
    cairo_set_line_width(cr, 1.0);
    // Comes after the band, which can reach a pixel past the plot's edges and would cover the
    // frame.
    cairo_rectangle(cr, area.x - 0.5, area.y - 0.5, area.width + 1.0, area.height + 1.0);
    cairo_stroke(cr);

    const double baseline = area.y + area.height + 18;
    Text(cr, "0 s", area.x, baseline, kLabelFontPx, Anchor::Left);
    Text(cr, "time", area.x + area.width / 2.0, baseline, kLabelFontPx, Anchor::Centre);
    Text(cr, SecondsLabel(seconds), area.x + area.width, baseline, kLabelFontPx, Anchor::Right);
}

// Colours are set anew for each swatch because Text changes the context's colour.
void DrawLegend(cairo_t* cr, int x, int y)
{
    const double line1 = y + 22;
    const double line2 = y + 46;
    const double line3 = y + 70;
    // Swatches: the trace's two ends, then the band with the line across.
    cairo_rectangle(cr, x, line1 - 11, 13, 13);
    SetColour(cr, kTraceRare);
    cairo_fill(cr);
    cairo_rectangle(cr, x + 13, line1 - 11, 13, 13);
    SetColour(cr, kTraceFrequent);
    cairo_fill(cr);
    Text(cr, "goniometer: one dot per sample, dark where many fall; scaled to the signal", x + 36, line1,
         kLabelFontPx, Anchor::Left);
    cairo_rectangle(cr, x, line2 - 11, 26, 13);
    SetColour(cr, kBand);
    cairo_fill(cr);
    SetColour(cr, kLine);
    cairo_set_line_width(cr, 2.0);
    // The middle of the swatch, which runs from 11 pixels above the baseline to 2 below it.
    cairo_move_to(cr, x, line2 - 4.5);
    cairo_line_to(cr, x + 26, line2 - 4.5);
    cairo_stroke(cr);
    Text(cr, "correlation: mean (line), lowest to highest (band)", x + 36, line2, kLabelFontPx, Anchor::Left);
    Text(cr, "+1 mono    0 unrelated (wide)    \xE2\x88\x92" "1 cancels in mono", x + 36, line3, kLabelFontPx,
         Anchor::Left);
}

} // namespace

PictureLayout LayOutPicture(std::size_t panels)
{
    PictureLayout layout;
    // At least one panel's room, so that a picture without panels still has a size and the caller
    // can take the first correlation rectangle.
    const int count = static_cast<int>(std::max<std::size_t>(1, panels));
    // Gaps lie only between panels: two panels give 60 + 1080 + 40 = 1180 pixels.
    layout.width = 2 * kMargin + count * kPanelWidth + (count - 1) * kPanelGap;
    const int goniometerTop = kMargin + kTitleHeight + kAxisLabelHeight;
    const int correlationTop = goniometerTop + kGoniometerCells + kAxisLabelHeight + kCorrelationTitleHeight;
    layout.height = correlationTop + kCorrelationHeight + kTimeLabelHeight + kLegendHeight + kMargin;
    for (int i = 0; i < count; ++i) {
        const int left = kMargin + i * (kPanelWidth + kPanelGap);
        // The goniometer is centred in its panel; the correlation plot runs to the panel's right
        // edge, 56 + 484 = 540.
        layout.goniometers.push_back({left + (kPanelWidth - kGoniometerCells) / 2, goniometerTop, kGoniometerCells,
                                      kGoniometerCells});
        layout.correlations.push_back(
            {left + kCorrelationLeftAxis, correlationTop, kPanelWidth - kCorrelationLeftAxis, kCorrelationHeight});
    }
    return layout;
}

// Every panel's `picture` is dereferenced, so none may be null.
std::string RenderPicturePng(const std::vector<PicturePanel>& panels)
{
    const PictureLayout layout = LayOutPicture(panels.size());
    // Declared before the context, so that it is released after it.
    std::unique_ptr<cairo_surface_t, SurfaceCloser> surface(
        cairo_image_surface_create(CAIRO_FORMAT_RGB24, layout.width, layout.height));
    std::unique_ptr<cairo_t, ContextCloser> context(cairo_create(surface.get()));
    cairo_t* cr = context.get();
    // For a surface in error cairo_create returns a context in error, so this one check covers
    // both.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) throw std::runtime_error("cannot draw the picture");

    SetColour(cr, kBackground);
    cairo_paint(cr);
    for (std::size_t i = 0; i < panels.size(); ++i) {
        const PixelRect& g = layout.goniometers[i];
        const double centre = g.x + g.width / 2.0;
        Text(cr, panels[i].title, centre, kMargin + 20, kTitleFontPx, Anchor::Centre, true);
        Text(cr, panels[i].caption, centre, kMargin + 46, kLabelFontPx, Anchor::Centre);
        DrawGoniometerAxes(cr, g, panels[i].picture->ScaleExponent());
        DrawGoniometerTrace(surface.get(), g, *panels[i].picture);
        DrawCorrelation(cr, layout.correlations[i], *panels[i].picture);
    }
    const int legendTop = layout.correlations.front().y + kCorrelationHeight + kTimeLabelHeight;
    DrawLegend(cr, kMargin, legendTop);

    cairo_surface_flush(surface.get());
    std::string png;
    // cairo hands over the file in pieces, which are appended in order to the string passed as
    // closure. The lambda captures nothing, as it has to convert to a plain function pointer.
    const auto status = cairo_surface_write_to_png_stream(
        surface.get(),
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(std::string("cannot draw the picture: ") +
                                                                 cairo_status_to_string(status));
    return png;
}

} // namespace sorvanta::host::analysis
