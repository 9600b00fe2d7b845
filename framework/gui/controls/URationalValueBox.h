#pragma once
// The field of a fraction: a text field in the middle that shows and takes
// the whole value, a spin box at the left for the numerator and one at the
// right for the denominator. The three parts live in the box's view tree.

#include "framework/gui/controls/UTextDisplay.h"

class URationalValue;
class UTextEdit;
class UUpDownBox;

class URationalValueBox : public UTextDisplay
{
    CM_DECLARE_REGISTERED_CLASS(URationalValueBox, UTextDisplay)

public:
    // Tags of the spin boxes' values, whose target is the box.
    static constexpr int32_t kNumeratorTag = 6;
    static constexpr int32_t kDenominatorTag = 7;
    static constexpr int32_t kMaxPart = 10000;

    URationalValueBox();
    // Without a value the box makes its own 1/1.
    URationalValueBox(const URect& size, int32_t style, const FString& name, UValue* value);
    // A copy has no parts of its own.
    URationalValueBox(const URationalValueBox& other);
    ~URationalValueBox() override;

    void update(CmObject* sender, int32_t code) override;
    bool draw(const URect& update) override;
    bool drawRect(const URect&) override { return true; }
    bool isValueEditor() override { return true; }
    void setFont(const UFont& font) override;
    void setTextAlignment(int32_t code) override;
    void setBrush(const UBrush& brush) override;
    void setStyle(int32_t style) override;

    UTextEdit* getEditField() const { return editField; }
    UUpDownBox* getNumeratorBox() const { return numeratorBox; }
    UUpDownBox* getDenominatorBox() const { return denominatorBox; }

private:
    void buildParts();
    // The fraction behind the value, also through a proxy.
    URationalValue* rational() const;
    UUpDownBox* makeSpin(const URect& r, uint32_t attachment, int32_t tag, int32_t minimum);

    UTextEdit* editField = nullptr;
    UUpDownBox* numeratorBox = nullptr;
    UUpDownBox* denominatorBox = nullptr;
};
