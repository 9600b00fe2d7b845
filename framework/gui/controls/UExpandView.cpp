#include "framework/gui/controls/UExpandView.h"

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UController.h"

UExpandView::UExpandView(const URect& size, int32_t style, const FString&, UValue* value)
    : UView(size, FString()), style(style), collapsedHeight(size.getHeight()), value(value)
{
    if (value) {
        value->addRef();
        value->addDependent(this);
    }
}

UExpandView::UExpandView(const UExpandView& other)
    : UView(other), style(other.style), collapsedHeight(other.collapsedHeight), controller(other.controller),
      templateName(other.templateName), identifier(other.identifier), value(other.value)
{
    size.bottom = size.top + collapsedHeight;
    updateClientRect();
    if (controller)
        controller->addRef();
    if (value) {
        value->addRef();
        value->addDependent(this);
    }
}

UExpandView::~UExpandView()
{
    if (value) {
        value->removeDependent(this);
        value->release();
        value = nullptr;
    }
    // Open, the content is a sub-view and goes with them.
    if (content && !content->getParent())
        content->release();
    content = nullptr;
    if (controller)
        controller->release();
    controller = nullptr;
}

void UExpandView::setTemplate(const FString& name, IController* newController)
{
    if (!templateName.isEmpty() || controller)
        return;
    templateName = name;
    controller = newController;
    if (controller)
        controller->addRef();
    if (style & kStartExpand)
        setExpanded(true);
}

bool UExpandView::setContentView(UView* view)
{
    if (content || !view)
        return false;
    content = view;
    if (style & kStartExpand)
        setExpanded(true);
    return true;
}

void UExpandView::resizeTo(const URect& r)
{
    if (parent)
        parent->resizeChild(this, r, true);
    else
        setSize(r, true);
}

bool UExpandView::setExpanded(bool open)
{
    if (open == expanded)
        return true;
    if (!open) {
        if (!content)
            return false;
        removeView(content);
        // Without a controller nothing could build it again: it is kept.
        if (!(style & kStaticExpand) && controller) {
            FMessage message("Reset State");
            message.setObjectAttribute("Parent", this, false);
            controller->notify(message);
            content->release();
            content = nullptr;
        }
        URect r = size;
        r.bottom = r.top + collapsedHeight;
        resizeTo(r);
    } else {
        if (!content && controller)
            content = IViewTemplateBuilder::build(templateName.text(), controller, nullptr);
        if (!content)
            return false;
        URect r = content->getSize();
        r.offset(-r.left, collapsedHeight - r.top);
        r.right = r.left + getWidth();
        content->setSize(r, true);
        addView(content);
        setFlag(kNoAutoLayout, true);
        autoSize(0, 0);
        setFlag(kNoAutoLayout, false);
    }
    invalidate();
    expanded = open;
    if (value)
        value->getIValue2()->setValue(open ? 1 : 0);
    return true;
}

bool UExpandView::resizeChild(UView* child, const URect& r, bool invalidate)
{
    const bool done = UView::resizeChild(child, r, invalidate);
    if (done && child && child == content && expanded) {
        URect own = size;
        own.bottom = own.top + collapsedHeight + content->getSize().getHeight();
        resizeTo(own);
    }
    return done;
}

bool UExpandView::containsView(UView* view)
{
    if (UView::containsView(view))
        return true;
    // A content view kept while closed still counts as the section's.
    return !expanded && content && !content->getParent() && view &&
           (view == content || content->containsView(view));
}

void UExpandView::update(CmObject* sender, int32_t code)
{
    if (!value || sender != value)
        return;
    if (code == kChanged) {
        const bool open = value->getValue() != 0;
        if (open != expanded)
            setExpanded(open);
    } else if (code == kDestroyed) {
        UValue* old = value;
        value = nullptr;
        old->removeDependent(this);
        // A value going away while only we hold it is being released by us already.
        if (old->getRefCount() > 1)
            old->release();
    }
}

bool UExpandView::onMouseDown(const UPoint& p)
{
    const bool taken = UView::onMouseDown(p);
    if (taken)
        return true;
    UController* c = UController::getInstance();
    if ((c && c->getCaptureView()) || !(style & kTitleExpand) || p.y >= collapsedHeight)
        return false;
    toggleExpanded(!expanded);
    return true;
}

void UExpandView::toggleExpanded(bool open)
{
    UController* c = UController::getInstance();
    const int32_t modifiers = c ? c->getModifiers() : 0;
    if (modifiers & kModifierCtrl)
        setExpanded(open);
    else if (modifiers & kModifierAlt)
        setGroupExpanded(open);
    else if (open)
        expandExclusively();
    else
        setExpanded(false);
}

UView* UExpandView::findExpandViewAware()
{
    for (UView* a = parent; a; a = a->getParent()) {
        FMessage message("UExpandViewAware");
        if (a->notify(message) == 1)
            return a;
    }
    return nullptr;
}

void UExpandView::collectGroup(CmContainer& group)
{
    if (UView* owner = findExpandViewAware())
        owner->collectViewsOfClass(kClassName, &group, true);
}

void UExpandView::setGroupExpanded(bool state)
{
    // Referenced: closing a section releases the sections inside its content.
    CmLinkedList group;
    group.setOwnership(CmContainer::kShared);
    collectGroup(group);
    if (group.isEmpty()) {
        setExpanded(state);
        return;
    }
    for (int32_t i = 0, n = group.count(); i < n; ++i)
        static_cast<UExpandView*>(group.at(i))->setExpanded(state);
}

void UExpandView::expandExclusively()
{
    CmLinkedList group;
    group.setOwnership(CmContainer::kShared);
    collectGroup(group);
    if (group.isEmpty()) {
        setExpanded(true);
        return;
    }
    for (int32_t i = 0, n = group.count(); i < n; ++i) {
        auto* member = static_cast<UExpandView*>(group.at(i));
        member->setExpanded(member == this);
    }
}

bool UExpandView::hasGroup(CmContainer* container)
{
    if (!container)
        return false;
    collectGroup(*container);
    return container->count() > 1;
}
