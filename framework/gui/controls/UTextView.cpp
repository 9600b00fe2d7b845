/*
 * Shows a text held in the view's name and keeps it current with an optional bound value. A change
 * notice from the value reaches update, which turns the value into text and hands it to setName;
 * setName redraws when the text differs. With the editable bit set, a press runs a modal editor
 * and the context menu offers a copy. An accepted edit goes to the name and is then reported to
 * the target.
 */
#include "framework/gui/controls/UTextView.h"

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UClipboard.h"
#include "framework/gui/controls/UContextMenu.h"
#include "framework/gui/controls/UTextEditorDialog.h"
#include "framework/gui/draw/UTextLayout.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

namespace {

constexpr int32_t kLabelFont = 1;
constexpr int32_t kCopyTag = 1;

} // namespace

UTextView::UTextView(const URect& r, const char* text, int32_t viewStyle, UValue* boundValue)
    : UView(r, FString(text ? text : "")), style(viewStyle)
{
    if (UScheme* scheme = getScheme())
        font = scheme->getFont(kLabelFont);
    if (boundValue) {
        FString shown;
        boundValue->toString(shown);
        // Assigned directly rather than through setName, so nothing is drawn while the view is
        // still being constructed.
        name = shown;
        bind(boundValue);
    }
}

UTextView::UTextView(const UTextView& other)
    : UView(other), editRect(other.editRect), font(other.font), style(other.style), target(other.target)
{
    // The copy takes a reference and a dependency of its own, because each view's destructor gives
    // back one of both.
    bind(other.value);
}

UTextView::~UTextView()
{
    if (value) {
        value->removeDependent(this);
        value->release();
    }
}

void UTextView::bind(UValue* newValue)
{
    // Nothing is released for an earlier value, so this is for constructors, where the member is
    // still null.
    value = newValue;
    if (value) {
        value->addReference();
        value->addDependent(this);
    }
}

void UTextView::update(CmObject* sender, int32_t code)
{
    if (sender && sender == value && code == kChanged) {
        FString shown;
        value->toString(shown);
        setName(shown);
    }
}

int32_t UTextView::notify(FMessage& message)
{
    // Without the editable bit neither the menu entry nor its selection is handled.
    if (!(style & kEditable))
        return 0;
    if (message.isNamed("ContextMenu")) {
        auto* menu = cmCast<UContextMenu>(message.getObjectAttribute("ContextMenu"));
        if (!menu)
            return 0;
        menu->addItem(translateText("Copy"), kCopyTag, this);
        return 2;
    }
    if (message.isNamed("MenuSelect") && message.getIntAttribute("Tag") == kCopyTag) {
        auto* copy = new CmString(name.text());
        UClipboard::putObject(copy, UClipboard::kPlainText);
        copy->release();
        return 1;
    }
    return 0;
}

bool UTextView::onMouseDown(const UPoint& p)
{
    if (!(style & kEditable))
        return UView::onMouseDown(p);
    // An empty edit rectangle means none was set, and the dialog then takes the view's own size.
    const URect where = editRect.isEmpty() ? URect(0, 0, getWidth(), getHeight()) : editRect;
    auto* dialog = new UTextEditorDialog(where, translateText("Edit"), 0);
    dialog->setFont(font);
    dialog->setText(name.text());
    dialog->runModal();
    // The dialog must outlive the modal loop, since its result and text are read here; the
    // reference is given back after that.
    if (!dialog->isCancelled()) {
        setName(dialog->getText());
        if (target) {
            FMessage edit("Text Edit");
            edit.setObjectAttribute("TextView", this, false);
            target->notify(edit);
        }
    }
    dialog->release();
    return true;
}

bool UTextView::draw(const URect&)
{
    UDrawPort port(this);
    URect r(0, 0, getWidth(), getHeight());
    port.setFont(font);
    // Abbreviation works on a copy, so copying and editing still see the full name.
    FString text = name;
    if (style & kAbbreviate)
        abbreviateText(port, text, r, 1);
    UTextLayout::drawTextInRect(port, text.text(), r, font, style & ~kEditable);
    return true;
}

bool UTextView::drawRect(const URect&)
{
    invalidate();
    // Invalidation alone would wait for the next paint; a visible view in a native window is
    // painted at once.
    if (isVisible() && !isOffscreenDrawn())
        if (UWindow* window = getWindow())
            if (window->getHandle())
                platform::updateWindow(window->getHandle());
    return true;
}

void UTextView::setName(const FString& text)
{
    if (name.compareString(text) == 0)
        return;
    name = text;
    drawNow();
}

bool UTextView::resizeSubViews(const URect& oldClient)
{
    UView::resizeSubViews(oldClient);
    // Line breaks depend on the width, so a change of height alone needs no new drawing here.
    if (!name.isEmpty() && oldClient.getWidth() != getWidth())
        drawNow();
    return true;
}
