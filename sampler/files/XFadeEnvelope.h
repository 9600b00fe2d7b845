#pragma once
// A curve over the 128 key or velocity numbers: up to four points that make
// a fade-in (points 0 to 1), a plateau (1 to 2) and a fade-out (2 to 3), each
// fade with a shape. Zones keep one per modulation routing; a user
// parameter's response curve is a two-point one.

#include <cstdint>

#include "sampler/files/CPresetObject.h"

class VstFileStream;

class XFadeEnvelope : public CPresetObject
{
public:
    static constexpr int32_t kPresetCount = 12;

    explicit XFadeEnvelope(int32_t pointCount = 4);
    XFadeEnvelope(const XFadeEnvelope& other) = default;
    XFadeEnvelope& operator=(const XFadeEnvelope& other) = default;

    const char* getClassName() const override { return "XFadeEnvelope"; }
    // Reads "x0".."x3", "y0".."y3", "curveIn" and "curveOut"; an absent
    // attribute leaves its value.
    bool restore(IPresetRestoreCallback& element) override;
    // The element "XFadeEnvelope" with index 0.
    bool store(IPresetStoreCallback& writer) override;
    bool storeAs(IPresetStoreCallback& writer, const char* elementName, int32_t index) const;

    // Keeping the order, a point pushes its neighbours along and the two
    // plateau points share a level (-1: level unchanged). Answers the stored position.
    virtual int32_t setPoint(int32_t point, int32_t position, int32_t level, bool keepOrder);
    // The stream's byte order; readFromStream reads as many points as the
    // envelope has and answers false when the stream ends early.
    virtual bool writeToStream(VstFileStream& stream) const;
    virtual bool readFromStream(VstFileStream& stream);

    // Positions and levels of points 0 to count - 1 and both shapes.
    void assign(const XFadeEnvelope& other);
    // The level at t (0 to 1) along the fade-in or the fade-out.
    int32_t apply(bool fadeIn, float t) const;
    void renderTable16(uint16_t* table) const; // 128 entries
    void renderTable7(uint8_t* table) const;   // 128 entries, levels >> 9

    // Envelope i of the editor's table of preset shapes (any other number: 11).
    void setPreset(int32_t preset);
    static void makePresetTable(XFadeEnvelope* envelopes); // kPresetCount envelopes
    static void setEnvelope(XFadeEnvelope* envelopes, int32_t index, const XFadeEnvelope& source);

    // s(c, t): t^(4c + 1) for c > 0, else 1 - (1 - t)^(1 - 4c).
    static double shape(float curve, double t);

    int32_t getCount() const { return count; }

    uint8_t x[4];
    uint16_t y[4];
    float curveIn = 0.0f;
    float curveOut = 0.0f;

private:
    int32_t count;
};
