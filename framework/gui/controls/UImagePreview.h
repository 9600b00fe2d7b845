#pragma once
// The preview beside the open dialog's file list: shows the image file under
// the selection, fitted into the view, while the user moves from file to file.
// It answers to the plain view's class name.

#include "framework/gui/window/UView.h"

class UScaledImage;

class UImagePreview : public UView
{
public:
    explicit UImagePreview(const URect& rect);
    ~UImagePreview() override;

    // The file selector's "FileSelector" messages: a "NewSelectedPath" shows
    // the file when it gives pixels. 0 other messages, -1 without a "Type".
    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override { return UView::draw(update); }

    UScaledImage* getImageView() const { return imageView; }

private:
    UScaledImage* imageView = nullptr; // a sub-view, held by the view tree
};
