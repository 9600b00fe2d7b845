#pragma once
// The options of an image file handler around its options view, asked before
// a picture is saved interactively. Only OK confirms: closing the dialog any
// other way (close box, Escape) leaves the result false.

#include "framework/gui/controls/UModalDialog.h"

class UImageOptionsDialog : public UModalDialog
{
public:
    static constexpr int32_t kOkTag = 1;
    static constexpr int32_t kCancelTag = -1;

    // Takes over a reference to the options view, placed inside the dialog's margin.
    explicit UImageOptionsDialog(UView* optionsView);

    void update(CmObject* sender, int32_t code) override;
    bool getResult() const { return result; }

    // The saving hook: runs the dialog around the view; true when confirmed.
    static bool run(UView* optionsView);

private:
    bool result = false;
};
