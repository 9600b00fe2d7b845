#pragma once
// An etched line across its rectangle in the scheme's colours: vertical along
// its left edge when it is narrower than high, else horizontal along its top.

#include "framework/gui/window/UView.h"

class USeparator : public UView
{
    CM_DECLARE_CLASS(USeparator, UView)
public:
    USeparator() = default;
    explicit USeparator(const URect& size);
    USeparator(const USeparator& other) = default;
    ~USeparator() override;

    bool drawFrame(const URect& update) override;
    bool setSize(const URect& r, bool invalidate) override;
};
