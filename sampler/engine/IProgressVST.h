#pragma once
// The progress of a long sampler operation (loading and saving banks and
// programs, searching samples, exporting) as the sampler core reports it; the
// editor shows it in a dialog. The step operations serve reporters with a
// second bar and do nothing in a single-bar one.

#include <cstdint>

class IProgressVST
{
public:
    virtual ~IProgressVST() = default;
    virtual void setMinimum(int32_t value) = 0;
    virtual void setMaximum(int32_t value) = 0;
    virtual void setProgress(int32_t value) = 0;
    virtual int32_t getStep() = 0;
    virtual void setText(const char* text) = 0;
    virtual void setStepMinimum(int32_t) {}
    virtual void setStepMaximum(int32_t) {}
    virtual void setStep(int32_t) {}
    virtual void setStepText(const char*) {}
    // True when the user cancelled, or when no dialog shows (the operation stops).
    virtual bool isCanceled() = 0;
};
