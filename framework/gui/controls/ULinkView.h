#pragma once
// A clickable link: underlined text or a plain area (over a picture or a skin
// element). A press asks the module's browser, later from the event loop, to
// open the address or to write a mail to it.

#include "framework/core/FString.h"
#include "framework/gui/window/UView.h"

class ULabel;

class UBitmap;

class ULinkView : public UView
{
    CM_DECLARE_CLASS(ULinkView, UView)

public:
    ULinkView() = default;
    ULinkView(const URect& rect, const FString& link);
    ULinkView(const ULinkView& other);

    // The text in the scheme's link colour, underlined; the view fits around it.
    static ULinkView* createTextLink(const URect& rect, const FString& text, const FString& link);
    // A picture link: the bitmap as an image filling the rectangle; no label.
    static ULinkView* createImageLink(const URect& rect, UBitmap* bitmap, const FString& link);

    void setLink(const FString& text);
    const FString& getLink() const { return link; }
    ULabel* getLabel() const { return label; }

    bool onMouseDown(const UPoint& p) override;
    bool onMouseEnter(const UPoint& p) override;
    // The shown text; a link without a label keeps everything as it is.
    void setName(const FString& text) override;

private:
    ULabel* label = nullptr; // one of the sub-views
    FString link;
};
