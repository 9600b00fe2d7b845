#pragma once
// A view of the skin that takes its place but never draws, never shows and
// never takes the wheel ("UInvisibleView").

#include "framework/gui/window/UView.h"

class UInvisibleView : public UView
{
    CM_DECLARE_CLASS(UInvisibleView, UView)
public:
    explicit UInvisibleView(const URect& size);
    bool show() override { return true; }
    bool hide() override { return true; }
    int32_t notify(FMessage& message) override;
};
