/*
 * Shows a base view and, while the bound value is positive, lays a second view built from a
 * template beside it. Changes of the value arrive in update(), which calls extend() or collapse().
 * Both place the children by hand and, when the view has to grow or shrink, pass through
 * resizeWithParents(), which resizes from the topmost ancestor down. The memory set links the two
 * calls: collapse() leaves the extension's size and state there and the next extend() uses them
 * up. The store and restore methods carry the same entries, or the two rectangles of an open view,
 * to and from the window's state.
 */
#include "framework/gui/controls/UExtensibleView.h"

#include <algorithm>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/controls/USeparatorView.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UWindow.h"

namespace {

constexpr const char* kDefSize = "defSize";
constexpr const char* kBaseDefSize = "baseDefSize";
constexpr const char* kLastExtendedSize = "lastExtendedSize";
constexpr const char* kExtendedAttributes = "extendedAttributes";
constexpr const char* kSeparatorClass = USeparatorView::kClassName;

// A reference of our own on a nested set of another.
FAttributes* sharedSet(const FAttributes& from, const char* name)
{
    // The caller owns the added reference: it either releases it or hands it on through
    // setObject() with true.
    FAttributes* set = from.getAttributes(name);
    if (set)
        set->addRef();
    return set;
}

} // namespace

UExtensibleView::UExtensibleView(const URect& r, UValue* v, int32_t s, UView* b, IController* c,
                                 const FString& templateName)
    : UView(r, FString()), style(s), controller(c), extensionTemplate(templateName)
{
    if (controller)
        controller->addRef();
    // The base fills the whole view and follows it until an extension takes part of the area.
    if (b) {
        base = b;
        base->setSize(URect(0, 0, getWidth(), getHeight()), true);
        base->setAttachment(kAttachMask);
        addView(base);
    }
    if (v) {
        value = v;
        value->addRef();
        value->addDependent(this);
        // A value that is already on opens the section at once. With kResize that makes the view
        // larger than r, so the given rectangle is set again afterwards.
        if (value->getValue() != 0) {
            extend();
            if (style & kResize)
                setSize(r, false);
        }
    }
    // The flag stays off for just one combination: a separator without kRememberExtension. Style
    // 0x1 leaves it unset, while 0x201 and 0x0 set it.
    if (!(style & kSeparator) || (style & kRememberExtension))
        setFlag(kKeepState, true);
}

// base stays null in a copy, and extend() returns early without a base, so a copy does not open
// when the value changes.
UExtensibleView::UExtensibleView(const UExtensibleView& other)
    : UView(other), value(other.value), style(other.style), memory(other.memory), controller(other.controller),
      extensionTemplate(other.extensionTemplate)
{
    if (value) {
        value->addRef();
        value->addDependent(this);
    }
    if (controller)
        controller->addRef();
}

UExtensibleView::~UExtensibleView()
{
    // The view leaves the value's dependents before it gives up its reference, so no later change
    // can reach a destroyed view. The base is not released here because it belongs to the view
    // tree.
    if (value) {
        value->removeDependent(this);
        value->release();
        value = nullptr;
    }
    if (controller)
        controller->release();
    controller = nullptr;
}

// When several side bits are set, the first test wins: left, right, bottom, top. Style 0x48 has
// kTop and kRight and yields right.
UExtensibleView::Side UExtensibleView::side() const
{
    if (style & kLeft)
        return Side::left;
    if (style & kRight)
        return Side::right;
    if (style & kBottom)
        return Side::bottom;
    if (style & kTop)
        return Side::top;
    return Side::none;
}

// The extent in the direction in which the extension opens, which is what the separator changes.
// Side::none counts as vertical here.
int32_t UExtensibleView::alongAxis(const URect& r) const
{
    const Side s = side();
    return s == Side::left || s == Side::right ? r.getWidth() : r.getHeight();
}

int32_t UExtensibleView::acrossAxis(const URect& r) const
{
    const Side s = side();
    return s == Side::left || s == Side::right ? r.getHeight() : r.getWidth();
}

