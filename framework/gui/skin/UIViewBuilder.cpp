// The view builder of the skin wizard: templates, layouts, separators and
// the build rule of each view element kind.

#include <cstring>
#include <new>
#include <string>

#include "framework/gui/controls/UAlignView.h"
#include "framework/gui/controls/UAnimation.h"
#include "framework/gui/controls/UAlternateView.h"
#include "framework/gui/controls/UBaseView.h"
#include "framework/gui/controls/UBitmapDisplay.h"
#include "framework/gui/controls/UBitmapKnob.h"
#include "framework/gui/controls/UBitmapScale.h"
#include "framework/gui/controls/UBitmapSlider.h"
#include "framework/gui/controls/UBitmapTextDisplay.h"
#include "framework/gui/controls/UCheckBoxBase.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UColumnView.h"
#include "framework/gui/controls/UHoverPad.h"
#include "framework/gui/controls/UExpandView.h"
#include "framework/gui/controls/UExtensibleView.h"
#include "framework/gui/controls/UFrame.h"
#include "framework/gui/controls/ULinkView.h"
#include "framework/gui/controls/UMultiPane.h"
#include "framework/gui/controls/UScrollDisplay.h"
#include "framework/gui/controls/UTextEditorView.h"
#include "framework/gui/controls/UTextView.h"
#include "framework/gui/controls/UImage.h"
#include "framework/gui/controls/UKnob.h"
#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/controls/UOptionToggle.h"
#include "framework/gui/controls/UPathSelectorView.h"
#include "framework/gui/controls/UProgressBar.h"
#include "framework/gui/controls/URadioGroup.h"
#include "framework/gui/controls/URationalValueBox.h"
#include "framework/gui/controls/URegionShape.h"
#include "framework/gui/controls/URowColumn.h"
#include "framework/gui/controls/UScrollBar.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/controls/USizeHandle.h"
#include "framework/gui/controls/UStandardDialog.h"
#include "framework/gui/controls/UStringList.h"
#include "framework/gui/controls/USwitch.h"
#include "framework/gui/controls/UTextButton.h"
#include "framework/gui/controls/UTextDisplay.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/UTextSwitch.h"
#include "framework/gui/controls/UTransparentButton.h"
#include "framework/gui/controls/UUpDownBox.h"
#include "framework/gui/controls/UValueBox.h"
#include "framework/gui/draw/UBitmapFont.h"
#include "framework/gui/draw/UDelegatedBitmap.h"
#include "framework/gui/draw/UFilmStrip.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/skin/FScriptContext.h"
#include "framework/gui/skin/UCustomView.h"
#include "framework/gui/skin/UCustomViewSettings.h"
#include "framework/gui/skin/UIAttributeNames.h"
#include "framework/gui/skin/UIAttributeSyntax.h"
#include "framework/gui/skin/UIColumnsElement.h"
#include "framework/gui/skin/UIControlElement.h"
#include "framework/gui/skin/UIContainerElements.h"
#include "framework/gui/skin/UIControlElements.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIEventCollection.h"
#include "framework/gui/skin/UIFontElement.h"
#include "framework/gui/skin/UIFrameElement.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/skin/UIResourceObjects.h"
#include "framework/gui/skin/UITemplateElement.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UMatrixValue.h"
#include "framework/gui/skin/UValueReferenceRegistry.h"
#include "framework/gui/skin/UViewClass.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UCursorView.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UView.h"

namespace uiviewbuilder {

// Scheme metric indexes of the default sizes.
enum Metric : int8_t
{
    // Makes defaultSize skip that side. Metric 0 itself is in use, placeViewInWindow reads it as
    // the window margin, so it cannot serve as a default width or height.
    kNoMetric = 0,
    kButtonHeight = 1,
    kButtonWidth = 2,
    kDataFieldHeight = 3,
    kDataFieldWidth = 4,
    kScrollBarWidth = 6,
    kRadioButtonHeight = 8,
    kCheckBoxHeight = 9,
};

// What one element's build rule works with.
struct Build
{
    UIWizard& wizard;
    // as<E>() casts this without a check, so a rule may name only the element class that belongs
    // to the tags it is listed under in kKindRules.
    UIViewElement* element;
    IController* controller;
    UIDescription* description;
    // Null when the element has no name, or when neither the value registry nor the controller
    // knows that name. Rules borrow it: createView drops its own reference on a registry value
    // after the view is finished.
    UValue* value;
    // May be null. metric() then answers 0 and schemeControl() makes nothing, so a rule that ends
    // in a scheme control ends without a view.
    UScheme* scheme;
    // A copy that belongs to this build. defaultSize and sizeFrom change it in place, so they have
    // to run before a view is constructed from it.
    URect rect;

