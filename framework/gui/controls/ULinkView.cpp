/*
 * Passes a press on its area to the browser and shows the link as its tooltip. The two factories
 * differ in the sub-view they put in: a text link keeps a pointer to its label, which setName()
 * changes, while a picture link has none.
 */
#include "framework/gui/controls/ULinkView.h"

#include <cstring>

#include "framework/gui/controls/UImage.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/draw/UCursor.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/GHTMLBrowser.h"

namespace {
constexpr int32_t kLinkColorIndex = 35;
constexpr int32_t kHandCursor = 4;
} // namespace

ULinkView::ULinkView(const URect& rect, const FString& link) : UView(rect, FString()), link(link)
{
    setTooltip(link);
}

ULinkView::ULinkView(const ULinkView& other) : UView(other), label(other.label), link(other.link) {}

ULinkView* ULinkView::createTextLink(const URect& rect, const FString& text, const FString& link)
{
    auto* label = new ULabel(URect(0, 0, rect.getWidth(), rect.getHeight()), text, ULabel::kLeft, ULabel::kSizeToText);
    UFont font = label->getFont();
    UScheme* scheme = UScheme::getCurrent() ? UScheme::getCurrent() : UScheme::getDefault();
    if (scheme)
        font.setColor(scheme->getColor(kLinkColorIndex));
    font.setStyle(UFont::kUnderline);
    // kSizeToText makes setFont() measure the text again, so the label fits the underlined font
    // before the view is fitted around it.
    label->setFont(font);
    label->autoSize(0, 0);
    auto* view = new ULinkView(rect, link);
    view->addView(label);
    view->label = label;
    view->autoSize(0, 0);
    // Attached only once both sizes are settled, so that the fitting above does not itself stretch
    // the label.
    label->setAttachment(kAttachLeft | kAttachTop | kAttachRight | kAttachBottom);
    return view;
}

ULinkView* ULinkView::createImageLink(const URect& rect, UBitmap* bitmap, const FString& link)
{
    auto* view = new ULinkView(rect, link);
    view->addView(new UImage(URect(0, 0, rect.getWidth(), rect.getHeight()), bitmap));
    return view;
}

void ULinkView::setLink(const FString& text)
{
    link = text;
    setTooltip(text);
}

bool ULinkView::onMouseDown(const UPoint& p)
{
    GHTMLBrowser* browser = GHTMLBrowser::getInstance();
    if (!browser || link.isEmpty())
        return UView::onMouseDown(p);
    const char* text = link.text();
    // The match is case-sensitive, and text + 7 drops the prefix so that postMailTo() gets only
    // what follows it.
    if (std::strncmp(text, "mailto:", 7) == 0)
        GHTMLBrowser::postMailTo(browser, text + 7);
    else
        GHTMLBrowser::postOpenUrl(browser, text);
    return true;
}

bool ULinkView::onMouseEnter(const UPoint&) { return setCursor(UCursor::get(kHandCursor)); }

// The view's own name is not touched: the text lives in the label.
void ULinkView::setName(const FString& text)
{
    if (label)
        label->setName(text);
}