UView* UExtensibleView::findExtension()
{
    for (UView* s : subViews)
        if (s != base && !s->isTypeOf(kSeparatorClass))
            return s;
    return nullptr;
}

void UExtensibleView::update(CmObject* sender, int32_t code)
{
    if (!value || sender != value)
        return;
    // The pointer is dropped without a release, and the destructor then skips the value.
    if (code == kDestroyed) {
        value->removeDependent(this);
        value = nullptr;
    } else if (code == kChanged) {
        if (value->getValue() > 0)
            extend();
        else
            collapse();
    }
}

// More than one sub-view means the section is already open, so a repeated call changes nothing.
// The order matters: sizes are taken first, then the view grows, then the children are placed, and
// the separator comes last because it needs both neighbours.
void UExtensibleView::extend()
{
    if (!controller || !base || subViews.size() > 1)
        return;
    UView* e = IViewTemplateBuilder::build(extensionTemplate.text(), controller, nullptr);
    if (!e)
        return;
    UWindowDrawHold hold(this);
    invalidate();

    const int32_t ew = e->getSize().getWidth(), eh = e->getSize().getHeight();
    const int32_t w = getWidth(), h = getHeight();
    const Side s = side();
    // Growing may stretch the base across the axis, and collapse() needs the old figure. A base
    // 100 high beside a left extension 150 high becomes 150 high, and the stored 100 brings it
    // back.
    memory.setInt(kBaseDefSize, acrossAxis(base->getSize()));
    // With kInverse and no separator the two views exchange attachments: the extension gets
    // kAttachMask and the base gets the value of the side.
    const bool swap = (style & kInverse) && !(style & kSeparator);
    const bool grow = style & kResize;

    // x is the extension's rectangle and b the base's. For a 200 by 100 view with an 80 by 150
    // extension at the left, growing gives x = 0,0,80,150 and b = 80,0,280,150. Sharing gives x =
    // 0,0,80,100, and b loses that strip below. The 10 in the sharing cases leaves the base a
    // strip: an extension 250 wide is cut to 190.
    URect x, b(0, 0, w, h);
    switch (s) {
    case Side::left:
        if (grow) {
            x = URect(0, 0, ew, std::max(h, eh));
            b = URect(ew, 0, w + ew, std::max(h, eh));
        } else {
            x = URect(0, 0, std::min(ew, w - 10), h);
        }
        (swap ? base : e)->setAttachment(swap ? 0xe00 : 0xb00);
        break;
    case Side::right:
        if (grow) {
            x = URect(w, 0, w + ew, std::max(h, eh));
            b = URect(0, 0, w, std::max(h, eh));
        } else {
            x = URect(std::max(10, w - ew), 0, w, h);
        }
        (swap ? base : e)->setAttachment(swap ? 0xb00 : 0xe00);
        break;
    case Side::bottom:
        if (grow) {
            x = URect(0, h, std::max(w, ew), h + eh);
            b = URect(0, 0, std::max(w, ew), h);
        } else {
            x = URect(0, std::max(10, h - eh), w, h);
        }
        (swap ? base : e)->setAttachment(swap ? 0x700 : 0xd00);
        break;
    case Side::top:
        if (grow) {
            x = URect(0, 0, std::max(w, ew), eh);
            b = URect(0, eh, std::max(w, ew), h + eh);
        } else {
            x = URect(0, 0, w, std::min(eh, h - 10));
        }
        (swap ? base : e)->setAttachment(swap ? 0xd00 : 0x700);
        break;
    case Side::none:
        break;
    }

    if (!grow) {
        b.subtract(x);
    } else {
        // The view grows to the union of both rectangles. Automatic layout is off meanwhile, since
        // the children receive their exact rectangles right after.
        URect all = b;
        all.join(x);
        setFlag(kNoAutoLayout, true);
        growTo(all);
        setFlag(kNoAutoLayout, false);
    }
    (swap ? e : base)->setAttachment(kAttachMask);
    base->setSize(b, true);
    e->setSize(x, true);
    addView(e);

    USeparatorView* separator = nullptr;
    if ((style & kSeparator) && s != Side::none) {
        int32_t separatorStyle = (style & kFullSeparator) ? USeparatorView::kUpdate
                                                          : (USeparatorView::kSimple | USeparatorView::kUpdate);
        if (style & kInverse)
            separatorStyle |= USeparatorView::kAttachTopLeft;
        if (style & kResetSeparator)
            separatorStyle |= USeparatorView::kResetDoubleClick;
        // The separator takes its neighbours from left to right or from top to bottom, so the base
        // comes first for right and bottom.
        UView* first = e;
        UView* second = base;
        switch (s) {
        case Side::left: separatorStyle |= USeparatorView::kKeepBottomRight; break;
        case Side::right: first = base, second = e, separatorStyle |= USeparatorView::kKeepTopLeft; break;
        case Side::bottom:
            first = base, second = e;
            separatorStyle |= USeparatorView::kVertical | USeparatorView::kKeepTopLeft;
            break;
        case Side::top: separatorStyle |= USeparatorView::kVertical | USeparatorView::kKeepBottomRight; break;
        case Side::none: break;
        }
        separator = new USeparatorView(first, second, separatorStyle, nullptr);
        addView(separator);
    }

    memory.setInt(kDefSize, alongAxis(e->getSize()));
    // With a default size of 80 and a last size of 120, the split moves by 40 for left and top and
    // by -40 for right and bottom, which widens the extension in both cases.
    if (style & kRememberExtension) {
        int32_t last = 0;
        const int32_t defSize = alongAxis(e->getSize());
        // The extension regains its last size, on whichever side of the separator it lies.
        if (separator && memory.getInt32(kLastExtendedSize, last) && last != defSize)
            separator->moveSplit(s == Side::left || s == Side::top ? last - defSize : defSize - last, true);
        if (FAttributes* stored = sharedSet(memory, kExtendedAttributes)) {
            e->restoreViewState(*stored);
            stored->release();
        }
        // The remembered entries are used up here; collapse() writes new ones from the state the
        // extension then has.
        memory.remove(kLastExtendedSize);
        memory.remove(kExtendedAttributes);
    }
    if (controller) {
        FMessage message("View Added");
        controller->notify(message);
    }
}