    const FString& title() const { return element->getTitle(); }
    UIResourceObjects resources() const { return UIResourceObjects(*description); }
    UBitmap* bitmap(const FString& name) const
    {
        // An empty name means the attribute was not given. It yields null without a lookup, which
        // lets the rules use a null bitmap as "try the next form".
        return name.isEmpty() ? nullptr : resources().getBitmap(name.text(), true);
    }
    // Also null for a bitmap that exists but is not a film strip, so buildSlider and buildKnob
    // move on to their other forms in that case.
    UFilmStrip* filmStrip(const FString& name) const { return cmCast<UFilmStrip>(bitmap(name)); }
    UBitmapCollection* collection(const FString& name) const
    {
        return name.isEmpty() ? nullptr : resources().getBitmapCollection(name.text());
    }
    UValue* parameter(const char* name) const
    {
        // Accepts a null or empty name and a build without a controller, so callers can pass
        // optional attributes straight in and test the result once.
        return controller && name && *name ? controller->getParameter(name) : nullptr;
    }
    int32_t metric(int32_t index) const { return scheme ? scheme->getMetric(index) : 0; }
    UView* schemeControl(int32_t kind, int32_t style, const char* name) const
    {
        // Uses the rectangle as it stands at the moment of the call, with any default size already
        // filled in, and the build's value. The number in kind selects the control the scheme
        // makes.
        return scheme ? scheme->createControl(kind, rect, style, value, name) : nullptr;
    }
    // A zero width or height takes the scheme's metric.
    void defaultSize(int32_t widthMetric, int32_t heightMetric)
    {
        // Tests for exactly 0 and treats the two sides apart. An element at left 10 with no width
        // and a metric of 80 ends at right 90, while its given height stays. Without a scheme the
        // metric is 0 and the side stays empty.
        if (widthMetric != kNoMetric && rect.getWidth() == 0)
            rect.right = rect.left + metric(widthMetric);
        if (heightMetric != kNoMetric && rect.getHeight() == 0)
            rect.bottom = rect.top + metric(heightMetric);
    }
    // An empty rectangle takes the bitmap's bounds.
    void sizeFrom(UBitmap* source)
    {
        // A size that is already there wins over the picture's. Otherwise the position is kept and
        // the extent added: an empty rectangle at 20,30 with a 64 by 32 bitmap becomes
        // 20,30,84,62.
        if (!source || !rect.isEmpty())
            return;
        URect bounds;
        source->getBounds(bounds);
        rect.right = rect.left + bounds.getWidth();
        rect.bottom = rect.top + bounds.getHeight();
    }
    template <class E>
    E& as() const
    {
        // Unchecked: findRule has matched the tag to the rule by now, and that pairing is what
        // makes the cast valid.
        return *static_cast<E*>(element);
    }
};

using Rule = UView* (*)(Build& b);

UPoint point(const FTypes::Point& p)
{
    return UPoint(p.x, p.y);
}

// Gives the rectangle as the element states it, before any scheme metric or fitting. fitsContent
// depends on this to tell whether the element gave a size itself.
URect elementRect(UIViewElement* element)
{
    FTypes::Rect r;
    element->getRect(r);
    return URect(r.left, r.top, r.right, r.bottom);
}

// Fits the view around its content with its own layout held off.
void sizeToContent(UView* view)
{
    // The flag's earlier state is kept, so a view that had its layout switched off before the call
    // still has it off afterwards.
    const bool held = (view->getFlags() & UView::kNoAutoLayout) != 0;
    view->setFlag(UView::kNoAutoLayout, true);
    view->autoSize(0, 0);
    view->setFlag(UView::kNoAutoLayout, held);
}

// Calls apply when an enclosing element provides a font; otherwise the view keeps the font it was
// made with. The setters below cast the view without a check, so the caller must pair each setter
// with a view of its class.
void giveEnclosingFont(UIViewElement* element, void (*apply)(UView*, const UFont&), UView* view)
{
    UFont font;
    if (getEnclosingFont(*element, font))
        apply(view, font);
}

// This and the setters that follow bring the separate setFont methods to one function signature
// for giveEnclosingFont. finishView tests the view's type before it passes one of them; the build
// rules pass views they have just constructed or cast.
void setCheckBoxFont(UView* view, const UFont& font)
{
    static_cast<UCheckBoxBase*>(view)->setFont(font);
}

void setTextDisplayFont(UView* view, const UFont& font)
{
    static_cast<UTextDisplay*>(view)->setFont(font);
}

void setLabelFont(UView* view, const UFont& font)
{
    static_cast<ULabel*>(view)->setFont(font);
}

void setTextViewFont(UView* view, const UFont& font)
{
    static_cast<UTextView*>(view)->setFont(font);
}

void setScrollDisplayFont(UView* view, const UFont& font)
{
    static_cast<UScrollDisplay*>(view)->setFont(font);
}

void setTextEditorFont(UView* view, const UFont& font)
{
    static_cast<UTextEditorView*>(view)->setFont(font);
}

// The element's name with the builder's variables in place for the length
// of its build.
class NameScope
{
public:
    // The written name is copied in the initialiser list, before the body replaces it on the
    // element; the destructor needs that copy.
    NameScope(UIWizard& wizard, UIElement* element) : element(element), written(element->getName())
    {
        element->setName(wizard.substituteVariables(written.text()));
    }
    // Puts the variables back into the name. The element belongs to the description and may be
    // built again when the variables have other values, so the substituted text must not stay in
    // it.
    ~NameScope() { element->setName(written.text()); }
    // A copy would restore the name a second time, possibly after another scope had set it.
    NameScope(const NameScope&) = delete;
    NameScope& operator=(const NameScope&) = delete;

private:
    UIElement* element;
    FString written;
};

// ---- The rules of the element kinds ----

UView* buildAlign(Build& b)
{
    return new (std::nothrow) UAlignView(b.rect, b.as<UIAlignElement>().getStyle());
}

UView* buildAlternative(Build& b)
{
    return new (std::nothrow) UAlternateView(b.rect, b.value, b.as<UIAlternativeElement>().getStyle());
}

UView* buildButton(Build& b)
{
    // The look comes wholly from the scheme: without a scheme there is no button. The rectangle
    // already has the button metrics from the rule table.
    return b.schemeControl(0, 0, b.title().text());
}

UView* buildHelpButton(Build& b)
{
    // An absent title goes in as a null pointer, not as an empty string.
    return new (std::nothrow) UHelpButton(b.rect, 0, b.title().isEmpty() ? nullptr : b.title().text(),
                                          b.as<UIHelpButtonElement>().getLocator().text());
}

UView* buildRadioButton(Build& b)
{
    return b.schemeControl(3, 0, b.title().text());
}

UView* buildCheckBox(Build& b)
{
    const auto& e = b.as<UICheckBoxElement>();
    UView* view = nullptr;
    // The first form that applies wins: a bitmap that can be found, then the drawn cross, then the
    // scheme's box. A bitmap name that finds nothing therefore falls through to the style.
    if (UBitmap* picture = b.bitmap(e.getBitmap()))
        view = new (std::nothrow) UBitmapCheckBox(b.rect, b.value, b.title().text(), picture);
    else if (e.getStyle() & UICheckBoxElement::kCross)
        view = new (std::nothrow) UCrossCheckBox(b.rect, b.value, b.title().text());
    else
        view = b.schemeControl(2, 0, b.title().text());
    // The scheme chooses the class of the control it returns, so the options are applied after a
    // cast and skipped when the result is not a UCheckBoxBase.
    if (auto* box = cmCast<UCheckBoxBase>(view)) {
        if (e.getStyle() & UICheckBoxElement::kRadio)
            box->setSwitchOnOnly(true);
        if (e.getStyle() & UICheckBoxElement::kUseFont)
            giveEnclosingFont(b.element, &setCheckBoxFont, box);
        if (e.getStyle() & UICheckBoxElement::kPush)
            box->setPulse(true);
    }
    return view;
}

UView* buildRadioGroup(Build& b)
{
    const auto& e = b.as<UIRadioGroupElement>();
    // A string list value supplies the entries itself, so this form returns before the element's
    // children are looked at. For other values the buttons come from the child elements below.
    if (auto* list = cmCast<UStringListValue>(b.value))
        return new (std::nothrow)
            URadioGroupControl(b.rect, int16_t(e.getOrientation() == UIRadioGroupElement::kHorizontal ? 512 : 256),
                               list, b.collection(e.getBitmaps()));
    auto* group = new (std::nothrow) URadioGroup(b.rect, FString(), b.value, e.getStyle());
    if (!group)
        return nullptr;
    UIElementList live;
    // The children are built here because their placement needs the finished sizes.
    // buildViewWithChildren stops at a URadioGroup for that reason; building them there as well
    // would double the buttons.
    b.wizard.collectLiveElements(b.element, b.controller, &live);
    // The running position of the next button along the group's direction. With a spacing of 4 and
    // buttons 20 high, a vertical group places them at 0, 24 and 48.
    int32_t along = 0;
    for (int32_t i = 0; i < live.count(); ++i) {
        UIElement* child = *live.at(i);
        // Elements below the view tags make no view, so they are passed over and take up no room.
        if (child->getTag() < UITag::kView)
            continue;
        // createView has already added the button to the group and handled its failure. A null
        // result does not advance the position, so no gap is left for it. With orientation 0 the
        // buttons stay where their own rectangles put them.
        UView* button = b.wizard.createView(group, child, b.controller);
        if (!button || e.getOrientation() == 0)
            continue;
        URect placed = button->getSize();
        if (e.getOrientation() == UIRadioGroupElement::kVertical) {
            // Moves by the difference to the wanted place: a button at 5,7 with the running
            // position at 24 is offset by -5,17 and lands at 0,24. The horizontal branch does the
            // same with the axes exchanged.
            placed.offset(-placed.left, along - placed.top);
            along += placed.getHeight() + e.getSpacing();
        } else {
            placed.offset(along - placed.left, -placed.top);
            along += placed.getWidth() + e.getSpacing();
        }
        button->setSize(placed, false);
    }
    return group;
}

UView* buildScrollBar(Build& b)
{
    const auto& e = b.as<UIScrollBarElement>();
    // A bitmap collection takes precedence; a name that finds none falls back to the scheme's
    // scroll bar, which also gets the title.
    if (UBitmapCollection* parts = b.collection(e.getBitmaps()))
        return new (std::nothrow) UBitmapScrollBar(b.rect, parts, e.getStyle(), b.value, true, 2, 4);
    return b.schemeControl(4, e.getStyle(), b.title().text());
}

UView* buildSlider(Build& b)
{
    const auto& e = b.as<UISliderElement>();
    const UIBitmapParts& parts = e.getParts();
    // Three forms in order: a film strip, then handle and background bitmaps, then the scheme's
    // slider. sizeFrom must come before the constructor, since the slider takes its rectangle
    // there.
    if (UFilmStrip* strip = b.filmStrip(parts.bitmap)) {
        b.sizeFrom(strip);
        return new (std::nothrow)
            URibbonSlider(b.rect, int16_t(e.getStyle()), b.value, strip, 16, b.bitmap(parts.handle));
    }
    // Tests the names, not the bitmaps found. Once either name is given the bitmap slider is made,
    // even if the handle or background turns out null.
    if (!parts.handle.isEmpty() || !parts.background.isEmpty()) {
        UBitmap* background = b.bitmap(parts.background);
        // 0x4000 joins the style when no background bitmap was found, whether the name was empty
        // or unknown. In that case the strip colour is still handed over below.
        auto* slider = new (std::nothrow) UBitmapSlider(b.rect, e.getStyle() | (background ? 0 : 0x4000), b.value,
                                                        b.bitmap(parts.handle), background, point(parts.offset));
        if (slider)
            slider->setStripColor(e.getStripColor());
        return slider;
    }
    return b.schemeControl(5, e.getStyle(), b.title().text());
}

UView* buildKnob(Build& b)
{
    const auto& e = b.as<UIKnobElement>();
    const UIBitmapParts& parts = e.getParts();
    const auto style = int16_t(e.getStyle());
    // A film strip decides first and gives its size to an element without one. An ordinary bitmap
    // under that name makes filmStrip return null, and the search goes on.
    if (UFilmStrip* strip = b.filmStrip(parts.bitmap)) {
        b.sizeFrom(strip);
        return new (std::nothrow) UAnimatedKnob(b.rect, style, b.value, strip);
    }
    // The background alone selects this form. A handle without a background is not used, and the
    // knob comes from the scheme.
    if (UBitmap* background = b.bitmap(parts.background))
        return new (std::nothrow)
            UBitmapKnob(b.rect, style, b.value, b.bitmap(parts.handle), background, point(parts.offset));
    if (UView* standard = b.schemeControl(6, e.getStyle(), b.title().text()))
        return standard;
    // Unlike the slider, a knob still gets a view when there is no scheme or the scheme makes
    // none.
    return new (std::nothrow) UKnob(b.rect, style, b.value);
}

// The form of a switch with a title. An icon comes first and the title then only names the view;
// otherwise the title is shown as text, either fixed or following a string parameter of the
// controller.
UView* buildTitledSwitch(Build& b, const UISwitchElement& e, UBitmap* picture, UBitmap* icon)
{
    // The rule table gives switches no metrics, so that untitled ones keep an empty rectangle. The
    // default button size is filled in here, for titled switches, and the height test below relies
    // on it having run.
    b.defaultSize(kButtonWidth, kButtonHeight);
    const int32_t style = e.getStyle();
    if (icon) {
        auto* button = new (std::nothrow) UTransparentButton(b.rect, b.value, icon, style, nullptr);
        if (button)
            button->setName(b.title());
        return button;
    }
    UTextSwitch* text = nullptr;
    // The title is tried as a parameter name first. If it names a string value, the switch shows
    // that value's text; if it names another kind of value, the title itself is shown by a
    // UTextSwitch.
    UValue* named = b.parameter(b.title().text());
    if (auto* textValue = cmCast<UStringValue>(named)) {
        // The middle case hands a plain titled switch to the scheme: with a metric of 20, an
        // element of height 0 or 20 and style 0 or 4 becomes the scheme's button, one of height 30
        // becomes a UTextSwitch. The bitmap plays no part in the scheme's button.
        text = new (std::nothrow) UTextSwitch(b.rect, picture, style, b.value, textValue);
    } else if (!named && b.rect.getHeight() == b.metric(kButtonHeight) && (style == 0 || style == 4)) {
        return b.schemeControl(0, 0, b.title().text());
    } else {
        text = new (std::nothrow) UTextSwitch(b.rect, b.value, picture, b.title().text(), style);
    }
    // The scheme's button has returned by now, so offset, alignment and font reach the UTextSwitch
    // forms alone.
    if (text) {
        text->setTextOffset(point(e.getOffset()));
        text->setAlignment(e.getAlignment());
        UFont font;
        // Given here because finishView passes the enclosing font on to text displays, labels and
        // check boxes, and its tests do not name UTextSwitch.
        if (getEnclosingFont(*b.element, font))
            text->setFont(font);
    }
    return text;
}

// With handlers, an untitled switch draws its icon (else its bitmap) through
// an animated bitmap, so that animations can change what it draws; the
// builder holds one reference on it until the handlers are made.
UView* buildSwitchView(Build& b, UAnimatedBitmap*& animated)
{
    const auto& e = b.as<UISwitchElement>();
    // If the scheme makes no such control, the build goes on with the bitmaps. When it does,
    // animated stays null and addSwitchHandlers leaves out handlers that name an animation.
    if (e.getStyle() & UISwitchElement::kSchemeOption)
        if (UView* standard = b.schemeControl(7, e.getStyle(), b.title().text()))
            return standard;
    // Both names may hold builder variables, so they are substituted before the lookup; one
    // element can thus show other pictures from build to build.
    const FString bitmapName(b.wizard.substituteVariables(e.getBitmap().text()));
    const FString iconName(b.wizard.substituteVariables(e.getIcon().text()));
    UBitmap* picture = b.bitmap(bitmapName);
    UBitmap* icon = b.bitmap(iconName);
    // Titled switches leave before the animated bitmap is made, so script and inline handlers work
    // on them but animations by name do not.
    if (!b.title().isEmpty())
        return buildTitledSwitch(b, e, picture, icon);
    if (e.hasHandlers() && (icon || picture)) {
        // Wraps the bitmap that carries the picture of the switch. The conditional assignment
        // below puts the wrapper back into the same variable, icon if there is one, else picture,
        // so the view forms further down use it without knowing.
        animated = new (std::nothrow) UAnimatedBitmap(icon ? icon : picture);
        if (animated)
            (icon ? icon : picture) = animated;
    }
    UValue* blink = e.getBlink().isEmpty() ? nullptr : b.parameter(e.getBlink().text());
    // Blinking needs both the parameter and a bitmap. It comes before the icon forms, so an icon
    // is not handed to a blinking switch.
    if (blink && picture)
        return new (std::nothrow) UBlinkSwitch(b.rect, picture, b.value, blink);
    // With both pictures the icon is drawn at the element's offset on the bitmap. The next forms
    // take the bitmap alone, and last the icon alone or no picture at all.
    if (picture && icon) {
        auto* view = new (std::nothrow) UIconSwitch(b.rect, b.value, picture, icon, e.getStyle());
        if (view)
            view->setIconOffset(point(e.getOffset()));
        return view;
    }
    if (picture)
        return new (std::nothrow) USwitch(b.rect, b.value, picture, e.getStyle());
    return new (std::nothrow) UTransparentButton(b.rect, b.value, icon, e.getStyle(), nullptr);
}

// On success rest points into text itself, so it is valid as long as text is: "script:abc" gives
// "abc". On failure rest is left as it was.
bool startsWith(const char* text, const char* prefix, const char*& rest)
{
    const size_t length = std::strlen(prefix);
    if (std::strncmp(text, prefix, length) != 0)
        return false;
    rest = text + length;
    return true;
}

// The handlers of the six event attributes: scripts by name, inline code, or animations by name.
void addSwitchHandlers(Build& b, UView* view, UAnimatedBitmap* animated)
{
    const auto& e = b.as<UISwitchElement>();
    UIEventCollection& events = UIEventCollection::instance();
    // The index doubles as the event number passed to addHandler, so the order of the element's
    // handler list has to stay in step with the numbering of the event collection.
    for (int32_t i = 0; i < UISwitchElement::kHandlerCount; ++i) {
        const char* text = e.getHandler(i).text();
        const char* rest = nullptr;
        UIEventHandler* handler = nullptr;
        if (!*text)
            continue;
        // The prefix decides the kind, and text without either prefix is taken as an animation's
        // name. A script that cannot be found leaves handler null and that event without a
        // reaction; the loop continues with the others.
        if (startsWith(text, "script:", rest)) {
            if (UIScript* script = b.description->findScript(rest))
                handler = new (std::nothrow) UIScriptExecutor(script, view);
        } else if (startsWith(text, "inline:", rest)) {
            UIScriptContext* context = UIScriptContext::getCurrent();
            // Without a current script context, or when the code does not compile, handle is null
            // and no handler is made.
            if (void* handle = context ? context->compile(rest, -1, nullptr) : nullptr) {
                if (auto* script = new (std::nothrow) UIScript(handle)) {
                    handler = new (std::nothrow) UIScriptExecutor(script, view);
                    // Drops the reference this function got by creating the script. It runs
                    // whether or not the executor could be made, so a failed executor does not
                    // leave the script behind.
                    script->release();
                } else {
                    // No UIScript exists to own the compiled handle here, so it goes back to the
                    // engine directly.
                    context->getEngineContext()->releaseScript(handle);
                }
            }
        } else if (animated) {
            // Needs the animated bitmap from buildSwitchView, since that is what the animation
            // changes. The reference on the animation passes to the executor; it is released here
            // when no executor was made.
            if (UAnimation* animation = b.resources().createAnimation(text, view, animated)) {
                handler = new (std::nothrow) UAnimationExecutor(animation, animated);
                if (!handler)
                    animation->release();
            }
        }
        if (handler)
            events.addHandler(view, i, handler);
    }
}

UView* buildSwitch(Build& b)
{
    // The order matters: the view is made, then the handlers that refer to the animated bitmap,
    // and then the builder's reference is dropped. The release stands outside the test of view, so
    // it also happens when no view could be made.
    UAnimatedBitmap* animated = nullptr;
    UView* view = buildSwitchView(b, animated);
    if (view && b.as<UISwitchElement>().hasHandlers())
        addSwitchHandlers(b, view, animated);
    if (animated)
        animated->release();
    // "action": the command of the "action" property, "category|name".
    auto* button = cmCast<USwitchBase>(view);
    // The cast covers the scheme's control too, which need not be a USwitchBase.
    if (button && (b.as<UISwitchElement>().getStyle() & UISwitchElement::kActionOption)) {
        const char* action = b.element->getProperty("action");
        const char* bar = action ? std::strchr(action, '|') : nullptr;
        // The category must not be empty: "Edit|Undo" sets category "Edit" and name "Undo", while
        // "Undo" and "|Undo" set no command. The part after the bar is passed on even if it is
        // empty.
        if (bar && bar != action)
            button->setCommand(std::string(action, size_t(bar - action)).c_str(), bar + 1);
    }
    return view;
}

// "text", "edit", "valuebox", "optmenu", "opttoggle", "bitmaptext".
UView* buildTextKind(Build& b)
{
    const auto& e = b.as<UITextElement>();
    const int32_t tag = e.getTag();
    // -1 is the element's default, meaning no "displaywidth" was given. Plain text receives the -1
    // as it is; the other kinds get 0 instead. Given widths pass unchanged.
    const int32_t width = e.getDisplayWidth() == -1 && tag != UITag::kText ? 0 : e.getDisplayWidth();
    const FString name(b.wizard.substituteVariables(b.title().text()));
    const int32_t style = e.getStyle();
    UTextDisplay* view = nullptr;
    // The tag selects the class. Plain text has no case of its own and leaves view null for the
    // fallback after the switch.
    switch (tag) {
    case UITag::kEdit: view = new (std::nothrow) UTextEdit(b.rect, style, b.value, name, width); break;
    case UITag::kValueBox: view = new (std::nothrow) UValueBox(b.rect, style, b.value, name, width); break;
    case UITag::kOptToggle: view = new (std::nothrow) UOptionToggle(b.rect, style, b.value, name, width); break;
    case UITag::kOptMenu: {
        auto* menu = new (std::nothrow) UOptionMenu(b.rect, style, b.value, name, width);
        if (menu) {
            // The popup rectangle exists on the option menu's element alone, hence the second cast
            // inside this case.
            const FTypes::Rect& r = static_cast<const UIOptionMenuElement&>(e).getPopupRect();
            menu->setPopupSize(URect(r.left, r.top, r.right, r.bottom));
        }
        view = menu;
        break;
    }
    case UITag::kBitmapText: {
        const FString& fontName = static_cast<const UIBitmapTextElement&>(e).getBitmapFont();
        // An empty or unknown font name leaves view null, and the text is then shown by an
        // ordinary UTextDisplay. The rotation bits of the style choose between the two bitmap
        // classes.
        if (UBitmapFont* font = fontName.isEmpty() ? nullptr : b.resources().getBitmapFont(fontName.text())) {
            if (style & UIBitmapTextElement::kRotationBits)
                view = new (std::nothrow) UBitmapRotateTextDisplay(b.rect, style, b.value, font, name, width);
            else
                view = new (std::nothrow) UBitmapTextDisplay(b.rect, style, b.value, font, name, width);
        }
        break;
    }
    default: break;
    }
    // Covers plain text, and bitmap text that has no font. The editing kinds are not replaced by a
    // display: if one could not be made, the result is null.
    if (!view && (tag == UITag::kText || tag == UITag::kBitmapText))
        view = new (std::nothrow) UTextDisplay(b.rect, style, b.value, name, width);
    if (!view)
        return nullptr;
    // Alignment and units are common to the whole family, so they are set once here through the
    // base class. Units may hold builder variables like the title.
    view->setTextAlignment(e.getAlignment());
    view->setUnits(b.wizard.substituteVariables(e.getUnits().text()));
    return view;
}

UView* buildRationalBox(Build& b)
{
    const auto& e = b.as<UITextElement>();
    // The title is passed as written, without the variable substitution that buildTextKind
    // applies.
    auto* box = new (std::nothrow) URationalValueBox(b.rect, e.getStyle(), b.title(), b.value);
    if (box)
        box->setTextAlignment(e.getAlignment());
    return box;
}

UView* buildUpDownBox(Build& b)
{
    return new (std::nothrow) UUpDownBox(b.rect, b.as<UIUpDownBoxElement>().getStyle(), b.value, b.title());
}

UView* buildPathSelector(Build& b)
{
    // Made on the first call and kept from then on, so the text handed to the views is not tied to
    // the life of one build.
    static UTranslatedString browse("Browse...");
    return new (std::nothrow) UPathSelectorView(b.rect, b.as<UIPathSelectorElement>().getStyle(), nullptr,
                                                b.title().text(), browse.getText(), b.value);
}

UView* buildHoverPad(Build& b)
{
    return new (std::nothrow) UHoverPad(b.rect, b.value, b.as<UIHoverPadElement>().getStyle());
}

// "matrix": over a module's matrix value only. The first "columns" child
// gives the header's columns and the definition's cell kinds.
UView* buildMatrix(Build& b)
{
    // The cast gives null for a missing value as well as for a value of another class, and both
    // end without a view.
    auto* value = cmCast<UMatrixValue>(b.value);
    UPlugMatrixDef* definition = value ? value->getDefinition() : nullptr;
    if (!definition)
        return nullptr;
    UIColumnsElement* columnsElement = nullptr;
    // The loop's condition ends the search at the first match, so further "columns" children have
    // no effect.
    for (int32_t i = 0; i < b.element->countChildren() && !columnsElement; ++i)
        if (UIElement* child = b.element->getChild(i); child && child->getTag() == UITag::kColumns)
            columnsElement = static_cast<UIColumnsElement*>(child);
    UColumnList* columns = nullptr;
    if (columnsElement) {
        // A failed list leaves columns null, and the loop below then adds nothing to the
        // definition either.
        columns = new (std::nothrow) UColumnList(uint16_t(columnsElement->getStyle()));
        for (int32_t i = 0; columns && i < columnsElement->countChildren(); ++i) {
            UIElement* child = columnsElement->getChild(i);
            // Children of other kinds are skipped. For a real column the header list and the
            // definition are filled in the same pass, which keeps their columns in the same order.
            if (!child || child->getTag() != UITag::kColumn)
                continue;
            auto* column = static_cast<UIColumnElement*>(child);
            columns->addColumn(column->getWidth(), column->getTitle().text(), column->getMinWidth(),
                               uint32_t(column->getDisable() & 0xFF), column->getTip().text());
            // The column's data is read as a bitmap name when the style bit says so; without the
            // bit no lookup is made and the definition gets null.
            UBitmap* bitmap = (column->getStyle() & UIColumnElement::kCellBitmap) ? b.bitmap(column->getData())
                                                                                  : nullptr;
            definition->addColumn(column->getName().text(), column->getStyle(), column->getAlignment(), bitmap);
        }
    }
    definition->addRef(); // the view's
    // The style passes through uint32_t on its way to 64 bits so that a negative value is not
    // sign-extended: -1 arrives as 0xFFFFFFFF with the upper half clear.
    auto* view = new (std::nothrow) UMatrixView(b.rect, uint64_t(uint32_t(b.as<UIMatrixElement>().getStyle())),
                                                definition, columns, 16, 0);
    // No view took over the two references, so both are given back: the one added just above and
    // the one from creating the column list.
    if (!view) {
        definition->release();
        if (columns)
            columns->release();
        return nullptr;
    }
    // The name under which the header keeps its column set-up is applied when "columns" gives one
    // and the header really is a UColumnView.
    if (columnsElement && !columnsElement->getAutoSave().isEmpty())
        if (auto* header = cmCast<UColumnView>(view->getHeaderView()))
            header->setSetupName(columnsElement->getAutoSave());
    return view;
}

UView* buildBitmapScale(Build& b)
{
    const auto& e = b.as<UIBitmapScaleElement>();
    UBitmap* scale = b.bitmap(e.getParts().bitmap);
    UBitmap* background = b.bitmap(e.getParts().background);
    // Both pictures are required. With either one absent the element builds no view.
    if (!scale || !background)
        return nullptr;
    const UPoint offset = point(e.getParts().offset);
    UBitmapScale* view = nullptr;
    // An empty or unknown name gives null here and selects the constructor without a maximum
    // value.
    if (UValue* maximum = b.parameter(e.getMaximum().text()))
        view = new (std::nothrow) UBitmapScale(b.rect, b.value, maximum, e.getStyle(), scale, background, offset);
    else
        view = new (std::nothrow) UBitmapScale(b.rect, b.value, e.getStyle(), scale, background, offset);
    if (view)
        view->setSegmentSize(e.getSegmentSize());
    return view;
}

UView* buildBitmapDisplay(Build& b)
{
    const auto& e = b.as<UIBitmapDisplayElement>();
    UBitmap* picture = b.bitmap(e.getBitmap());
    return picture ? new (std::nothrow) UBitmapDisplay(b.rect, b.value, picture, e.getStyle()) : nullptr;
}

UView* buildProgressBar(Build& b)
{
    auto* bar = new (std::nothrow) UProgressBar(b.rect, b.value, b.as<UIProgressBarElement>().getStyle());
    if (bar && !b.title().isEmpty())
        bar->setLabel(b.title().text());
    return bar;
}

// ---- Labels, images, decorations and links ----

UView* buildLabel(Build& b)
{
    const auto& e = b.as<UILabelElement>();
    FString text(b.wizard.substituteVariables(b.title().text()));
    // A bound value puts its own text in place of the title, so the title shows when the name
    // leads to no value. The text is taken once, at build time.
    if (b.value)
        b.value->toString(text);
    return new (std::nothrow) ULabel(b.rect, text, e.getAlignment(), e.getStyle());
}

UView* buildTextView(Build& b)
{
    auto* view = new (std::nothrow) UTextView(b.rect, b.wizard.substituteVariables(b.title().text()),
                                              b.as<UITextViewElement>().getAlignment(), b.value);
    if (view)
        giveEnclosingFont(b.element, &setTextViewFont, view);
    return view;
}

UView* buildImage(Build& b)
{
    const auto& e = b.as<UIImageElement>();
    UBitmap* picture = b.bitmap(FString(b.wizard.substituteVariables(e.getBitmap().text())));
    // createImageView picks the image's class from the bitmap. The rest of this rule concerns
    // animated images that hold an animation; others return as they are.
    UImage* image = createImageView(b.rect, picture, e.getStyle());
    auto* animated = cmCast<UAnimatedImage>(image);
    if (!animated || !animated->getAnimation())
        return image;
    animated->setTriggerValue(b.value);
    // Only the direction and interrupt bits follow the element; the repeat and draw bits stay.
    const int32_t mode = parseFlagWords(b.element->getProperty("animation-mode"), getSkinWordTable(kWordsAnimationMode));
    // 0 stands for an attribute that is absent or yields no words, and the animation then keeps
    // its mode entirely.
    if (mode != 0) {
        UAnimation* animation = animated->getAnimation();
        // Bits 4 to 7 come from the element, the rest from the animation: flags 0x123 with mode
        // 0x50 give 0x103 | 0x50 = 0x153.
        animation->setMode((animation->getFlags() & ~0xF0) | (mode & 0xF0));
    }
    return image;
}

// With "refresh-color" the colour is looked up again on every build: a
// scheme colour name, else a named colour of the application's scheme.
bool refreshedDecorColor(const FString& text, UColor& colour)
{
    // The result is false without a scheme or a text, and then colour is left as the caller had
    // it; buildDecor goes on to read the text as a colour of its own.
    UScheme* scheme = UScheme::getDefault();
    if (!scheme || text.isEmpty())
        return false;
    // A negative index means the text is not one of the scheme's own colour names, and the named
    // colours are searched next.
    const int32_t index = UScheme::findColorIndex(text.text());
    if (index >= 0) {
        colour = scheme->getColor(index);
        return true;
    }
    return scheme->findNamedColor(text.text(), colour);
}

UView* buildDecor(Build& b)
{
    const auto& e = b.as<UIDecorElement>();
    auto* frame = new (std::nothrow) UFrame(b.rect, e.getFrameStyle(), FString());
    if (!frame)
        return nullptr;
    UColor colour;
    // With the refresh bit the brush stored in the element is passed over, because it holds the
    // colour from an earlier lookup. Without the bit the stored brush comes first and the text
    // second. If no colour results, the frame keeps its own brush.
    if (e.getMode() & UIDecorElement::kRefreshColor) {
        if (refreshedDecorColor(e.getColorText(), colour))
            frame->setBrush(UBrush(colour));
        else if (!e.getColorText().isEmpty())
            frame->setBrush(UBrush(UColor(b.wizard.substituteVariables(e.getColorText().text()), 1)));
    } else if (UBrush* brush = e.getBackground()) {
        frame->setBrush(*brush);
    } else if (!e.getColorText().isEmpty()) {
        frame->setBrush(UBrush(UColor(b.wizard.substituteVariables(e.getColorText().text()), 1)));
    }
    if (!b.title().isEmpty())
        frame->setName(b.title());
    return frame;
}

UView* buildLink(Build& b)
{
    FString target(b.as<UILinkElement>().getHref());
    // A controller parameter of the element's name replaces the written address, and this has to
    // happen before the title is looked at.
    if (UValue* named = b.parameter(b.wizard.substituteVariables(b.element->getName().text())))
        named->toString(target);
    if (!b.title().isEmpty()) {
        // "%url" stands for the address itself, so the link shows the final target, including one
        // taken from a parameter. Other titles appear as written.
        const FString shown(b.title().equals("%url") ? target : b.title());
        if (ULinkView* link = ULinkView::createTextLink(b.rect, shown, target))
            return link;
    }
    // Reached without a title, and also when the text link could not be made.
    return new (std::nothrow) ULinkView(b.rect, target);
}

// ---- Layouts, containers and editors ----

// "rowcol" and "rack" share their margins and spacings.
void setLayoutInsets(URowColumn* layout, const UILayoutSpacing& spacing)
{
    layout->setInsets(spacing.marginX, spacing.marginY, spacing.spacingX, spacing.spacingY);
}

UView* buildRowColumn(Build& b)
{
    const auto& e = b.as<UIRowColumnElement>();
    auto* layout = new (std::nothrow) URowColumn(b.rect, uint32_t(e.getStyle()));
    if (!layout)
        return nullptr;
    setLayoutInsets(layout, e.getSpacing());
    // Not one of the four insets, so it goes into the layout directly.
    layout->getLayout().cellSize = e.getCellSize();
    return layout;
}

UView* buildRack(Build& b)
{
    auto* rack = new (std::nothrow) URackView(b.rect, b.value);
    if (rack)
        setLayoutInsets(rack, b.as<UIRackElement>().getSpacing());
    return rack;
}

// One body for UTabView and UMultiPane, which take the same constructor arguments and set-up. A
// tab width of 0 or less leaves the pane's own width in force.
template <class Pane>
Pane* makePane(Build& b, const UIMultiPaneElement& e)
{
    auto* pane = new (std::nothrow) Pane(b.rect, e.getStyle());
    if (!pane)
        return nullptr;
    if (!b.title().isEmpty())
        pane->setName(b.title());
    pane->setValue(b.value);
    if (e.getTabWidth() > 0)
        pane->setTabWidth(e.getTabWidth());
    return pane;
}

UView* buildMultiPane(Build& b)
{
    const auto& e = b.as<UIMultiPaneElement>();
    // The style bit picks the class at build time; it is also still part of the style the pane
    // receives.
    if (e.getStyle() & UIMultiPaneElement::kHideFrame)
        return makePane<UTabView>(b, e);
    return makePane<UMultiPane>(b, e);
}

UView* buildExpandable(Build& b)
{
    const auto& e = b.as<UIExpandableElement>();
    auto* view = new (std::nothrow) UExpandView(b.rect, e.getStyle(), b.title(), b.value);
    if (view) {
        view->setTemplate(e.getExpandTemplate(), b.controller);
        view->setIdentifier(e.getId());
    }
    return view;
}

UView* buildExtensible(Build& b)
{
    const auto& e = b.as<UIExtensibleElement>();
    auto* base = static_cast<UITemplateElement*>(b.description->findTemplate(e.getBase().text()));
    // Checked before anything is built: without a value to follow or a template to repeat there is
    // nothing to show.
    if (!b.value || !base)
        return nullptr;
    IController* scope = b.controller;
    // The element's data may name a sub-controller. If the controller has none of that name, the
    // view works with the controller it was given.
    if (scope && !b.element->getData().isEmpty())
        if (IController* sub = scope->getController(b.element->getData().text()))
            scope = sub;
    // Can be null when the template nesting limits are reached, as buildTemplate counts this build
    // like any other.
    UView* built = b.wizard.buildTemplate(base, scope, nullptr);
    if (!built)
        return nullptr;
    auto* view = new (std::nothrow) UExtensibleView(b.rect, b.value, e.getStyle(), built, scope, e.getExtension());
    // The new view takes over the built template; without one it still belongs to this function
    // and is released.
    if (!view)
        built->release();
    return view;
}

UView* buildScrollDisplay(Build& b)
{
    const auto& e = b.as<UIScrollDisplayElement>();
    UValue* mode = b.parameter(e.getModeValue().text());
    UBitmapFont* font = e.getBitmapFont().isEmpty() ? nullptr : b.resources().getBitmapFont(e.getBitmapFont().text());
    UScrollDisplay* view = nullptr;
    if (font) {
        // A font whose bitmap has a transparent colour gets the 0x880 style and no background
        // brush, so what lies behind shows through. Otherwise the style is 0 and a scheme brush
        // fills the background.
        const bool transparent = font->getBitmap() && font->getBitmap()->hasTransparentColor();
        auto* definition = new (std::nothrow) UBitmapScrollDisplayDef(font);
        if (!definition)
            return nullptr;
        view = new (std::nothrow) UScrollDisplay(b.rect, b.value, transparent ? 0x880 : 0, definition, mode, b.title());
        // The definition goes over to the display once that exists. Until then it is a plain
        // object of this function, so it is deleted, not released.
        if (!view)
            delete definition;
        else if (!transparent && b.scheme)
            view->setBackground(b.scheme->getBrush(28));
    } else {
        // Without a bitmap font the display draws with an ordinary one, which is why the enclosing
        // font is given in this branch alone.
        view = new (std::nothrow) UScrollDisplay(b.rect, b.value, 0, nullptr, mode, b.title());
        if (view)
            giveEnclosingFont(b.element, &setScrollDisplayFont, view);
    }
    if (view) {
        view->setStep(e.getStep());
        view->setDistance(e.getDistance());
        view->setSpeed(e.getRate());
    }
    return view;
}

UView* buildTextEditor(Build& b)
{
    const auto& e = b.as<UITextEditorElement>();
    auto* editor = new (std::nothrow) UTextEditorView(b.rect, b.value, e.getStyle());
    if (!editor)
        return nullptr;
    // Null means the element gives no colour, and the editor keeps its own.
    if (const UColor* colour = e.getBackgroundColor())
        editor->setBackgroundColor(*colour);
    giveEnclosingFont(b.element, &setTextEditorFont, editor);
    return editor;
}

// The controller may make the list itself; its view is used as it comes.
UView* buildListBox(Build& b)
{
    // Asked first, so a controller can replace the list altogether. The returned view skips the
    // style, title and value used below but still goes through finishView.
    if (b.controller)
        if (UView* own = b.controller->createView(b.element, b.description))
            return own;
    const auto style = uint32_t(b.as<UIListBoxElement>().getStyle());
    return new (std::nothrow) UListBox(b.rect, style, b.title().text(), b.value);
}

// Pressing it resizes its window by the right and bottom edges.
UView* buildSizeHandle(Build& b)
{
    return new (std::nothrow) USizeHandle(b.rect, 1, 1);
}

// A view drawn by a script of the skin; nothing without the script (or without a script engine).
UView* buildGraphics(Build& b)
{
    UIScript* script = b.description->findScript(b.as<UIGraphicsElement>().getScript().text());
    return script ? new (std::nothrow) UGraphicsView(b.rect, b.title(), script) : nullptr;
}

// The settings a sub-controller of the element's name hands out, else the
// "customsettings" resource of that name; without either nothing is built.
UView* buildCustomView(Build& b)
{
    const char* name = b.element->getName().text();
    UCustomViewSettings* settings = nullptr;
    // An object obtained from the sub-controller is held with an extra reference, so that both
    // sources leave settings with one that can be passed to the view. A sub-controller whose
    // object is of another class counts as having none.
    if (IController* sub = b.controller ? b.controller->getController(name) : nullptr)
        settings = cmHold(cmCast<UCustomViewSettings>(sub->getObject()));
    if (!settings && b.description)
        settings = b.description->getCustomSettings(name);
    if (!settings)
        return nullptr;
    auto* view = new (std::nothrow) UCustomView(b.rect, settings, b.controller);
    // The view did not take the settings over, so the reference is given back here.
    if (!view) {
        settings->release();
        return nullptr;
    }
    const UILayoutSpacing& spacing = b.as<UICustomViewElement>().getSpacing();
    view->getLayout().setInsets(spacing.marginX, spacing.marginY, spacing.spacingX, spacing.spacingY);
    return view;
}

// One row ties a tag to its build function and to the metrics that fill an absent width or height
// before that function runs. The element class the function casts to must fit the tag in the same
// row.
struct KindRule
{
    int32_t tag;
    Rule build;
    Metric width;
    Metric height;
    // The element's title names the view made.
    bool namedByTitle;
};

// The element kinds whose views are built here; the others build nothing yet.
constexpr KindRule kKindRules[] = {
    {UITag::kAlign, &buildAlign, kNoMetric, kNoMetric, false},
    {UITag::kAlternative, &buildAlternative, kNoMetric, kNoMetric, false},
    {UITag::kButton, &buildButton, kButtonWidth, kButtonHeight, false},
    {UITag::kHelpButton, &buildHelpButton, kButtonWidth, kButtonHeight, false},
    {UITag::kSwitch, &buildSwitch, kNoMetric, kNoMetric, false},
    {UITag::kCheckBox, &buildCheckBox, kCheckBoxHeight, kCheckBoxHeight, false},
    {UITag::kRadioButton, &buildRadioButton, kRadioButtonHeight, kRadioButtonHeight, false},
    {UITag::kBitmapRadioButton, &buildRadioButton, kRadioButtonHeight, kRadioButtonHeight, false},
    {UITag::kRadioGroup, &buildRadioGroup, kNoMetric, kNoMetric, false},
    {UITag::kScrollBar, &buildScrollBar, kScrollBarWidth, kScrollBarWidth, true},
    {UITag::kSlider, &buildSlider, kNoMetric, kNoMetric, true},
    {UITag::kKnob, &buildKnob, kNoMetric, kNoMetric, true},
    {UITag::kText, &buildTextKind, kDataFieldWidth, kDataFieldHeight, false},
    {UITag::kEdit, &buildTextKind, kDataFieldWidth, kDataFieldHeight, false},
    {UITag::kValueBox, &buildTextKind, kDataFieldWidth, kDataFieldHeight, false},
    {UITag::kOptMenu, &buildTextKind, kDataFieldWidth, kDataFieldHeight, false},
    {UITag::kOptToggle, &buildTextKind, kDataFieldWidth, kDataFieldHeight, false},
    {UITag::kBitmapText, &buildTextKind, kDataFieldWidth, kDataFieldHeight, false},
    {UITag::kRationalBox, &buildRationalBox, kButtonWidth, kButtonHeight, false},
    {UITag::kUpDownBox, &buildUpDownBox, kButtonHeight, kButtonHeight, false},
    {UITag::kPathSelector, &buildPathSelector, kNoMetric, kNoMetric, false},
    {UITag::kHoverPad, &buildHoverPad, kNoMetric, kNoMetric, false},
    {UITag::kBitmapScale, &buildBitmapScale, kNoMetric, kNoMetric, true},
    {UITag::kBitmapDisplay, &buildBitmapDisplay, kNoMetric, kNoMetric, true},
    {UITag::kProgressBar, &buildProgressBar, kNoMetric, kNoMetric, false},
    {UITag::kLabel, &buildLabel, kDataFieldWidth, kDataFieldHeight, false},
    {UITag::kTextView, &buildTextView, kNoMetric, kNoMetric, false},
    {UITag::kImage, &buildImage, kNoMetric, kNoMetric, true},
    {UITag::kDecor, &buildDecor, kNoMetric, kNoMetric, false},
    {UITag::kLink, &buildLink, kNoMetric, kNoMetric, false},
    {UITag::kRowCol, &buildRowColumn, kNoMetric, kNoMetric, true},
    {UITag::kRack, &buildRack, kNoMetric, kNoMetric, false},
    {UITag::kMultiPane, &buildMultiPane, kNoMetric, kNoMetric, false},
    {UITag::kExpandable, &buildExpandable, kNoMetric, kNoMetric, false},
    {UITag::kExtensible, &buildExtensible, kNoMetric, kNoMetric, false},
    {UITag::kScrollDisplay, &buildScrollDisplay, kNoMetric, kNoMetric, false},
    {UITag::kTextEditor, &buildTextEditor, kNoMetric, kNoMetric, false},
    {UITag::kListBox, &buildListBox, kNoMetric, kNoMetric, false},
    {UITag::kSizeHandle, &buildSizeHandle, kNoMetric, kNoMetric, false},
    {UITag::kMatrix, &buildMatrix, kNoMetric, kNoMetric, false},
    {UITag::kGraphics, &buildGraphics, kNoMetric, kNoMetric, false},
    {UITag::kCustomView, &buildCustomView, kNoMetric, kNoMetric, false},
};

// The first row with the tag wins. Null tells createView to build nothing; "view" and "control"
// have no row because createView handles them before it asks.
const KindRule* findRule(int32_t tag)
{
    for (const KindRule& rule : kKindRules)
        if (rule.tag == tag)
            return &rule;
    return nullptr;
}

// A "view" element whose template made its view has the template's size
// where the element gives none: it is not fitted to its content.
bool fitsContent(UIWizard& wizard, UIViewElement* element, UView* view)
{
    // Looks at the element's own rectangle, not at the one filled from the scheme's metrics, so a
    // control with a default size is still fitted. finishView and buildViewWithChildren both ask
    // this and must get the same answer.
    if (!elementRect(element).isEmpty())
        return false;
    if (element->getTag() != UITag::kView)
        return true;
    // A view whose template name matches the element's came from that template and keeps its size.
    // A base view from another source, such as the controller, is fitted. The name is substituted
    // here because NameScope has already put the written one back.
    auto* base = cmCast<UBaseView>(view);
    return !base || !base->getTemplateName().equals(wizard.substituteVariables(element->getName().text()));
}

// The kinds bound to no value by their name.
bool bindsValue(int32_t tag)
{
    // For these kinds the name is not looked up as a value: a view's name selects a template or
    // view class, and a custom view's name selects its settings.
    return tag != UITag::kView && tag != UITag::kControl && tag != UITag::kAlign && tag != UITag::kCustomView;
}

// The window outline the current skin gives the template of that name: base
// views built from it hand it to the window they come to live in.
IWindowShape* findTemplateLink(const FString& templateName)
{
    // Asks the wizard that is current at the moment of the call. The shape is found on the
    // template element, where buildTemplate stores it, so a template that has no shape gives null.
    UIWizard* wizard = UIWizard::getCurrent();
    if (!wizard || !wizard->hasDescription())
        return nullptr;
    auto* found = static_cast<UITemplateElement*>(wizard->getDescription()->findTemplate(templateName.text()));
    return found ? found->getShape() : nullptr;
}

// Exists for its initialiser: the comma expression registers the finder during static
// initialisation and yields true. No later code needs to call it.
[[maybe_unused]] const bool templateLinkFinderInstalled = (UBaseView::setTemplateLinkFinder(&findTemplateLink), true);

} // namespace uiviewbuilder

