#pragma once
// "control": a view element made by the control class its "class" attribute
// names, which reads its parameters from the element's kept attributes.

#include "framework/gui/skin/UIViewElement.h"

class UIControlElement : public UIViewElement
{
public:
    UIControlElement() = default;
    ~UIControlElement() override;

    // The view attributes, then a copy of every attribute in document order.
    void readAttributes(const CmArray& attributes) override;
    // The kept attributes, the view attributes over them, and "class" (empty) when missing.
    void writeAttributes(CmArray& attributes) override;
    // Valid with a "class" attribute, also an empty one.
    bool isValid() override;
    // The view fields, the kept attributes (count, then name and value
    // each), then the view extras.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIControlElement; }
    int32_t getTag() const override { return UITag::kControl; }
    const CmArray* getKeptAttributes() const override { return kept; }

private:
    CmArray* kept = nullptr;
};
