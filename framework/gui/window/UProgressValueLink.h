#pragma once
// Lets a progress hook (file layer) write into a value, so any view bound to
// the value shows the progress, its text or the busy state.

#include "framework/gui/value/UValue.h"
#include "framework/persistence/UProgressHook.h"

class UProgressValueLink final : public IProgressValue
{
public:
    // Holds a reference on the value for as long as the link lives.
    explicit UProgressValueLink(UValue* value) : value(value)
    {
        if (value)
            value->addRef();
    }
    UProgressValueLink(const UProgressValueLink&) = delete;
    UProgressValueLink& operator=(const UProgressValueLink&) = delete;
    ~UProgressValueLink()
    {
        if (value)
            value->release();
    }

    void setMin(int32_t v) override
    {
        if (value)
            value->setMin(v);
    }
    void setMax(int32_t v) override
    {
        if (value)
            value->setMax(v);
    }
    void setValue(int32_t v) override
    {
        if (value)
            value->setValue(v);
    }
    int32_t getValue() override { return value ? value->getValue() : 0; }
    void setText(const char* text) override
    {
        if (value)
            value->getIValue2()->setText(text);
    }
    UValue* getLinkedValue() const { return value; }

private:
    UValue* value;
};