using namespace uiviewbuilder;

namespace uiviewbuilder {

// "view": the controller's own view, a template, a registered view class,
// else a plain view.
UView* buildViewElement(UIWizard& wizard, UIViewElement* element, IController* controller,
                        UIDescription* description, const URect& rect)
{
    // A view from the controller ends the search at once. Its size is not touched here; finishView
    // still applies the element's attributes to it.
    if (controller)
        if (UView* own = controller->createView(element, description))
            return own;
    // The name has its variables in place at this point, because createView holds a NameScope
    // around the call. The template is tried before a registered class, so it hides a class of the
    // same name.
    if (auto* found = static_cast<UITemplateElement*>(description->findTemplate(element->getName().text()))) {
        IController* scope = controller;
        if (controller && !element->getData().isEmpty())
            if (IController* sub = controller->getController(element->getData().text()))
                scope = sub;
        // The nesting limits can make this null; the plain view below then stands in for the
        // template.
        if (UView* built = wizard.buildTemplate(found, scope, nullptr)) {
            // The position comes from the element, and each side it leaves open comes from the
            // template. An element 0 wide and 50 high with a template of 200 by 100 gives a view
            // of 200 by 50.
            URect wanted = rect;
            if (wanted.getWidth() < 1)
                wanted.right = wanted.left + built->getWidth();
            if (wanted.getHeight() < 1)
                wanted.bottom = wanted.top + built->getHeight();
            if (!(wanted == built->getSize()))
                built->setSize(wanted, false);
            // The title names the instance (a multipane's page shows it on its tab).
            if (!element->getTitle().isEmpty())
                built->setName(element->getTitle());
            return built;
        }
        return new (std::nothrow) UView(rect, element->getTitle());
    }
    if (UViewClass* registered = UViewClass::find(element->getName().text())) {
        // A class without a creator, or a creator that returns null, leads to the plain view at
        // the end.
        UView* made = registered->getCreator() ? registered->getCreator()(element, controller) : nullptr;
        if (made && element->getAttachment())
            made->setAttachment(uint32_t(element->getAttachment()));
        if (made)
            return made;
    }
    return new (std::nothrow) UView(rect, element->getTitle());
}

// "control": the controller's own view, else the registered control class of its "class".
UView* buildControlElement(UIViewElement* element, IController* controller, UIDescription* description)
{
    if (controller)
        if (UView* own = controller->createView(element, description))
            return own;
    FString className;
    element->getClassName(className);
    // The class must be registered, have a creator and get a view from it. If one of these fails
    // the function returns null, and createView then adds nothing to the parent.
    if (UControlClass* registered = UControlClass::find(className.text()))
        if (registered->getCreator())
            if (UView* made = registered->getCreator()(element, controller)) {
                if (element->getAttachment())
                    made->setAttachment(uint32_t(element->getAttachment()));
                return made;
            }
    // The application offers no control of its own for an element.
    return nullptr;
}

// Font, background, tooltip, attachment, size, focus, the controller's
// word on the view, the cursor, and the parent.
UView* finishView(UIWizard& wizard, UView* view, UView* parent, UIViewElement* element, IController* controller,
                  UIDescription* description)
{
    // Takes charge of the view: on failure it is released here. The controller may exchange it, so
    // callers have to go on with the returned pointer and drop the one they passed in.
    const int32_t tag = element->getTag();
    if (view->isTypeOf(UTextDisplay::kClassName)) {
        giveEnclosingFont(element, &setTextDisplayFont, view);
        auto* display = static_cast<UTextDisplay*>(view);
        // The cast below needs a UITextElement. The tag range stands for that family, and
        // kUpDownBox is excluded from it explicitly.
        if (tag >= UITag::kText && tag <= UITag::kBitmapText && tag != UITag::kUpDownBox) {
            if (UBrush* brush = static_cast<UITextElement*>(element)->getBackground())
                display->setBrush(*brush);
        } else if (tag == UITag::kControl) {
            // A "control" element has no brush of its own to offer, so the colour is read from its
            // attribute text; if that does not parse, the display's brush stays.
            UColor colour;
            if (parseSkinColor(element->getAttribute(kAttrBgColor), colour))
                display->setBrush(UBrush(colour));
        }
    }
    if (view->isTypeOf(ULabel::kClassName))
        giveEnclosingFont(element, &setLabelFont, view);
    else if (view->isTypeOf(UCheckBoxBase::kClassName))
        giveEnclosingFont(element, &setCheckBoxFont, view);
    if (!element->getTooltip().isEmpty())
        view->setTooltip(FString(wizard.substituteVariables(element->getTooltip().text())));
    if (element->getAttachment())
        view->setAttachment(uint32_t(element->getAttachment()));
    // Done before the controller sees the view and before the cursor area copies its size. The
    // children do not exist yet, so buildViewWithChildren fits it once more.
    if (fitsContent(wizard, element, view))
        sizeToContent(view);
    if (element->isFocusOff())
        view->setFocusable(false);
    if (controller) {
        // The controller may return the same view, another one or null. In the last two cases the
        // original is no longer wanted and is released; null ends the build of this element.
        UView* answer = controller->verifyView(view, element);
        if (answer != view)
            view->release();
        view = answer;
    }
    // Without a parent nobody else owns the view, and it passes to the caller.
    if (!view || !parent)
        return view;
    // The cursor area takes the view's final rectangle and is added to the parent ahead of the
    // view. If the cursor or the area cannot be had, the view is still added.
    if (!element->getCursorName().isEmpty())
        if (UCursor* cursor = UIResourceObjects(*description).getCursor(element->getCursorName().text()))
            if (auto* area = new (std::nothrow) UCursorView(view->getSize(), cursor, nullptr))
                if (!parent->addView(area))
                    area->release();
    // On refusal the view is still owned here, so it is released and the caller sees null, as for
    // a view that was not built.
    if (!parent->addView(view)) {
        view->release();
        return nullptr;
    }
    return view;
}

} // namespace uiviewbuilder

