// The drawing layer against cairo doing the same work on the same buffers:
// filling and blitting a 1024 x 768 picture, 10,000 short lines (each its own
// call), 1,000 text runs; then the ratio of each *_Ours to its *_Cairo (CPU
// time, medians with repetitions). Goals: text and blits at or ahead of cairo.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/draw/DeviceContext.h"

using namespace platform;

namespace {

constexpr int kWidth = 1024, kHeight = 768;

// The cairo surface draws straight into the bitmap's pixels, so the order of the members matters:
// the bitmap is made first and goes last, after the destructor has ended the context and the
// surface.
struct Target
{
    Bitmap bitmap{kWidth, kHeight};
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(bitmap.data()), CAIRO_FORMAT_ARGB32, kWidth, kHeight, bitmap.strideBytes());
    cairo_t* cr = cairo_create(surface);
    ~Target()
    {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// Returns 20,000 points in pairs, a line's start at each even index and its end right after it.
// The fixed starting number gives both line benchmarks the same lines. Starts lie inside the
// picture, but an end may fall up to 10 pixels outside it, so both sides must also cope with
// clipping.
std::vector<IPoint> shortLines()
{
    std::vector<IPoint> ends;
    uint32_t x = 1;
    auto next = [&x]() {
        x = x * 214013 + 2531011;
        // Shifting comes before masking, which gives 0 to 32767. The first four numbers are 41,
        // 18467, 6334 and 26500, so the first line starts at (41, 35) and, with offsets of 3 and
        // 9, ends at (44, 44).
        return int32_t(x >> 16 & 0x7FFF);
    };
    for (int i = 0; i < 10000; ++i) {
        int32_t x0 = next() % kWidth, y0 = next() % kHeight;
        ends.push_back({x0, y0});
        ends.push_back({x0 + next() % 21 - 10, y0 + next() % 21 - 10});
    }
    return ends;
}

void BM_Fill_Ours(benchmark::State& state)
{
    Target t;
    DeviceContext dc(&t.bitmap);
    for (auto _ : state)
        dc.fillRect({0, 0, kWidth, kHeight}, {BrushStyle::Solid, makeColorRef(10, 200, 30)});
}

void BM_Fill_Cairo(benchmark::State& state)
{
    Target t;
    // The source operator replaces pixels instead of blending them, and without antialiasing whole
    // pixels are filled, which is the plain fill that fillRect is compared with.
    cairo_set_operator(t.cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_antialias(t.cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgb(t.cr, 10 / 255.0, 200 / 255.0, 30 / 255.0);
    for (auto _ : state) {
        cairo_rectangle(t.cr, 0, 0, kWidth, kHeight);
        cairo_fill(t.cr);
        // Flushing makes cairo finish any pending drawing to the buffer, so that work falls inside
        // the timed pass.
        cairo_surface_flush(t.surface);
    }
}

void BM_Blit_Ours(benchmark::State& state)
{
    Target t;
    Bitmap source(kWidth, kHeight);
    source.fill(0xFF336699u);
    DeviceContext dc(&t.bitmap), sdc(&source);
    for (auto _ : state)
        dc.bitBlt({0, 0, kWidth, kHeight}, sdc, {0, 0}, rop::kSrcCopy);
}

void BM_Blit_Cairo(benchmark::State& state)
{
    Target t;
    Bitmap source(kWidth, kHeight);
    source.fill(0xFF336699u);
    // This surface reads the bitmap's own pixels without a copy, so the bitmap must stay alive
    // while it is painted from.
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(source.data()),
                                                             CAIRO_FORMAT_ARGB32, kWidth, kHeight, source.strideBytes());
    cairo_set_operator(t.cr, CAIRO_OPERATOR_SOURCE);
    for (auto _ : state) {
        // The source is named again in each pass, as bitBlt is given its source on every call.
        cairo_set_source_surface(t.cr, s, 0, 0);
        cairo_paint(t.cr);
        cairo_surface_flush(t.surface);
    }
    cairo_surface_destroy(s);
}

void BM_Lines_Ours(benchmark::State& state)
{
    Target t;
    DeviceContext dc(&t.bitmap);
    std::vector<IPoint> ends = shortLines();
    for (auto _ : state)
        for (size_t i = 0; i < ends.size(); i += 2) {
            dc.moveTo(ends[i].x, ends[i].y);
            dc.lineTo(ends[i + 1].x, ends[i + 1].y);
        }
}

void BM_Lines_Cairo(benchmark::State& state)
{
    Target t;
    std::vector<IPoint> ends = shortLines();
    cairo_set_antialias(t.cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(t.cr, 1);
    cairo_set_source_rgb(t.cr, 0, 0, 0);
    for (auto _ : state) {
        for (size_t i = 0; i < ends.size(); i += 2) {
            // Cairo's whole coordinates lie on the edges between pixels. Adding 0.5 moves a
            // one-pixel line to pixel centres: pixel 41 reaches from 41 to 42, so its centre is
            // 41.5.
            cairo_move_to(t.cr, ends[i].x + 0.5, ends[i].y + 0.5);
            cairo_line_to(t.cr, ends[i + 1].x + 0.5, ends[i + 1].y + 0.5);
            // Stroking inside the loop makes each line a call of its own and clears the path. A
            // single stroke after the loop would draw all 10,000 lines as one path and measure
            // something else.
            cairo_stroke(t.cr);
        }
        cairo_surface_flush(t.surface);
    }
}

const char kText[] = "Cutoff 1200 Hz";

void BM_Text_Ours(benchmark::State& state)
{
    Target t;
    DeviceContext dc(&t.bitmap);
    FontSpec font;
    font.face = "Arial";
    font.height = -13;
    // Font and background mode are set once before the loop, so the passes time the text runs and
    // not the font's selection; the cairo version prepares its layout and font outside the loop
    // too.
    dc.setFont(font);
    dc.setBackgroundMode(BackgroundMode::Transparent);
    for (auto _ : state)
        for (int i = 0; i < 1000; ++i)
            dc.textOut((i * 37) % 900, (i * 17) % 740 + 14, kText, int32_t(sizeof kText - 1));
}

void BM_Text_Cairo(benchmark::State& state)
{
    Target t;
    PangoLayout* layout = pango_cairo_create_layout(t.cr);
    // Liberation Sans has the same character widths as Arial, so both sides set text of equal
    // length.
    PangoFontDescription* desc = pango_font_description_from_string("Liberation Sans");
    // An absolute size is in device units, not points, so the text is 13 pixels high whatever the
    // resolution. Pango counts in units of 1/PANGO_SCALE.
    pango_font_description_set_absolute_size(desc, 13 * PANGO_SCALE);
    pango_layout_set_font_description(layout, desc);
    cairo_set_source_rgb(t.cr, 0, 0, 0);
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            // The text is set for every run, as textOut is given its text on every call.
            pango_layout_set_text(layout, kText, -1);
            cairo_move_to(t.cr, (i * 37) % 900, (i * 17) % 740);
            pango_cairo_show_layout(t.cr, layout);
        }
        cairo_surface_flush(t.surface);
    }
    pango_font_description_free(desc);
    g_object_unref(layout);
}

// Collects the CPU time of every benchmark by name for the summary.
class Collector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            // With repetitions the single runs are stored first and the median then takes their
            // place; mean, deviation and the like are passed over. A failed run stores nothing.
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median")
                continue;
            cpu[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> cpu;
};

} // namespace

// The collected times are in each benchmark's own unit, and the summary prints them under "us", so
// these must all stay in microseconds.
BENCHMARK(BM_Fill_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Fill_Cairo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blit_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Blit_Cairo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lines_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Lines_Cairo)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Text_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Text_Cairo)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    // Each name is put between "BM_" and "_Ours" or "_Cairo" to find the times, so it must match
    // the function names; a pair that is not found is left out of the table without a message.
    const struct
    {
        const char* name;
        bool goal; // at or ahead of cairo
    } rows[] = {{"Fill", false}, {"Blit", true}, {"Lines", false}, {"Text", true}};
    std::printf("\n%-6s %12s %12s %7s\n", "", "ours us", "cairo us", "ratio");
    for (const auto& r : rows) {
        auto o = collector.cpu.find(std::string("BM_") + r.name + "_Ours");
        auto c = collector.cpu.find(std::string("BM_") + r.name + "_Cairo");
        if (o == collector.cpu.end() || c == collector.cpu.end())
            continue;
        // Below 1 the drawing layer is the faster one: 80 us against 100 us prints 0.80x. Only
        // rows with a goal get a verdict, "ok" up to and including 1.0.
        const double ratio = o->second / c->second;
        std::printf("%-6s %12.1f %12.1f %6.2fx %s\n", r.name, o->second, c->second, ratio,
                    !r.goal ? "" : ratio <= 1.0 ? "ok" : "OVER 1.0x");
    }
    benchmark::Shutdown();
    return 0;
}