void UExtensibleView::collapse()
{
    UWindowDrawHold hold(this);
    invalidate();
    // The loop runs over a copy because removeView() changes subViews.
    for (UView* s : std::vector<UView*>(subViews)) {
        if (s == base)
            continue;
        if (!s->isTypeOf(kSeparatorClass)) {
            if (controller) {
                // The controller hears of the extension while it is still in the tree, before its
                // state is read and before it is released.
                FMessage message("Reset State");
                message.setObjectAttribute("Parent", s, false);
                controller->notify(message);
            }
            if (style & kRememberExtension) {
                memory.setInt(kLastExtendedSize, alongAxis(s->getSize()));
                // The new set either passes to memory with its reference or, when the view stored
                // nothing, is released here.
                auto* state = new FAttributes;
                if (s->storeViewState(*state) && state->countValues() > 0)
                    memory.setObject(kExtendedAttributes, state, true);
                else
                    state->release();
            }
        }
        removeView(s);
        s->release();
    }
    memory.remove(kDefSize);
    if (!base)
        return;
    if (style & kResize) {
        // The view shrinks to the base's length along the axis and its stored size across it. With
        // a view of 280 by 150, a base of 200 by 150 and a stored 100, dx is -80 and dy is -50.
        URect b = base->getSize();
        b.moveTo(UPoint(size.left, size.top));
        int32_t baseDefSize = 0;
        if (memory.getInt32(kBaseDefSize, baseDefSize) && baseDefSize > 0) {
            if (side() == Side::left || side() == Side::right)
                b.bottom = b.top + baseDefSize;
            else
                b.right = b.left + baseDefSize;
        }
        setFlag(kNoAutoLayout, true);
        int32_t dx = b.getWidth() - getWidth(), dy = b.getHeight() - getHeight();
        resizeWithParents(dx, dy);
        // The base takes the size the view really reached, which may differ from the one asked
        // for.
        base->setSize(URect(0, 0, getWidth(), getHeight()), true);
        base->setAttachment(kAttachMask);
        setFlag(kNoAutoLayout, false);
    } else {
        base->setSize(URect(0, 0, getWidth(), getHeight()), true);
        base->setAttachment(kAttachMask);
    }
}