// Finds the value, makes the view by tag and hands it to finishView. With a parent the returned
// view is already in it and the pointer is for further work such as adding children; without a
// parent the caller owns it.
UView* UIWizard::createView(UView* parent, UIElement* element, IController* controller)
{
    if (!element || element->getTag() < UITag::kView || !description)
        return nullptr;
    const int32_t tag = element->getTag();
    // These carry view tags but are read elsewhere: templates by buildTemplate, columns by
    // buildMatrix.
    if (tag == UITag::kTemplate || tag == UITag::kColumns || tag == UITag::kColumn)
        return nullptr;
    auto* viewElement = static_cast<UIViewElement*>(element);
    // The reference keeps the description alive through the calls into controllers below, and the
    // local pointer keeps the whole build on the same description even if the member changes
    // meanwhile.
    UIDescription* current = description;
    current->addReference();

    UValue* value = nullptr;
    UValue* referenced = nullptr;
    if (bindsValue(tag) && !element->getName().isEmpty()) {
        const std::string name(substituteVariables(element->getName().text()));
        // The registry comes before the controller's parameter. Its result carries a reference,
        // which is why it is kept apart in referenced; a parameter is borrowed and must not be
        // released at the end.
        referenced = getValueReference(name.c_str(), controller);
        value = referenced ? referenced : controller ? controller->getParameter(name.c_str()) : nullptr;
    }

    UView* view = nullptr;
    const URect rect = elementRect(viewElement);
    if (tag == UITag::kView || tag == UITag::kControl) {
        // The name is substituted for the length of the build and restored at the end of this
        // block, before finishView runs.
        NameScope scope(*this, element);
        view = tag == UITag::kView ? buildViewElement(*this, viewElement, controller, current, rect)
                                   : buildControlElement(viewElement, controller, current);
    } else if (const KindRule* rule = findRule(tag)) {
        Build build{*this, viewElement, controller, current, value, getCurrentScheme(), rect};
        // Must precede the rule, which constructs the view from build.rect. The local rect stays
        // as the element gave it.
        build.defaultSize(rule->width, rule->height);
        view = rule->build(build);
        if (view && rule->namedByTitle)
            view->setName(viewElement->getTitle());
    }
    if (view)
        view = finishView(*this, view, parent, viewElement, controller, current);
    // Given back after finishView, so the value lives at least until the view is complete or has
    // been dropped.
    if (referenced)
        referenced->release();
    current->release();
    return view;
}

