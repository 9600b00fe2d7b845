#pragma once
// The progress reporter handed to long operations (copies, archive builds,
// stream transfers). The window layer shows it; the file layer only reports
// to it and asks whether the user cancelled. The caller owns it.

#include <climits>
#include <cstdint>

#include "framework/core/FString.h"

class UProgressHook
{
public:
    UProgressHook() = default;
    UProgressHook(const UProgressHook&) = delete;
    UProgressHook& operator=(const UProgressHook&) = delete;
    virtual ~UProgressHook() = default;

    virtual bool isActive() const { return nesting > 0; }
    // The installed cancel flag's value; false without one.
    virtual bool isCanceled() const { return cancelFlag != nullptr && *cancelFlag; }
    virtual void begin() { ++nesting; }
    virtual void end() { --nesting; }
    virtual void setText(const char* value) { text = value ? value : ""; }
    // A caller-owned flag, or null to remove it.
    virtual void setCancelFlag(bool* flag) { cancelFlag = flag; }
    virtual bool* getCancelFlag() const { return cancelFlag; }
    virtual void setMinimum(int32_t value) { minimum = value; }
    virtual void setMaximum(int32_t value) { maximum = value; }
    virtual void setProgress(int32_t value) { progress = value; }
    virtual int32_t getProgress() const { return progress; }
    virtual void advance(int32_t count) { setProgress(int32_t(uint32_t(getProgress()) + uint32_t(count))); }
    virtual void setCanceled(bool value)
    {
        if (cancelFlag != nullptr)
            *cancelFlag = value;
    }
    virtual bool getCanceled() const { return isCanceled(); }
    // The divisor the caller applies to every progress value.
    virtual int32_t getScale() const { return scale; }

    void setScale(int32_t value) { scale = value; }
    // Starts a run over `total` units with an empty text; the scale is the
    // smallest power of ten that brings the total into the 32-bit range.
    void beginRun(uint64_t total)
    {
        int64_t divisor = 1;
        while (total / uint64_t(divisor) > uint64_t(INT32_MAX) && divisor < 1000000000)
            divisor *= 10;
        setScale(int32_t(divisor));
        setText("");
        setMinimum(0);
        setMaximum(int32_t(total / uint64_t(divisor)));
        setProgress(0);
        begin();
    }
    int32_t getMinimum() const { return minimum; }
    int32_t getMaximum() const { return maximum; }
    const FString& getText() const { return text; }
    int32_t getNesting() const { return nesting; }

private:
    FString text;
    bool* cancelFlag = nullptr;
    int32_t progress = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t nesting = 0;
    int32_t scale = 1;
};
