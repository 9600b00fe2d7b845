/*
 * Draws and measures text, and strokes or fills paths, by running Pango and cairo directly on the
 * pixel memory of a device context's bitmap. Drawing, measuring and paths all start in prepare(),
 * which makes or renews the cairo context and has applyFont() bring the layout into line with the
 * device's font. Strings are then looked up in a per-thread cache of shaped layouts, keyed by font
 * and text, so a repeated draw costs a lookup. Font metrics are shared by the threads under a
 * lock, while layouts stay with the thread that made them. Teardown frees the caches and raises a
 * generation number, by which other threads learn that their pointer is stale.
 */
#include "platform/draw/TextLayout.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"
#include "platform/draw/Fonts.h"

namespace platform {

namespace {

// The pixel is read as 0xRRGGBB and its top byte is ignored: 0xFF8000 becomes 1.0, 0.502 and 0.0.
void setSource(cairo_t* cr, Pixel p)
{
    cairo_set_source_rgb(cr, (p >> 16 & 0xFF) / 255.0, (p >> 8 & 0xFF) / 255.0, (p & 0xFF) / 255.0);
}

// Both the layout that carries the font and the contexts of the cached layouts get their options
// here. They must agree, or the cached strings would be shaped by other rules than the metrics
// they are placed with.
void setFontOptions(PangoContext* context, bool antialias)
{
    cairo_font_options_t* options = cairo_font_options_create();
    // Without antialiasing a glyph pixel is either fully set or left alone. Hinted metrics below
    // round advances to whole pixels, so measured widths and drawn positions fall on the pixel
    // grid.
    cairo_font_options_set_antialias(options, antialias ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    pango_cairo_context_set_font_options(context, options);
    // Pango keeps its own copy of the options, so this one can go at once.
    cairo_font_options_destroy(options);
}

// A font's metrics in Pango units. Asking Pango lists the font set through
// fontconfig each time, and a page of the editor sets its fonts hundreds of
// times: the answers are kept per font map, description and rendering.
struct FontMetricsUnits
{
    int ascent = 0, descent = 0, height = 0, approximateWidth = 0;
};

// What the metrics depend on, read from the description's fields: a text
// form of the description would cost more than the lookup it serves.
struct FontMetricsKey
{
    // Used for its identity alone; the font map is not reached through this pointer.
    const void* fontMap = nullptr;
    // The value of fontGeneration() when the metrics were asked for. Once it changes, older
    // entries no longer match and Pango is asked again.
    unsigned generation = 0;
    int antialias = 0, size = 0, weight = 0, style = 0, stretch = 0, variant = 0;
    std::string family;

    // A tuple of references into this key, good for a comparison but not to be kept beyond the
    // key's life. A field left out here would let two different fonts share one answer.
    auto tied() const { return std::tie(fontMap, generation, antialias, size, weight, style, stretch, variant, family); }
    bool operator<(const FontMetricsKey& other) const { return tied() < other.tied(); }
};

// Looks the metrics up under the lock but asks Pango outside it, so a slow answer does not hold up
// other threads.
FontMetricsUnits fontMetrics(PangoContext* context, const PangoFontDescription* desc, bool antialias)
{
    static std::mutex lock;
    static std::map<FontMetricsKey, FontMetricsUnits> known;
    FontMetricsKey key;
    key.fontMap = pango_context_get_font_map(context);
    key.generation = fontGeneration();
    key.antialias = antialias ? 1 : 0;
    // Absolute sizes are stored negated, so that a size in points and an absolute size with the
    // same number stay apart: 12 pixels become 12 * 1024 = 12288 and are kept as -12288.
    key.size = pango_font_description_get_size(desc) * (pango_font_description_get_size_is_absolute(desc) ? -1 : 1);
    key.weight = int(pango_font_description_get_weight(desc));
    key.style = int(pango_font_description_get_style(desc));
    key.stretch = int(pango_font_description_get_stretch(desc));
    key.variant = int(pango_font_description_get_variant(desc));
    // A description without a family gives null here, and the key then keeps its empty string.
    if (const char* family = pango_font_description_get_family(desc))
        key.family = family;
    {
        std::lock_guard<std::mutex> hold(lock);
        if (auto it = known.find(key); it != known.end())
            return it->second;
    }
    PangoFontMetrics* m = pango_context_get_metrics(context, desc, nullptr);
    FontMetricsUnits units;
    units.ascent = pango_font_metrics_get_ascent(m);
    units.descent = pango_font_metrics_get_descent(m);
    units.height = pango_font_metrics_get_height(m);
    units.approximateWidth = pango_font_metrics_get_approximate_char_width(m);
    pango_font_metrics_unref(m);
    // Two threads may both have missed and asked. emplace leaves the first entry in place, and
    // each thread returns its own result.
    std::lock_guard<std::mutex> hold(lock);
    known.emplace(std::move(key), units);
    return units;
}

} // namespace

// A string laid out and shaped in one font, with the extents every draw needs.
struct TextLayout::LaidOut
{
    // A plain copy of this struct adds no reference to the layout. The cache owns it and releases
    // it when the entry goes.
    PangoLayout* layout = nullptr;
    // Both in whole pixels, measured from the layout's origin. ink is what the glyphs cover,
    // logical the box that advances are counted in.
    PangoRectangle ink{}, logical{};
    int32_t baseline = 0;
};

namespace {

// The laid-out strings of one thread, by font and text, the least recently
// used given up first: Pango would otherwise itemize and shape a string again
// at every draw of it. Layouts belong to their thread, as Pango's font map does.
class LayoutCache
{
public:
    static constexpr size_t kEntries = 512;
    static constexpr int32_t kLongestKept = 1024; // bytes of text