void UIWizard::buildViewWithChildren(UView* parent, UIElement* element, IController* controller)
{
    UView* view = createView(parent, element, controller);
    // A radio group has built and placed its buttons in buildRadioGroup. The view belongs to the
    // parent by now, so leaving early drops nothing.
    if (!view || view->isTypeOf(URadioGroup::kClassName))
        return;
    buildChildren(view, element, controller);
    // The fit in finishView saw an empty view; now that the children are there it is repeated,
    // under the same condition. The cast holds because createView returns a view for view elements
    // alone.
    if (fitsContent(*this, static_cast<UIViewElement*>(element), view))
        sizeToContent(view);
}

void UIWizard::buildLayout(UView* parent, UIFrameElement* element, IController* controller)
{
    if (!element)
        return;
    // The tag alone decides the direction, so the direction bits are removed from the element's
    // style before the two are combined.
    const uint32_t direction =
        element->getTag() == UITag::kRow ? URowColumnLayout::kHorizontal : URowColumnLayout::kVertical;
    const uint32_t style = uint32_t(element->getStyle()) & ~uint32_t(UIFrameElement::kDirectionBits);
    // Starts with automatic sizing off, whatever the element asks, so that the layout does not
    // resize itself while children are being added.
    auto* layout = new (std::nothrow)
        URowColumn(URect(0, 0, element->getWidth(), element->getHeight()), style | direction | URowColumnLayout::kNoAutoSize);
    if (!layout)
        return;
    layout->setName(element->getTitle());
    layout->setInsets(element->getMargin(), element->getMargin(), element->getSpacing(), element->getSpacing());
    buildChildren(layout, element, controller);
    // One fit after the last child. The element's width and height then act as minimums: with a
    // width of 200, content of 150 is widened to 200 and content of 260 stays.
    sizeToContent(layout);
    URect fitted = layout->getSize();
    if (fitted.getWidth() < element->getWidth())
        fitted.right = fitted.left + element->getWidth();
    if (fitted.getHeight() < element->getHeight())
        fitted.bottom = fitted.top + element->getHeight();
    if (!(fitted == layout->getSize())) {
        // The same guard as in sizeToContent: the layout must not rearrange itself in answer to
        // being enlarged, and its earlier flag comes back afterwards.
        const bool held = (layout->getFlags() & UView::kNoAutoLayout) != 0;
        layout->setFlag(UView::kNoAutoLayout, true);
        layout->setSize(fitted, false);
        layout->setFlag(UView::kNoAutoLayout, held);
    }
    if (element->getAttachment())
        layout->setAttachment(uint32_t(element->getAttachment()));
    // A layout that finds no parent, or is refused by it, is still owned here and goes together
    // with the children built into it.
    if (!parent || !parent->addView(layout)) {
        layout->release();
        return;
    }
    // Automatic sizing is switched on at last by setting the flags without the stop bit, unless
    // the element's own style contains that bit.
    if (!(uint32_t(element->getStyle()) & URowColumnLayout::kNoAutoSize))
        layout->getLayout().setFlags(style | direction);
}

