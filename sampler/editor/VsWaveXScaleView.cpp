#include "sampler/editor/VsWaveXScaleView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Text.h"

// The controller sets the range, start and rate; the ruler asks it nothing.
VsWaveXScaleView::VsWaveXScaleView(const CRect& size, VsEditorController*, CBitmap* bitmap)
    : CControl(size, nullptr, 0, bitmap)
{
}

void VsWaveXScaleView::tick(CDrawContext* c, int32_t x, int32_t length, const char* label)
{
    const URect& r = getSize();
    c->moveTo(UPoint(x, r.top));
    c->lineTo(UPoint(x, r.top + length));
    if (label)
        c->drawString(label, CRect(x - 2, r.top + 6, x + 2, r.bottom));
}

void VsWaveXScaleView::draw(CDrawContext* c)
{
    const URect& r = getSize();
    if (background) {
        background->draw(c, CRect(r));
    } else {
        c->setFillColor(backgroundColor);
        c->fillRect(CRect(r));
    }
    setDirty(false);
    const int64_t span = int64_t(right) - left;
    const int32_t W = r.getWidth();
    // A header may say 0 Hz: without a positive rate there is no time to mark.
    if (span < 1 || W < 1 || !(sampleRate > 0.0f))
        return;
    const double pps = double(W) / (double(span) / sampleRate);
    const double x0 = double(int64_t(sampleStart) - left) / sampleRate * pps;
    if (!std::isfinite(pps) || !(pps > 0.0) || !std::isfinite(x0))
        return;
    c->setFrameColor(tickColor);
    c->setFontColor(tickColor);
    c->setFont(12);
    const bool fine = pps > 50.0;
    char label[32];

    // Whole seconds left of the view have no tick and leave no trace: begin at
    // the last one before the left edge instead of walking from the start.
    double t = x0 < 0.0 ? std::max(0.0, std::floor(-x0 / pps) - 1.0) : 0.0;
    int32_t i = fine ? -1 : 0;
    int32_t last = -1000000000;
    for (;;) {
        const double at = t * pps + x0;
        if (at > W)
            break;
        const int32_t o = int32_t(at);
        if (fine) {
            t += 0.1;
            if (++i > 9)
                i = 0;
        } else {
            t += 1.0;
        }
        if (o < 0 || o - last < 15)
            continue;
        last = o;
        const int32_t X = r.left + o;
        if (i == 0) {
            if (fine) {
                std::snprintf(label, sizeof label, "%d", int32_t(t + 0.5));
            } else {
                const int32_t s = int32_t(t - 0.5);
                if (s > 60)
                    std::snprintf(label, sizeof label, "%d\xC2\xB4%d", s / 60, s % 60);
                else
                    std::snprintf(label, sizeof label, "%d", s);
            }
            tick(c, X, 5, label);
        } else if (i == 5) {
            std::snprintf(label, sizeof label, "%s", platform::formatText("%.1f", t - double(0.1f)).c_str());
            tick(c, X, 4, pps > 10.0 ? label : nullptr);
        } else {
            tick(c, X, 2, nullptr);
        }
    }

    // Negative whole seconds, from the first one inside the view.
    for (double m = std::max(1.0, std::ceil((x0 - W) / pps));; m += 1.0) {
        const double at = x0 - m * pps;
        if (at < 0.0)
            break;
        const int32_t o = int32_t(at);
        if (o <= W) {
            std::snprintf(label, sizeof label, "%d", -int32_t(m));
            tick(c, r.left + o, 5, label);
        }
    }
}
