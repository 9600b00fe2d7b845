// Bass and treble shelves made from one-pole filters, with an output gain and
// a hard limit of the output to +-1.
#pragma once

#include "sampler/effects/FX.h"

class FX_ShelfEQ : public FX
{
public:
    FX_ShelfEQ();
    ~FX_ShelfEQ() override;

    void setSampleRate(float rate) override;
    void process(float** buffers, int32_t frames, double songPosition) override;
    void setParameter(int32_t index, float value) override;
    void getParameterName(int32_t index, char* text) override;
    void getParameterDisplay(int32_t index, char* text) override;

    float trebleCoefficient() const { return kT; }

private:
    float G = 1.0f;
    float kB = 0.0f, gB = 0.0f;
    float kT = 0.0f, gT = 0.0f;
    float lB[2] = {}, lT[2] = {};
};
