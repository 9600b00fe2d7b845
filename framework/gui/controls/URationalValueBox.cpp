/*
 * Keeps a text field and two spin boxes in step with one fraction. A change of the fraction
 * reaches update, which copies both parts into the spins; a change of a spin's value reaches the
 * same method, is recognised by its tag and is written back to the fraction. Comparing with the
 * fraction's current parts before writing stops the two directions from chasing each other. The
 * fraction is looked up again on each update, so it may be the box's value itself or sit behind a
 * proxy.
 */
#include "framework/gui/controls/URationalValueBox.h"

#include "framework/core/CmClassRecord.h"
#include "framework/gui/controls/UTextEdit.h"
#include "framework/gui/controls/UUpDownBox.h"
#include "framework/gui/controls/UValueProxy.h"
#include "framework/gui/value/URationalValue.h"

CM_REGISTER_CLASS(URationalValueBox);

URationalValueBox::URationalValueBox() = default;

URationalValueBox::URationalValueBox(const URect& size, int32_t style, const FString& name, UValue* v)
    : UTextDisplay(size, style, v ? v : new URationalValue(), name, -1)
{
    // The control holds its own reference on a value it made.
    if (!v)
        value->release();
    buildParts();
}

// The part pointers stay null in a copy, which is why the methods below test each part before
// using it.
URationalValueBox::URationalValueBox(const URationalValueBox& other) : UTextDisplay(other) {}

URationalValueBox::~URationalValueBox()
{
    // The spin values may outlive the box in someone's hands: they must not report to it.
    for (UUpDownBox* spin : {numeratorBox, denominatorBox})
        if (spin && spin->getValue())
            spin->getValue()->setTarget(nullptr, 0, false);
}

UUpDownBox* URationalValueBox::makeSpin(const URect& r, uint32_t attachment, int32_t tag, int32_t minimum)
{
    auto* spin = new UUpDownBox(r, isLedLook() ? (UUpDownBox::kStacked | UUpDownBox::kLedLook) : UUpDownBox::kStacked,
                                nullptr, FString());
    spin->setBrush(getBackground());
    spin->setAttachment(attachment);
    UValue* own = spin->getValue();
    own->setTarget(this, tag, false);
    // The numerator runs from 0 to 10000 and the denominator from 1 to 10000, so the spin's range
    // leaves out a zero divisor.
    own->setMax(kMaxPart);
    own->setMin(minimum);
    own->setStepped(true);
    addView(spin); // the box's tree takes our reference
    return spin;
}

void URationalValueBox::buildParts()
{
    // With a width of 100 the plain look puts the label at 9 to 91, the numerator spin at 0 to 10
    // and the denominator spin at 91 to 101. The LED look uses 7, so its parts meet exactly at 7
    // and 93.
    const int32_t w = getWidth(), h = getHeight();
    const bool led = isLedLook();
    const int32_t gadget = led ? 7 : 9;
    // The label is the box's own: a named field would size itself over the right spin.
    editField = new UTextEdit(URect(gadget, 0, w - gadget, h), style & ~kFramed, value, FString(), 0);
    editField->setAttachment(kAttachMask);
    editField->setTextAlignment(0);
    denominatorBox = makeSpin(led ? URect(w - 7, 0, w, h) : URect(w - 9, 0, w + 1, h + 1),
                              kAttachLeft | kAttachTop | kAttachBottom, kDenominatorTag, 1);
    numeratorBox = makeSpin(led ? URect(0, 0, 7, h) : URect(0, 0, 10, h + 1),
                            kAttachTop | kAttachRight | kAttachBottom, kNumeratorTag, 0);
    addView(editField);
    setFocusable(true);
    // Fills the spins for the first time; without it they would show their own starting values
    // until the fraction next changes.
    if (URationalValue* r = rational())
        update(r, kChanged);
}

URationalValue* URationalValueBox::rational() const
{
    if (!value)
        return nullptr;
    if (value->isTypeOf("URationalValue"))
        return static_cast<URationalValue*>(value);
    // One proxy level is followed: a proxy whose own value is another proxy gives null.
    if (value->isTypeOf("UValueProxy")) {
        UValue* proxied = static_cast<UValueProxy*>(value)->getProxiedValue();
        if (proxied && proxied->isTypeOf("URationalValue"))
            return static_cast<URationalValue*>(proxied);
    }
    return nullptr;
}

void URationalValueBox::update(CmObject* sender, int32_t code)
{
    URationalValue* r = rational();
    // A proxy announces its fraction's changes as its own.
    if (r && (sender == r || sender == value)) {
        const bool enabled = r->getIValue2()->isEnabled();
        setEnabled(enabled);
        // While the fraction is disabled the spins keep their last numbers.
        if (enabled && numeratorBox && denominatorBox) {
            numeratorBox->setIntValue(r->getNumerator());
            denominatorBox->setIntValue(r->getDenominator());
        }
        // The base class hears only of the value it was given. A fraction behind a proxy stops
        // here as sender, and the proxy's own announcement takes the base class path.
        if (sender == value)
            UControl::update(sender, code);
        return;
    }
    if (auto* part = cmCast<UValue>(sender)) {
        const int32_t tag = part->getTag();
        if (tag == kNumeratorTag || tag == kDenominatorTag) {
            if (!r)
                return;
            const int32_t n = part->getValue();
            // With 3/4, a numerator spin going to 5 calls setRational(5, 4). A spin just set to 3
            // from the fraction compares equal and writes nothing.
            if (tag == kNumeratorTag && r->getNumerator() != n)
                r->setRational(n, r->getDenominator());
            else if (tag == kDenominatorTag && r->getDenominator() != n)
                r->setRational(r->getNumerator(), n);
            return;
        }
    }
    UControl::update(sender, code);
}

bool URationalValueBox::draw(const URect& update)
{
    // The parts paint the whole field; the frame and the label come with drawFrame.
    return UView::draw(update);
}

void URationalValueBox::setFont(const UFont& f)
{
    if (editField)
        editField->setFont(f);
}

void URationalValueBox::setTextAlignment(int32_t code)
{
    if (editField)
        editField->setTextAlignment(code);
}

void URationalValueBox::setBrush(const UBrush& b)
{
    if (editField)
        editField->setBrush(b);
    for (UUpDownBox* spin : {numeratorBox, denominatorBox})
        if (spin)
            spin->setBrush(b);
}

// The frame belongs to the box, so the label gets the style without that bit. The spins keep the
// look they were built with.
void URationalValueBox::setStyle(int32_t s)
{
    if (editField)
        editField->setStyle(s & ~kFramed);
    UTextDisplay::setStyle(s);
}
