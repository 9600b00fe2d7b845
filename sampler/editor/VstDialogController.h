#pragma once
// What the editor's option dialogs share: their values, read by the skin's
// template, with "ok" and "cancel" among them; closing the window any other
// way (Escape, the close box) counts as Cancel, so a caller that reads
// "cancel" never acts on a dialog the user dismissed. They keep their base's
// class name.

#include "framework/gui/controls/UDialogController.h"
#include "framework/gui/value/UValueContainer.h"

// The class-name group of a class that answers its base's name to isA and
// getClassName, found by its own name through cmCast.
#define VST_CLASS_UNDER_BASE_NAME(Class, Base)                                                \
public:                                                                                        \
    using CmBaseClass = Base;                                                                  \
    static constexpr const char* kClassName = #Class;                                          \
    bool isTypeOf(const char* name) const override                                             \
    {                                                                                          \
        return ::cmNameEquals(name, kClassName) || Base::isTypeOf(name);                       \
    }                                                                                          \
    ::CmObject* clone() const override { return nullptr; }                                    \
                                                                                               \
private:

class VstDialogController : public UDialogController
{
    VST_CLASS_UNDER_BASE_NAME(VstDialogController, UDialogController)

public:
    explicit VstDialogController(const char* dialogName) : UDialogController(dialogName) {}
    VstDialogController(const VstDialogController&) = delete;
    VstDialogController& operator=(const VstDialogController&) = delete;

    UValue* getParameter(const char* name) override { return values.getValue(name); }
    int32_t notify(FMessage& message) override;
    bool isCancelled() { return values.getValueNumber("cancel") > 0; }
    UValueContainer& getValues() { return values; }

protected:
    UValueContainer values;
};