void UIWizard::buildSeparated(UView* parent, UISeparatedElement* element, IController* controller)
{
    if (!element || !parent)
        return;
    // The parent may hold other views already. Counting them first lets the code below tell its
    // own panes from those.
    const size_t before = parent->getSubViews().size();
    buildChildren(parent, element, controller);
    UBitmap* bitmap = nullptr;
    if (description && !element->getBitmap().isEmpty())
        bitmap = UIResourceObjects(*description).getBitmap(element->getBitmap().text(), true);
    // The panes just built, before the separators go in between them.
    const std::vector<UView*> panes(parent->getSubViews().begin() + std::ptrdiff_t(before),
                                    parent->getSubViews().end());
    // Starts at the second pane and joins it to the one before: panes A, B and C get separators
    // A-B and B-C, and fewer than two panes get none. The list is a copy, because adding
    // separators changes the parent's own list.
    for (size_t i = 1; i < panes.size(); ++i) {
        auto* separator = new (std::nothrow) USeparatorView(panes[i - 1], panes[i], element->getStyle(), bitmap);
        if (!separator)
            continue;
        separator->setSecondPaneExtent(element->getMinTopLeft());
        separator->setFirstPaneExtent(element->getMinBottomRight());
        UView* view = separator;
        // The controller has the same say as in finishView: it may exchange the separator or
        // refuse it with null, and the one made here is then released.
        if (controller) {
            view = controller->verifyView(separator, element);
            if (view != separator)
                separator->release();
        }
        if (view && !parent->addView(view))
            view->release();
    }
}