    ~LayoutCache()
    {
        // The kept layouts and the one in `once` are separate references, as a long text is never
        // put in the list; none is released twice.
        for (Entry& e : entries)
            g_object_unref(e.value.layout);
        if (once.layout)
            g_object_unref(once.layout);
        for (PangoContext* c : contexts)
            if (c)
                g_object_unref(c);
    }

    // `model` carries the font description and attributes of `font`.
    const TextLayout::LaidOut* find(const FontSpec& font, PangoLayout* model, const char* text, int32_t length)
    {
        // The buffer is a member, so its memory serves from one lookup to the next. It holds the
        // font's numbers, then the face, then the text.
        key.clear();
        keyOf(font, key);
        key.append(text, size_t(length));
        auto it = index.find(key);
        if (it != index.end()) {
            // Moving the node to the front copies nothing and leaves its iterator valid, so the
            // index needs no change.
            entries.splice(entries.begin(), entries, it->second);
            return &it->second->value;
        }
        // Reached on a miss only. If no context can be made, null goes back and the calling draw
        // or measure returns false.
        PangoContext* context = contextFor(font.antialias);
        if (!context)
            return nullptr;
        PangoLayout* layout = pango_layout_new(context);
        // The new layout takes the model's font and attributes but not its text, so the caller
        // must have applied `font` to the model before.
        pango_layout_set_font_description(layout, pango_layout_get_font_description(model));
        pango_layout_set_attributes(layout, pango_layout_get_attributes(model));
        pango_layout_set_text(layout, text, length);
        TextLayout::LaidOut laid{layout, {}, {}, PANGO_PIXELS(pango_layout_get_baseline(layout))};
        pango_layout_get_pixel_extents(layout, &laid.ink, &laid.logical);
        // A long text (a page of an editor) is laid out for this draw alone.
        if (length > kLongestKept) {
            // The result for a long text lasts until this thread lays out its next long one, which
            // takes its place. It is shaped again at each call, even for the same text.
            if (once.layout)
                g_object_unref(once.layout);
            once = laid;
            return &once;
        }
        if (entries.size() >= kEntries) {
            // The index goes first: its key is a view into the entry's string, which pop_back
            // destroys.
            index.erase(entries.back().key);
            g_object_unref(entries.back().value.layout);
            entries.pop_back();
        }
        entries.push_front({key, laid});
        // The view must be of the string in the list node, not of the member `key`, which the next
        // lookup overwrites. List nodes do not move, so the view holds until the entry is given
        // up.
        index.emplace(entries.front().key, entries.begin());
        return &entries.front().value;
    }

private:
    struct Entry
    {
        std::string key;
        TextLayout::LaidOut value;
    };

    static void keyOf(const FontSpec& f, std::string& out)
    {
        // The face's length leads, so face and text cannot run into each other: face "Ab" with
        // text "c" differs from face "A" with text "bc". The flags are packed in bits, so italic
        // with antialiasing is 1 + 8 = 9.
        const int32_t numbers[] = {int32_t(f.face.size()), f.height, f.weight,
                                   int32_t(f.italic) | int32_t(f.underline) << 1 | int32_t(f.strikeOut) << 2 |
                                       int32_t(f.antialias) << 3};
        out.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
        out.append(f.face);
    }