// The recursion climbs to the topmost view first, and the change it accepted then replaces dx and
// dy for those below. If 80 is asked for and the top takes 50, each descendant on the path grows
// by 50.
void UExtensibleView::resizeWithParents(UView* view, int32_t& dx, int32_t& dy)
{
    if (!view)
        return;
    UView* parent = view->getParent();
    if (parent) {
        // Out of the parent while it grows, so its layout leaves the view alone.
        parent->removeView(view);
        resizeWithParents(parent, dx, dy);
        URect r = view->getSize();
        r.right += dx;
        r.bottom += dy;
        view->setSize(r, true);
        parent->addView(view);
    } else {
        const URect old = view->getSize();
        URect r = old;
        r.right += dx;
        r.bottom += dy;
        view->setSize(r, true);
        dx = view->getSize().getWidth() - old.getWidth();
        dy = view->getSize().getHeight() - old.getHeight();
    }
}

void UExtensibleView::resizeWithParents(int32_t& dx, int32_t& dy) { resizeWithParents(this, dx, dy); }

// The position of r is not applied to the view. With a view 200 wide, an r 280 wide and 250
// reached, r.right becomes r.left + 250.
void UExtensibleView::growTo(URect& r)
{
    int32_t dx = r.getWidth() - size.getWidth(), dy = r.getHeight() - size.getHeight();
    resizeWithParents(dx, dy);
    r.right = r.left + size.getWidth();
    r.bottom = r.top + size.getHeight();
}

// Two separate cases are kept: the rectangles of an open section without a separator, and the
// remembered size and state of a closed one. An open section with a separator adds nothing here.
bool UExtensibleView::storeAttributes(FAttributes& a)
{
    UView* extension = findExtension();
    if (!(style & kSeparator) && extension && base) {
        URect baseRect = base->getSize(), extensionRect = extension->getSize();
        a.storeMember("BaseViewRect", &baseRect);
        a.storeMember("ExtendedViewRect", &extensionRect);
    }
    if ((style & kRememberExtension) && !extension) {
        int32_t last = 0;
        if (memory.getInt32(kLastExtendedSize, last))
            a.setInt(kLastExtendedSize, last);
        if (FAttributes* stored = sharedSet(memory, kExtendedAttributes))
            a.setObject(kExtendedAttributes, stored, true);
    }
    return true;
}

// The remembered entries go to memory, where the next extend() finds them. The rectangles are
// applied just when the section is already open and both are present, so one view is never placed
// without the other.
bool UExtensibleView::restoreAttributes(FAttributes& a)
{
    if (style & kRememberExtension) {
        int32_t last = 0;
        if (a.getInt32(kLastExtendedSize, last))
            memory.setInt(kLastExtendedSize, last);
        if (FAttributes* stored = sharedSet(a, kExtendedAttributes))
            memory.setObject(kExtendedAttributes, stored, true);
    }
    UView* extension = findExtension();
    if (!(style & kSeparator) && extension && base && a.contains("BaseViewRect") && a.contains("ExtendedViewRect")) {
        URect baseRect, extensionRect;
        a.restoreMember("BaseViewRect", &baseRect);
        a.restoreMember("ExtendedViewRect", &extensionRect);
        setFlag(kNoAutoLayout, true);
        base->setSize(baseRect, true);
        extension->setSize(extensionRect, true);
        setFlag(kNoAutoLayout, false);
    }
    return true;
}