// Fills target when one is given, after emptying it; otherwise makes a new base view that belongs
// to the caller. Null means that nothing was built, because of a limit or a failed allocation.
UView* UIWizard::buildTemplate(UITemplateElement* element, IController* controller, UView* target)
{
    // A template that builds itself again, directly or through others, stops here.
    if (!element || !description || templateNesting >= kMaxTemplateNesting)
        return nullptr;
    // Depth alone does not bound the work: a template holding the next one twice doubles at each
    // level, so ten levels already make 1023 builds. The outermost call therefore sets a budget
    // and the nested ones use it up.
    if (templateNesting == 0)
        nestedTemplatesLeft = kMaxNestedTemplates;
    else if (nestedTemplatesLeft-- <= 0)
        return nullptr;
    // From here on the count and the reference below must both be undone on each way out, or later
    // builds would start with less depth to use.
    ++templateNesting;
    UIDescription* current = description;
    current->addReference();

    const URect rect = elementRect(element);
    UView* result = target;
    if (target) {
        // A target is refilled in place, so its old children go first, and it takes the template's
        // title and rectangle.
        target->removeAllViews();
        target->setName(element->getTitle());
        target->setSize(rect, true);
    } else {
        auto* base = new (std::nothrow) UBaseView(rect, element->getWindowStyle(), element->getTitle());
        // fitsContent compares this name to recognise a view made from a template, and
        // findTemplateLink gets it to look up the window's outline.
        if (base)
            base->setTemplateName(element->getName());
        result = base;
    }
    if (!result) {
        current->release();
        --templateNesting;
        return nullptr;
    }
    // A sub-controller named by the data replaces the controller for the rest of the function: the
    // children, the base view and the closing call to viewsCreated. If there is none of that name,
    // the given controller remains.
    if (!element->getData().isEmpty() && controller)
        if (IController* sub = controller->getController(element->getData().text()))
            controller = sub;
    // Null when a target of another class is being filled; limits, controller and scheme are then
    // left out.
    auto* base = cmCast<UBaseView>(result);
    if (base) {
        const FTypes::Rect& limits = element->getSizeLimits();
        // Limits count as given when at least one axis has an extent. All zeros means none, and
        // the view's own limits stay.
        if (limits.right > limits.left || limits.bottom > limits.top)
            base->setSizeLimits(URect(limits.left, limits.top, limits.right, limits.bottom));
    }
    // Set as the override before the children are built, so they take their metrics and controls
    // from it. The pointer is kept because the base view receives the same scheme after that.
    UScheme* scheme = nullptr;
    if (!element->getScheme().isEmpty())
        if ((scheme = findScheme(element->getScheme().text())))
            setSchemeOverride(scheme);
    UIResourceObjects resources(*current);
    // Stored on the element, where findTemplateLink reads it when a window asks for its outline.
    if (!element->getShapeName().isEmpty())
        element->setShape(resources.getShape(element->getShapeName().text()));

    // Children go into the template's view and its size is the template's, unless a background
    // image takes over both roles below.
    URect content = rect;
    UView* into = result;
    if (UBitmap* background = element->getBackground().isEmpty()
                                  ? nullptr
                                  : resources.getBitmap(element->getBackground().text(), true)) {
        const URect imageRect(0, 0, background->getWidth(), background->getHeight());
        // A background with a mask colour outlines the window, unless the template has a shape already.
        auto* bitmapElement = dynamic_cast<UIBitmapElement*>(resources.findBitmapResource(element->getBackground().text()));
        // The outline is stored on the element, so the next build finds a shape there and does not
        // compute it again. It is made from a separately requested bitmap, not from the one being
        // displayed.
        if (!element->getShape() && bitmapElement && bitmapElement->getMask())
            if (UBitmap* plain = resources.getBitmapOfNode(bitmapElement, false)) {
                auto* outline = new (std::nothrow) URegionShape(plain, *bitmapElement->getMask());
                // The element keeps a reference of its own; the one from creating the outline is
                // dropped just below.
                element->setShape(outline);
                if (outline)
                    outline->release();
            }
        if (UImage* image = createImageView(imageRect, background, element->getBackgroundStyle())) {
            if (element->getBackgroundStyle() & 0xFF)
                image->setAttachment(UView::kAttachMask);
            // The image becomes the children's parent only once it has been accepted. If it is
            // refused, the children go directly into the template's view and the template's own
            // size counts.
            if (result->addView(image)) {
                into = image;
                // The position stays and the picture sets the size: a template at 5,5 with an
                // image of 300 by 200 covers 5,5,305,205, whatever size the template states.
                content = URect(rect.left, rect.top, rect.left + imageRect.getWidth(), rect.top + imageRect.getHeight());
                result->setSize(content, true);
            } else {
                image->release();
            }
        }
    }
    buildChildren(into, element, controller);
    // Neither the template nor a background gave a size, so it follows from the children, which
    // therefore have to be built first.
    if (content.isEmpty()) {
        sizeToContent(result);
        // Fitting may have moved the view; it goes back to the template's position when both
        // coordinates are above 0.
        if (content.left > 0 && content.top > 0) {
            URect moved = result->getSize();
            moved.offset(content.left - moved.left, content.top - moved.top);
            result->setSize(moved, false);
        }
    }
    if (element->getAttachment())
        result->setAttachment(uint32_t(element->getAttachment()));
    // A target keeps the controller it already has; a view made here gets the one that was used
    // for its children.
    if (base && !target)
        base->setController(controller);
    if (base && scheme)
        base->setScheme(scheme);
    // Called last, when children, size and scheme are in place, so the controller meets a finished
    // view. It is also told about a refilled target.
    if (controller)
        controller->viewsCreated(result, element);
    current->release();
    --templateNesting;
    return result;
}