    // The font options are the context's, so each antialias setting has its
    // own context, made as a layout on an image surface makes one.
    PangoContext* contextFor(bool antialias)
    {
        // A reference to the slot, so that the assignment below fills the array. After a failure
        // the slot stays null and the next call tries again.
        PangoContext*& context = contexts[antialias ? 1 : 0];
        if (context)
            return context;
        // The one-pixel surface and its cairo context serve only to make the Pango context, and
        // are released right after.
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(surface);
        if (cairo_status(cr) == CAIRO_STATUS_SUCCESS) {
            context = pango_cairo_create_context(cr);
            setFontOptions(context, antialias);
        }
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
        return context;
    }

    std::list<Entry> entries; // most recently used first
    // Keys are views of the strings in `entries`, so an entry and its index element must come and
    // go together.
    std::unordered_map<std::string_view, std::list<Entry>::iterator> index;
    // The latest text longer than kLongestKept, outside the list and its limit.
    TextLayout::LaidOut once;
    PangoContext* contexts[2] = {};
    std::string key;
};

// Each thread's cache is known here too, and freed by releaseTextLayoutCaches:
// a thread-local object with a destructor would keep a plug-in's module
// mapped after its host's dlclose. A cache freed there is made anew by its
// thread's next draw (the generation tells).
std::mutex cachesLock;
// Made with the first cache and never destroyed: the caches of threads that
// have ended stay reachable until released.
std::vector<LayoutCache*>* allCaches = nullptr;
// Starts at 1 while a thread's own number starts at 0, so a new thread never matches before it has
// made its cache.
std::atomic<uint32_t> cachesGeneration{1};
thread_local LayoutCache* threadCache = nullptr;
thread_local uint32_t threadCacheGeneration = 0;

// Gives this thread's cache, making one when there is none or when a release has happened since. A
// stale pointer is only tested for null and then overwritten, not followed or deleted:
// releaseTextLayoutCaches() has freed its object already.
LayoutCache& layoutCache()
{
    const uint32_t generation = cachesGeneration.load(std::memory_order_acquire);
    if (!threadCache || threadCacheGeneration != generation) {
        threadCache = new LayoutCache;
        threadCacheGeneration = generation;
        std::lock_guard<std::mutex> hold(cachesLock);
        if (!allCaches)
            allCaches = new std::vector<LayoutCache*>;
        // Only making a cache takes the lock; later calls on this thread cost one atomic load and
        // a comparison.
        allCaches->push_back(threadCache);
    }
    return *threadCache;
}

} // namespace

// Takes the whole list under the lock and deletes it outside. The generation rises in the same
// locked step, so other threads drop their pointers at their next call, while this thread's is
// cleared directly. With no caches made there is nothing to delete.
void releaseTextLayoutCaches()
{
    std::vector<LayoutCache*>* going = nullptr;
    {
        std::lock_guard<std::mutex> hold(cachesLock);
        std::swap(going, allCaches);
        cachesGeneration.fetch_add(1, std::memory_order_acq_rel);
    }
    if (going)
        for (LayoutCache* cache : *going)
            delete cache;
    delete going;
    threadCache = nullptr;
}

TextLayout::TextLayout(DeviceContext& dc) : dc(dc) {}

// targetChanged() leaves the scratch surface alone, so it is released here.
TextLayout::~TextLayout()
{
    targetChanged();
    if (scratchSurface)
        cairo_surface_destroy(scratchSurface);
}

// Drops what hangs on the current target, and the next prepare() builds it again. fontApplied must
// fall with the layout, since a new layout starts without the device's font. The cached strings
// are not tied to the target and survive.
void TextLayout::targetChanged()
{
    if (layout)
        g_object_unref(layout);
    if (cr)
        cairo_destroy(cr);
    if (surface)
        cairo_surface_destroy(surface);
    layout = nullptr;
    cr = nullptr;
    surface = nullptr;
    fontApplied = false;
}

// Readies cr, layout and font for the calls that follow. Drawing needs a bitmap with pixels and
// fails without one; measuring makes do with a one-pixel scratch surface.
bool TextLayout::prepare(bool needTarget)
{
    Bitmap* target = dc.getTarget();
    if (needTarget && (!target || target->empty()))
        return false;
    // While measuring on the scratch surface `surface` is null, so the check below would not
    // notice the new target.
    if (cr && cairo_get_target(cr) == scratchSurface && target && !target->empty())
        targetChanged(); // a target arrived after measuring
    // The target's pixels may have been made again (a bitmap resized).
    if (surface && target &&
        (cairo_image_surface_get_data(surface) != reinterpret_cast<unsigned char*>(target->data()) ||
         cairo_image_surface_get_width(surface) != target->width() ||
         cairo_image_surface_get_height(surface) != target->height()))
        targetChanged();
    if (!cr) {
        if (target && !target->empty()) {
            // cairo works on the bitmap's own memory here, neither copying nor freeing it. That is
            // why the address and size are compared at every call above.
            surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(target->data()),
                                                          CAIRO_FORMAT_ARGB32, target->width(), target->height(),
                                                          target->strideBytes());
            cr = cairo_create(surface);
        } else {
            if (!scratchSurface)
                scratchSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
            cr = cairo_create(scratchSurface);
        }
        // cairo_create reports failure by a status, not by null. Clearing everything lets the next
        // call start afresh instead of reusing a broken context.
        if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
            targetChanged();
            return false;
        }
        layout = pango_cairo_create_layout(cr);
        fontApplied = false;
    }
    return applyFont();
}

