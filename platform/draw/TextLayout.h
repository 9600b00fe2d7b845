#pragma once
// The Pango and cairo side of a device context: text layout, measuring and
// antialiased paths over the device's pixel buffer.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/DeviceContext.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _PangoLayout PangoLayout;
typedef struct _PangoFontDescription PangoFontDescription;

namespace platform {

// A text as it is drawn, for tests that check every text stands out from
// what it is drawn on and fits where it is drawn: the target's pixels under
// its ink (the most frequent colour there before the text, or the opaque
// background), its colour, its ink in target pixels, and whether the clip
// or the target's edge cut part of that ink away.
struct DrawnText
{
    const Bitmap* target = nullptr;
    std::string text;
    Pixel colour = 0, ground = 0;
    IRect ink;
    IRect shown; // the part of the ink inside the clip
    bool cut = false;
};
using TextObserver = void (*)(const DrawnText&);
// One observer for the process (null: none, the default); tests only.
void setTextObserver(TextObserver observer);

// Frees every thread's cache of laid-out strings (a module's teardown, when
// no thread draws); a thread that draws again makes a new one.
void releaseTextLayoutCaches();

class TextLayout
{
public:
    explicit TextLayout(DeviceContext& dc);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    void targetChanged();
    bool draw(int32_t x, int32_t y, const char* text, int32_t length);
    bool measure(const char* text, int32_t length, int32_t& width, int32_t& height);
    bool metrics(TextMetrics& metrics);
    bool characterEdges(const char* text, int32_t length, std::vector<int32_t>& edges);
    bool path(const IPoint* points, int32_t count, bool closed, bool fill);

    // A string laid out in a font (kept by this thread's cache of layouts).
    struct LaidOut;

private:
    // The layout of the string in the current font, from this thread's cache.
    const LaidOut* laidOut(const char* text, int32_t length);
    bool prepare(bool needTarget);
    bool applyFont();
    void applyClip();
    void observeText(TextObserver observer, const IRect& ink, const char* text, int32_t length);

    DeviceContext& dc;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    cairo_surface_t* scratchSurface = nullptr; // measuring without a target
    PangoLayout* layout = nullptr;
    FontSpec appliedFont;
    bool fontApplied = false;
    TextMetrics cachedMetrics;
};

} // namespace platform
