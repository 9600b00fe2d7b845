/*
 * Converts between key numbers and pixels in two layouts that share one origin, the piano left
 * edge of firstKey. setArea derives scale and firstKey from position and zoom, and the conversions
 * read them, so after a change of area it has to run first.
 */
#include "sampler/editor/KeyPitch.h"

#include <algorithm>
#include <cmath>

// The second modulo lifts negative remainders: -1 gives 11.
int32_t KeyPitch::noteOf(int32_t key) { return ((key % 12) + 12) % 12; }

// Division truncates toward zero, so negative keys are shifted by 11 to round down: -1 and -12
// give -1, -13 gives -2.
int32_t KeyPitch::octaveOf(int32_t key) { return key >= 0 ? key / 12 : (key - 11) / 12; }

bool KeyPitch::isBlackKey(int32_t key)
{
    static constexpr bool black[12] = {false, true, false, true, false, false, true, false, true, false, true, false};
    return black[noteOf(key)];
}

double KeyPitch::getKeyX(int32_t key)
{
    octaveWidth = scale * kOctaveUnits;
    return scale * kPianoLeft[noteOf(key)] + (octaveOf(key) - octaveOf(firstKey)) * octaveWidth -
           scale * kPianoLeft[noteOf(firstKey)];
}

double KeyPitch::getZoneX(int32_t key)
{
    octaveWidth = scale * kOctaveUnits;
    return scale * kStripLeft[noteOf(key)] + (octaveOf(key) - octaveOf(firstKey)) * octaveWidth -
           scale * kPianoLeft[noteOf(firstKey)];
}

int32_t KeyPitch::keyAtX(int32_t x)
{
    octaveWidth = scale * kOctaveUnits;
    if (octaveWidth <= 0.0)
        return std::max(0, firstKey);
    const auto d = int32_t(x / octaveWidth);
    const double within = x - d * octaveWidth;
    int32_t k = firstKey + 12 * d;
    // Walks right until an edge is no longer left of the point. With scale 1 and firstKey 36, x 26
    // is the left edge of key 37 and so answers 36.
    if (within > 0.0) {
        const double start = getKeyX(k);
        ++k;
        while (within > getKeyX(k) - start)
            ++k;
    }
    return std::max(0, k - 1);
}

int32_t KeyPitch::keyAtZoneX(int32_t x)
{
    octaveWidth = scale * kOctaveUnits;
    if (octaveWidth <= 0.0)
        return 0;
    // Pixels from key 0. With scale 1, firstKey 36 and x 50 this is 890: octave 3 with 50 left
    // over, so key 38.
    const double fromKey0 = x + scale * kPianoLeft[noteOf(firstKey)] + octaveOf(firstKey) * octaveWidth;
    if (fromKey0 < 0.0)
        return 0;
    const int32_t i = 12 * int32_t(fromKey0 / octaveWidth);
    if (i >= 127)
        return 127;
    const double within = std::fmod(fromKey0, octaveWidth);
    for (int32_t n = 0; n < 12; ++n)
        if (within < scale * kStripRight[n])
            return i + n;
    return i + 11;
}

void KeyPitch::setArea(const CViewArea& area, bool snapped)
{
    position = area.x;
    zoom = area.zoomX;
    int32_t largestFirst;
    // 0.33333 itself takes the middle size, as the zooms on either side of it do.
    if (zoom < 0.33333) {
        scale = 0.25;
        largestFirst = 20;
    } else if (zoom < 0.666666) {
        scale = 0.5;
        largestFirst = 75;
    } else {
        scale = 1.0;
        largestFirst = 101;
    }
    if (!snapped)
        scale = zoom;
    octaveWidth = scale * kOctaveUnits;
    // Rounds to the nearest key; a value that isn't finite can't be converted to an integer and
    // gives key 0.
    const double first = position * 128 + 0.5;
    firstKey = std::isfinite(first) ? int32_t(std::clamp(first, 0.0, double(largestFirst))) : 0;
}

void KeyPitch::refresh()
{
    CViewArea area;
    area.x = position;
    area.zoomX = zoom;
    setArea(area, true);
}