// Turns the device's FontSpec into a Pango description, attributes and cached metrics. It does
// nothing while the spec equals the one applied last, which is the usual case between draws in one
// font.
bool TextLayout::applyFont()
{
    const FontSpec& spec = dc.getFont();
    if (fontApplied && spec == appliedFont)
        return true;
    // The options go in first, because the metrics asked for below depend on them.
    PangoContext* context = pango_layout_get_context(layout);
    setFontOptions(context, spec.antialias);

    PangoFontDescription* desc = pango_font_description_new();
    std::string family = resolveFontFamily(spec.face);
    pango_font_description_set_family(desc, family.c_str());
    // A weight of 0 or less counts as 400; others are held between 100 and 1000.
    pango_font_description_set_weight(desc, PangoWeight(std::clamp(spec.weight > 0 ? spec.weight : 400, 100, 1000)));
    pango_font_description_set_style(desc, spec.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    // A negative height is the em size; a positive one the cell height
    // (ascent plus descent), which the em is scaled to fit.
    double em = spec.height < 0 ? -double(spec.height) : spec.height > 0 ? spec.height : 12.0;
    pango_font_description_set_absolute_size(desc, em * PANGO_SCALE);
    // For a cell height of 20, the first try uses an em of 20. If its ascent plus descent come to
    // 25 pixels, the em becomes 20 * 20 / 25 = 16, whose cell is about 20.
    if (spec.height > 0) {
        const FontMetricsUnits first = fontMetrics(context, desc, spec.antialias);
        double cell = double(first.ascent + first.descent) / PANGO_SCALE;
        if (cell > 0)
            pango_font_description_set_absolute_size(desc, em * em / cell * PANGO_SCALE);
    }
    pango_layout_set_font_description(layout, desc);
    // Asked again, as the size may have changed since the first question.
    const FontMetricsUnits m = fontMetrics(context, desc, spec.antialias);
    // Ascent and descent are each rounded up so that no part of the cell is lost: 10.2 and 2.5
    // pixels give 11 and 3, a height of 14. A line height of 15.3 rounds to 15 and leaves 1 pixel
    // of external leading, which is never negative.
    cachedMetrics.ascent = PANGO_PIXELS_CEIL(m.ascent);
    cachedMetrics.descent = PANGO_PIXELS_CEIL(m.descent);
    cachedMetrics.height = cachedMetrics.ascent + cachedMetrics.descent;
    cachedMetrics.externalLeading = std::max(0, PANGO_PIXELS(m.height) - cachedMetrics.height);
    cachedMetrics.averageWidth = PANGO_PIXELS(m.approximateWidth);
    pango_font_description_free(desc);

    // The attributes keep Pango's default range, the whole text, so one list suits any string
    // later laid out with it.
    PangoAttrList* attrs = pango_attr_list_new();
    if (spec.underline)
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (spec.strikeOut)
        pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
    // A copy, which also serves as the font part of the cache key in laidOut().
    appliedFont = spec;
    fontApplied = true;
    return true;
}

// Limits drawing to the device's clip region, given as the union of its rectangles. The callers
// wrap it in cairo_save and cairo_restore, so the clip ends with the one drawing. A region without
// rectangles leaves an empty path, and clipping to that hides everything.
void TextLayout::applyClip()
{
    cairo_reset_clip(cr);
    if (const Region* clip = dc.getClip()) {
        for (const IRect& r : clip->rects())
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
    }
}

// Needs a successful prepare() before it, as the font and the model layout come from there. The
// cache owns the result, so use it before the next lookup.
const TextLayout::LaidOut* TextLayout::laidOut(const char* text, int32_t length)
{
    return layoutCache().find(appliedFont, layout, text, length);
}

namespace {
std::atomic<TextObserver> textObserver{nullptr};

// Rectangles that do not meet give a result whose right or bottom lies at or before its left or
// top; the caller tests for that with empty().
IRect common(const IRect& a, const IRect& b)
{
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}
} // namespace

void setTextObserver(TextObserver observer) { textObserver.store(observer, std::memory_order_relaxed); }

// Must run before the text is drawn, since it reads the ground from the pixels. Monochrome targets
// are not reported.
void TextLayout::observeText(TextObserver observer, const IRect& inkRect, const char* text, int32_t length)
{
    const Bitmap* target = dc.getTarget();
    if (!target || target->isMonochrome())
        return;
    DrawnText drawn;
    drawn.target = target;
    drawn.text.assign(text, size_t(length));
    drawn.colour = dc.resolve(dc.getTextColor()) & 0xFFFFFF;
    drawn.ink = inkRect;
    IRect visible{0, 0, target->width(), target->height()};
    if (const Region* clip = dc.getClip())
        visible = common(visible, clip->bounds());
    // With no clip on a target 100 pixels wide, ink from 95 to 105 counts as cut, and the part
    // shown runs from 95 to 100.
    drawn.cut = inkRect.left < visible.left || inkRect.top < visible.top || inkRect.right > visible.right ||
                inkRect.bottom > visible.bottom;
    const IRect under = common(inkRect, visible);
    drawn.shown = under;
    // An opaque background will be painted under the text, so its colour is the ground whatever
    // the pixels hold now.
    if (dc.getBackgroundMode() == BackgroundMode::Opaque) {
        drawn.ground = dc.resolve(dc.getBackgroundColor()) & 0xFFFFFF;
    } else if (!under.empty()) {
        std::unordered_map<Pixel, int32_t> counts;
        for (int32_t py = under.top; py < under.bottom; ++py)
            for (int32_t px = under.left; px < under.right; ++px)
                ++counts[target->at(px, py) & 0xFFFFFF];
        // The colour seen most often wins. On a tie it is the one the hash map lists first, so the
        // choice is not fixed by position.
        int32_t most = 0;
        for (const auto& [colour, n] : counts)
            if (n > most)
                most = n, drawn.ground = colour;
    } else {
        return; // nothing of it shows
    }
    observer(drawn);
}

// Places the string by the alignment flags, reports it to the observer, then paints the background
// and the glyphs. x and y are used as they come; the device's origin is not added here as it is in
// path().
bool TextLayout::draw(int32_t x, int32_t y, const char* text, int32_t length)
{
    if (!prepare(true))
        return false;
    const LaidOut* laid = laidOut(text, length);
    if (!laid)
        return false;
    const PangoRectangle& ink = laid->ink;
    const PangoRectangle& logical = laid->logical;
    int32_t width = logical.width;
    int32_t align = dc.getTextAlign();
    int32_t left = x;
    // The centre flag is compared as a whole and before the right flag. With the Win32 values,
    // centre is 6 and right is 2, so testing for right first would take centred text for
    // right-aligned. The baseline and bottom flags below overlap in the same way.
    if ((align & 6) == kTextAlignCenter)
        left = x - width / 2;
    else if (align & kTextAlignRight)
        left = x - width;
    // With y = 20, ascent 11 and descent 3, the baseline lies at 31 for top, 20 for baseline and
    // 17 for bottom alignment.
    int32_t baseline = y + cachedMetrics.ascent; // top alignment
    if ((align & kTextAlignBaseline) == kTextAlignBaseline)
        baseline = y;
    else if (align & kTextAlignBottom)
        baseline = y - cachedMetrics.descent;

    // Where the ink lands, before it does.
    const int32_t inkStart = ink.width > 0 ? std::min(ink.x, logical.x) : logical.x;
    // The layout's origin is left - inkStart. With left 10, ink.x -2 and logical.x 0, the origin
    // is at 12 and the ink starts at 10.
    if (const TextObserver observer = textObserver.load(std::memory_order_relaxed); observer && ink.width > 0)
        observeText(observer, {left - inkStart + ink.x, baseline - laid->baseline + ink.y,
                               left - inkStart + ink.x + ink.width, baseline - laid->baseline + ink.y + ink.height},
                    text, length);

    // The bitmap's pixels may have been written without cairo since the last draw, so cairo must
    // drop what it knows of them. The flush at the end does the reverse, finishing cairo's work
    // before the pixels are read directly.
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    applyClip();
    if (dc.getBackgroundMode() == BackgroundMode::Opaque) {
        // The box replaces the pixels and has hard edges. It covers the string's logical width and
        // the font's full cell, whatever the ink's extent. The operator then returns to OVER so
        // that the glyphs blend.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
        setSource(cr, dc.resolve(dc.getBackgroundColor()));
        cairo_rectangle(cr, left, baseline - cachedMetrics.ascent, width, cachedMetrics.height);
        cairo_fill(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    }
    setSource(cr, dc.resolve(dc.getTextColor()));
    int32_t layoutBaseline = laid->baseline;
    // Italic and struck-out ink may reach left of the logical box; it starts
    // in the box, as the box and its ink are one piece of text.
    cairo_move_to(cr, left - inkStart, baseline - layoutBaseline);
    pango_cairo_show_layout(cr, laid->layout);
    cairo_restore(cr);
    cairo_surface_flush(surface);
    return true;
}

// The width is the logical one, without overhanging ink, and the height is the font's cell. An
// empty string thus measures 0 wide and still one cell high. On failure the outputs are left as
// they were.
bool TextLayout::measure(const char* text, int32_t length, int32_t& width, int32_t& height)
{
    if (!prepare(false))
        return false;
    const LaidOut* laid = laidOut(text, length);
    if (!laid)
        return false;
    width = laid->logical.width;
    height = cachedMetrics.height;
    return true;
}

// Gives the x of each character's start, relative to the x passed to draw() for left-aligned text,
// and last the end of the text. Two characters with advances 7 and 6 give 0, 7, 13; with ink
// starting at -2 they give 2, 9, 15. Empty text gives one edge, a failure none.
bool TextLayout::characterEdges(const char* text, int32_t length, std::vector<int32_t>& edges)
{
    edges.clear();
    if (!prepare(false))
        return false;
    const LaidOut* laid = laidOut(text, length);
    if (!laid)
        return false;
    const PangoRectangle& ink = laid->ink;
    const PangoRectangle& logical = laid->logical;
    // draw() puts the layout's origin this far left of x.
    const int32_t inkStart = ink.width > 0 ? std::min(ink.x, logical.x) : logical.x;
    const std::string_view all(text, size_t(length));
    // i is a byte offset, which is what Pango expects, and it moves by whole characters so that a
    // multi-byte one yields a single edge.
    for (size_t i = 0; i < all.size(); i = nextCharBoundary(all, i)) {
        PangoRectangle pos;
        pango_layout_index_to_pos(laid->layout, int(i), &pos);
        edges.push_back(PANGO_PIXELS(pos.x) - inkStart);
    }
    edges.push_back(logical.x + logical.width - inkStart);
    return true;
}

bool TextLayout::metrics(TextMetrics& out)
{
    if (!prepare(false))
        return false;
    out = cachedMetrics;
    return true;
}

// Draws the points as one line or outline, stroked with the pen or filled with the brush.
bool TextLayout::path(const IPoint* points, int32_t count, bool closed, bool fill)
{
    if (!prepare(true))
        return false;
    cairo_surface_mark_dirty(surface);
    cairo_save(cr);
    applyClip();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    // Coordinates name pixels; their centres lie half a pixel further.
    for (int32_t i = 0; i < count; ++i) {
        // Point 3 with origin 10 becomes 13.5, so a vertical line one pixel wide covers pixel
        // column 13 exactly instead of half of two columns.
        double x = points[i].x + dc.getOrigin().x + 0.5, y = points[i].y + dc.getOrigin().y + 0.5;
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
    if (closed)
        cairo_close_path(cr);
    if (fill) {
        // Where the outline crosses itself, areas enclosed an even number of times stay unfilled.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        setSource(cr, dc.resolve(dc.getBrush().color));
        cairo_fill(cr);
    } else {
        const Pen& pen = dc.getPen();
        // A pen of width 0 still draws one pixel wide.
        cairo_set_line_width(cr, std::max(1, pen.width));
        cairo_set_line_cap(cr, pen.flatCap ? CAIRO_LINE_CAP_BUTT : CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        setSource(cr, dc.resolve(pen.color));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
    cairo_surface_flush(surface);
    return true;
}

} // namespace platform
