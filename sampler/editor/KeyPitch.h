#pragma once
// The key geometry of the keyboard and the key-zone strip: 128 keys laid out
// in units (an octave 280, a white key 40) at one of three scales, scrolled
// so that `firstKey` sits at the left edge.

#include <cstdint>

// A view area: horizontal position and zoom, vertical position and zoom, 0..1 each.
struct CViewArea
{
    double x = 0.0, y = 0.0, zoomX = 1.0, zoomY = 1.0;
};

class KeyPitch
{
public:
    static constexpr int32_t kOctaveUnits = 280;
    static constexpr int32_t kWhiteKeyUnits = 40;
    // Left edges of the keys of an octave as a piano draws them.
    static constexpr int32_t kPianoLeft[12] = {0, 26, 40, 66, 80, 120, 146, 160, 186, 200, 226, 240};
    // The strip layout: the twelve keys side by side over the octave.
    static constexpr int32_t kStripLeft[12] = {0, 26, 48, 70, 94, 117, 145, 165, 187, 209, 231, 255};
    static constexpr int32_t kStripRight[12] = {26, 48, 70, 94, 117, 145, 165, 187, 209, 231, 255, 280};

    static bool isBlackKey(int32_t key);
    // The place in its octave (0 is C) and the octave, for negative keys too.
    static int32_t noteOf(int32_t key);
    static int32_t octaveOf(int32_t key);

    // Pixels from the left edge of `firstKey`.
    double getKeyX(int32_t key);
    double getZoneX(int32_t key);
    // The key under x, piano layout; a point on an edge belongs to the key on the left.
    int32_t keyAtX(int32_t x);
    // The key under x, strip layout; may pass 127 (callers clamp).
    int32_t keyAtZoneX(int32_t x);
    // Position and zoom from the area: snapped, the zoom picks one of the three scales.
    void setArea(const CViewArea& area, bool snapped);
    void refresh();

    double scale = 1.0;
    double octaveWidth = 100.0;
    double position = 0.5;
    double zoom = 0.5;
    int32_t firstKey = 36;
};