// Without a target the returned view belongs to the caller, who has to add it to a parent or
// release it, as the two window functions below do.
UView* UIWizard::createViewFromTemplate(const char* name, IController* controller, UView* target)
{
    if (!description || !name)
        return nullptr;
    auto* found = static_cast<UITemplateElement*>(description->findTemplate(name));
    return found ? buildTemplate(found, controller, target) : nullptr;
}

// ---- Template windows ----

namespace uiviewbuilder {

// The largest int32_t, used as the upper size limit of a window that may grow freely.
constexpr int32_t kUnlimited = 2147483647;

// The type test has to come first, since the cast after it is unchecked. openTemplateWindow relies
// on the same test when it casts the view found to a UControl.
bool asksForFocus(UView* view, void*)
{
    return view->isTypeOf(UControl::kClassName) && static_cast<UControl*>(view)->isDefaultButton();
}

// The wizard's scheme override as it was, again on every way out.
class SchemeOverrideScope
{
public:
    // Records the override at construction, so the scope has to be opened before the override is
    // changed.
    explicit SchemeOverrideScope(UIWizard& wizard) : wizard(wizard), saved(wizard.getSchemeOverride()) {}
    ~SchemeOverrideScope() { wizard.setSchemeOverride(saved); }
    SchemeOverrideScope(const SchemeOverrideScope&) = delete;
    SchemeOverrideScope& operator=(const SchemeOverrideScope&) = delete;

private:
    UIWizard& wizard;
    UScheme* saved;
};

} // namespace uiviewbuilder

bool UIWizard::openTemplateWindow(const char* name, IController* controller, int32_t style, const char* title,
                                  int32_t margin)
{
    // Opened ahead of the next line so that the earlier override returns on each exit, the
    // failures included, and not before the dialog has closed.
    SchemeOverrideScope restore(*this);
    setSchemeOverride(UScheme::getDialog());
    UView* view = createViewFromTemplate(name, controller, nullptr);
    if (!view)
        return false;
    // A title from the caller wins; otherwise the view's name is used, which buildTemplate sets
    // from the template's title. It is copied now because the view is handed over further down.
    const FString titleText(title ? FString(title) : view->getName());
    // The 100 by 100 is a starting size; placeViewInWindow fits the window to the view.
    auto* dialog = new (std::nothrow) UModalDialog(URect(0, 0, 100, 100), style, titleText.text());
    if (!dialog) {
        view->release();
        return false;
    }
    // A negative margin asks for the scheme's. It is resolved from the dialog scheme here, so
    // placeViewInWindow receives a finished value and does not turn to the window's own scheme.
    if (margin < 0)
        margin = UScheme::getDialog() ? UScheme::getDialog()->getMetric(0) : 0;
    // The view is the window's afterwards, or has been released if the window refused it, so it
    // must not be touched again.
    placeViewInWindow(view, dialog, margin);
    if (UView* focus = dialog->findSubView(&asksForFocus, nullptr, true))
        dialog->setFocusControl(static_cast<UControl*>(focus));
    dialog->setController(controller);
    dialog->setIdentifier(FString(name));
    static_cast<UWindow*>(dialog)->moveOnScreen();
    // Returns when the dialog has closed. The result of this function says that a dialog was
    // shown, not how the user left it.
    dialog->runModal();
    // The link to the controller is cut before the release, so the dialog does not reach for it
    // while it is being taken down.
    dialog->setController(nullptr);
    dialog->release();
    return true;
}

bool UIWizard::openTemplateDocument(const char* name, IController* controller, int32_t style, const char* title,
                                    int32_t margin)
{
    // Documents are built without the dialog scheme or another override left from before; a
    // template can still name its own scheme.
    setSchemeOverride(nullptr);
    UView* view = createViewFromTemplate(name, controller, nullptr);
    if (!view)
        return false;
    // Without a title the window gets an empty one. The template's title is not used here, unlike
    // in openTemplateWindow.
    auto* window = new (std::nothrow) UDocWindow(URect(0, 0, 100, 100), style, FString(title ? title : ""));
    if (!window) {
        view->release();
        return false;
    }
    // A negative margin is passed on as it is and resolved there from the window's scheme.
    placeViewInWindow(view, window, margin);
    window->setController(controller);
    window->setIdentifier(FString(name));
    window->moveOnScreen();
    // The window stays open after the return and keeps the controller it was given, so it is
    // neither released nor detached here.
    window->show();
    return true;
}

// Takes over the view: it ends up in the window or, if that refuses it, is released. Callers do
// not release it after this call.
void UIWizard::placeViewInWindow(UView* view, UWindow* window, int32_t margin)
{
    if (!view || !window)
        return;
    if (margin < 0) {
        UScheme* scheme = window->getScheme();
        margin = scheme ? scheme->getMetric(0) : 0;
    }
    // The margin on each side: the view sits that far in.
    URect placed = view->getSize();
    // With a margin of 8 a view of 200 by 100 moves to 8,8; autoSize below gets the same margin
    // for the far sides.
    placed.offset(margin - placed.left, margin - placed.top);
    view->setSize(placed, false);
    if (!window->addView(view)) {
        view->release();
        return;
    }
    const bool held = (window->getFlags() & UView::kNoAutoLayout) != 0;
    window->setFlag(UView::kNoAutoLayout, true);
    window->autoSize(margin, margin);
    window->setFlag(UView::kNoAutoLayout, held);
    // The fitted size becomes the smallest the window can take, so the content cannot be cut off
    // by resizing, while growth is left open. It has to follow autoSize to see the final size.
    window->setSizeLimits(URect(window->getWidth(), window->getHeight(), kUnlimited, kUnlimited));
}

// ---- What the controls layer asks of templates ----

namespace uiviewbuilder {

// Fills out from the template's attributes without building a view. On false, out has not been
// touched.
bool findDialogTemplate(IViewTemplateBuilder* builder, const char* name, UDialogTemplate& out)
{
    // The builder comes through an interface and may be something other than a UIWizard, so the
    // cast is checked.
    auto* wizard = dynamic_cast<UIWizard*>(builder);
    if (!wizard || !wizard->hasDescription())
        return false;
    auto* found = static_cast<UITemplateElement*>(wizard->getDescription()->findTemplate(name));
    if (!found)
        return false;
    out.style = found->getWindowStyle();
    out.title = found->getTitle();
    out.helpTopic = found->getHelp();
    // Two independent bits: a value of 1 means OK alone, 2 means Cancel alone, 3 means both.
    out.hasOk = (found->getButtons() & 0x1) != 0;
    out.hasCancel = (found->getButtons() & 0x2) != 0;
    const FTypes::Rect& limits = found->getSizeLimits();
    out.sizeLimits = URect(limits.left, limits.top, limits.right, limits.bottom);
    return true;
}

// Gives name and rectangle as the element holds them, without substituting variables or filling in
// default sizes.
bool readViewElement(UIViewElement* element, FString& name, URect& rect)
{
    name = element->getName();
    rect = elementRect(element);
    return true;
}

// Hands the controls layer plain function pointers, so that it can ask about templates and
// elements without depending on the skin classes. The result is there to initialise the constant
// below.
bool installTemplateHooks()
{
    UDialogTemplate::setFinder(&findDialogTemplate);
    IViewTemplateBuilder::setElementReader(&readViewElement);
    return true;
}

// Its initialiser installs the hooks during static initialisation; the constant itself is not
// read.
[[maybe_unused]] const bool templateHooksInstalled = installTemplateHooks();

} // namespace uiviewbuilder
