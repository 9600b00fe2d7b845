#pragma once
// The progress reporter handed to long operations (copies, archive builds,
// stream transfers). The window layer shows it; the file layer only reports
// to it and asks whether the user cancelled. The caller owns it.

#include <climits>
#include <cstdint>

#include "framework/core/FString.h"

// Where a hook writes what it reports; the value layer supplies one over its
// values, so a view bound to them shows the progress.
class IProgressValue
{
public:
    virtual void setMin(int32_t value) = 0;
    virtual void setMax(int32_t value) = 0;
    virtual void setValue(int32_t value) = 0;
    virtual int32_t getValue() = 0;
    virtual void setText(const char* text) = 0;

protected:
    ~IProgressValue() = default;
};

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
    virtual void setText(const char* value)
    {
        text = value ? value : "";
        if (textValue)
            textValue->setText(text.text());
    }
    // A caller-owned flag, or null to remove it.
    virtual void setCancelFlag(bool* flag) { cancelFlag = flag; }
    virtual bool* getCancelFlag() const { return cancelFlag; }
    virtual void setMinimum(int32_t value)
    {
        minimum = value;
        if (progressValue)
            progressValue->setMin(value);
    }
    virtual void setMaximum(int32_t value)
    {
        maximum = value;
        if (progressValue)
            progressValue->setMax(value);
    }
    virtual void setProgress(int32_t value)
    {
        progress = value;
        if (progressValue)
            progressValue->setValue(value);
    }
    virtual int32_t getProgress() const { return progressValue ? progressValue->getValue() : progress; }
    virtual void advance(int32_t count) { setProgress(int32_t(uint32_t(getProgress()) + uint32_t(count))); }
    // Busy: the amount of work cannot be told yet (an indeterminate bar).
    virtual void setBusy(bool state)
    {
        busy = state;
        if (busyValue)
            busyValue->setValue(state ? 1 : 0);
    }
    virtual bool isBusy() const { return busyValue ? busyValue->getValue() != 0 : busy; }
    // The divisor the caller applies to every progress value.
    virtual int32_t getDivisor() const { return divisor; }
    virtual void setCanceled(bool value)
    {
        if (cancelFlag != nullptr)
            *cancelFlag = value;
    }
    virtual bool getCanceled() const { return isCanceled(); }

    // Not owned; null writes nowhere but the hook's own fields.
    void setProgressValue(IProgressValue* value) { progressValue = value; }
    void setTextValue(IProgressValue* value) { textValue = value; }
    void setBusyValue(IProgressValue* value) { busyValue = value; }
    void setDivisor(int32_t value) { divisor = value; }
    void cancel() { setCanceled(true); }
    // Starts a run over `total` units with an empty text; the divisor is the
    // smallest power of ten that brings the total into the 32-bit range.
    void beginRun(uint64_t total)
    {
        int64_t d = 1;
        while (total / uint64_t(d) > uint64_t(INT32_MAX) && d < 1000000000)
            d *= 10;
        setDivisor(int32_t(d));
        setText("");
        setMinimum(0);
        setMaximum(int32_t(total / uint64_t(d)));
        setProgress(0);
        begin();
    }
    int32_t getMinimum() const { return minimum; }
    int32_t getMaximum() const { return maximum; }
    const FString& getText() const { return text; }
    int32_t getNesting() const { return nesting; }

private:
    IProgressValue* progressValue = nullptr;
    IProgressValue* textValue = nullptr;
    IProgressValue* busyValue = nullptr;
    FString text;
    bool* cancelFlag = nullptr;
    int32_t progress = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t nesting = 0;
    int32_t divisor = 1;
    bool busy = false;
};
