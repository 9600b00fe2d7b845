/*
 * Extends the custom view settings with items that carry an on/off value, nested groups, floating
 * items and menu commands. A changed value arrives in update(), which posts a message to this
 * object; notify() later carries it out through setItemVisible() or a rebuild. Menu commands enter
 * notify() directly. updateValues() derives the values from each item's hidden flag and view, so
 * it has to run after these change. buildItems() chooses between the plain layout and
 * buildGroups(), depending on whether there are any groups.
 */
#include "framework/gui/skin/UExtCustomViewSettings.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/skin/UCustomGroupView.h"
#include "framework/gui/skin/UCustomView.h"
#include "framework/gui/skin/UFloatingItemController.h"
#include "framework/gui/skin/UICustomSettingsElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/skin/UTranslationTable.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/IMenu.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UWindow.h"
#include "platform/gui/Window.h"

UExtCustomSettingsItem::UExtCustomSettingsItem(const char* name, const char* title, const char* condition,
                                               uint16_t style)
    : UCustomSettingsItem(name, title, condition, style), value(new (std::nothrow) UValue)
{
}

// The copy gets a value of its own, since update() finds an item by comparing value pointers and
// the controls of two settings must not drive each other. The view is not taken over.
UExtCustomSettingsItem::UExtCustomSettingsItem(const UExtCustomSettingsItem& other)
    : UCustomSettingsItem(other), group(other.group), command(other.command), key(other.key),
      value(new (std::nothrow) UValue)
{
}

UExtCustomSettingsItem::~UExtCustomSettingsItem()
{
    // The value is null if its allocation failed, hence the tests for it elsewhere. Controls may
    // hold it longer than the item lives, so the target is cleared before the release.
    if (value) {
        value->setTarget(nullptr, 0, false);
        value->release();
    }
}

namespace uextcustomviewsettings {

// Holds the window's drawing in its offscreen while the group views change.
class OffscreenScope
{
public:
    // Remembers the state it found, so scopes can nest: an inner one finds `true`, leaves it so
    // and does not redraw; that is left to the outer one.
    explicit OffscreenScope(UWindow* window) : window(window), was(window && window->isOffscreenDrawn())
    {
        if (window)
            window->setOffscreenDrawn(true);
    }
    ~OffscreenScope()
    {
        if (!window)
            return;
        window->setOffscreenDrawn(was);
        if (!was)
            window->redraw(false);
    }
    OffscreenScope(const OffscreenScope&) = delete;
    OffscreenScope& operator=(const OffscreenScope&) = delete;

private:
    UWindow* window;
    bool was;
};

UWindow* windowOf(UCustomView* view)
{
    return view ? view->getWindow() : nullptr;
}

} // namespace uextcustomviewsettings

using namespace uextcustomviewsettings;

// Tests the upper left corner only. With the corner at x 2500 and a single monitor left that spans
// 0 to 1920, no monitor contains it and the window is moved.
void UExtCustomViewSettings::keepOnScreen(UWindow* window)
{
    if (!window)
        return;
    const UPoint corner(window->getSize().left, window->getSize().top);
    for (const platform::Monitor& m : platform::getMonitors())
        if (FTypes::fromNative(m.rect).contains(corner))
            return;
    window->moveOnScreen();
}

UExtCustomViewSettings::UExtCustomViewSettings(const char* name, const char* title, const char* category)
    : UCustomViewSettings(name, title), category(category ? category : "")
{
}

UExtCustomViewSettings::UExtCustomViewSettings(const UExtCustomViewSettings& other)
    : UCustomViewSettings(other), category(other.category)
{
    // Cloned, not shared: buildGroups() makes a view for each group, and two settings with the
    // same group would get in each other's way.
    for (UCustomSettingsGroup* group : other.groups)
        if (auto* copy = static_cast<UCustomSettingsGroup*>(group->clone()))
            groups.push_back(copy);
}

UExtCustomViewSettings::~UExtCustomViewSettings()
{
    changed(kDestroyed);
    if (registeredHandler)
        if (IMenuCommands* commands = getMenuCommands())
            commands->removeCommandHandler(this);
    // Messages posted by update() may still be waiting for this object.
    if (FMessenger* messenger = FMessenger::getInstance())
        messenger->cancelMessages(this);
    // controllerGetParameter() made this object the target of item values, and controls can keep
    // those past this point.
    for (UCustomSettingsItem* item : getItems())
        if (UValue* value = extItem(item) ? extItem(item)->getValue() : nullptr)
            value->setTarget(nullptr, 0, false);
    for (UCustomSettingsItem* item : getVariants())
        if (UValue* value = extItem(item) ? extItem(item)->getValue() : nullptr)
            value->setTarget(nullptr, 0, false);
    for (UCustomSettingsGroup* group : groups)
        group->release();
}

UExtCustomSettingsItem* UExtCustomViewSettings::extItem(UCustomSettingsItem* item) const
{
    // Null for an item of another class, so callers test the result instead of taking each item
    // for an extended one.
    return cmCast<UExtCustomSettingsItem>(item);
}

UCustomSettingsItem* UExtCustomViewSettings::makeItem(UICustomItemElement& element)
{
    auto* item = new (std::nothrow) UExtCustomSettingsItem(element.getName().text(), element.getTitle().text(),
                                                           element.getCondition().text(), uint16_t(element.getStyle()));
    if (!item)
        return nullptr;
    item->setAlternative(element.getAlternative().text());
    item->setGroup(element.getGroup().text());
    item->setCommand(element.getCommand().text());
    item->setKey(element.getShortcut());
    return item;
}

void UExtCustomViewSettings::addGroup(UIElement& element)
{
    // The cast is unchecked, so the element has to be a UICustomGroupElement. A failed allocation
    // is caught in appendGroup(), which ignores null.
    auto& e = static_cast<UICustomGroupElement&>(element);
    appendGroup(new (std::nothrow) UCustomSettingsGroup(e.getName().text(), e.getParentName().text(),
                                                        uint32_t(e.getAttachment()), uint16_t(e.getStyle())));
}

void UExtCustomViewSettings::itemViewPlaced(UCustomSettingsItem* each, UView* view)
{
    // Item values follow the views the build made, grouped or not.
    if (UExtCustomSettingsItem* item = extItem(each))
        item->setView(view);
}

// Takes over the caller's reference; the destructor gives it up.
void UExtCustomViewSettings::appendGroup(UCustomSettingsGroup* group)
{
    if (group)
        groups.push_back(group);
}

UCustomSettingsGroup* UExtCustomViewSettings::findGroup(const char* text) const
{
    for (UCustomSettingsGroup* group : groups)
        if (group->getName().compare(text ? text : "") == 0)
            return group;
    return nullptr;
}

// Tells where a view has to go among those of the group's shown items. With A shown, B hidden and
// then C in one group, C gets 1, as only A counts. The item's own flag plays no part, so this
// works before the item is marked as shown.
int32_t UExtCustomViewSettings::visibleIndexInGroup(UExtCustomSettingsItem* item) const
{
    if (!item || item->getGroup().isEmpty())
        return 0;
    int32_t index = 0;
    for (UCustomSettingsItem* each : getItems()) {
        if (each == item)
            break;
        auto* other = extItem(each);
        if (other && !other->isHidden() && other->getGroup().compare(item->getGroup().text()) == 0)
            ++index;
    }
    return index;
}

bool UExtCustomViewSettings::registerCommands()
{
    IMenuCommands* commands = getMenuCommands();
    if (!(getStyle() & kCommands) || category.isEmpty() || !commands)
        return true;
    bool any = false;
    for (UCustomSettingsItem* each : getItems()) {
        UExtCustomSettingsItem* item = extItem(each);
        if (!item || item->getCommand().isEmpty())
            continue;
        any = true;
        const char* commandName = item->getCommand().text();
        commands->addTitledCommand(category.text(), commandName, UTranslationTable::instance().translate(commandName));
        if (item->getKey().character || item->getKey().code)
            commands->addCommandKey(category.text(), commandName, item->getKey());
    }
    // One handler serves all the commands. It is added only when at least one item has a command
    // and not again on later calls; the stored result tells the destructor to remove it.
    if (any && !registeredHandler)
        registeredHandler = commands->addCommandHandler(this);
    return true;
}

bool UExtCustomViewSettings::getItemKey(UCustomSettingsItem* each, UKeyCode& out)
{
    UExtCustomSettingsItem* item = extItem(each);
    IMenuCommands* commands = getMenuCommands();
    if (!(getStyle() & kCommands) || category.isEmpty() || !item || item->getCommand().isEmpty() || !commands)
        return false;
    // The key comes from the menu commands, not from the item, so a key assigned there is the one
    // returned. `out` stays untouched when the answer is false.
    UKeyCode key;
    if (!commands->findKeyCommand(category.text(), item->getCommand().text(), key))
        return false;
    // Letters are returned as capitals: 's' (115) becomes 115 - 97 + 65 = 83, which is 'S'.
    if (key.character >= 'a' && key.character <= 'z')
        key.character = uint8_t(key.character - 'a' + 'A');
    out = key;
    return true;
}

void UExtCustomViewSettings::updateValues()
{
    for (UCustomSettingsItem* each : getItems()) {
        UExtCustomSettingsItem* item = extItem(each);
        if (!item || !item->getValue())
            continue;
        // An item that is not hidden but has no view still reads as 0, for example when
        // createItemView() gave none.
        item->getValue()->setValue(!item->isHidden() && item->getView() ? 1 : 0);
        item->getValue()->setEnabled(!item->isFixed() && isItemAvailable(item));
    }
    const auto& variants = getVariants();
    // At most one variant reads 1; with a current variant of -1 none does.
    for (size_t j = 0; j < variants.size(); ++j)
        if (UExtCustomSettingsItem* variant = extItem(variants[j]); variant && variant->getValue())
            variant->getValue()->setValue(int32_t(j) == getCurrentVariant() ? 1 : 0);
}

void UExtCustomViewSettings::resetView()
{
    for (UCustomSettingsItem* each : getItems()) {
        UExtCustomSettingsItem* item = extItem(each);
        if (item && item->isFloating() && item->getView())
            if (UWindow* window = item->getView()->getWindow())
                window->close();
    }
    // Cleared before the base class resets the view, so these items keep no pointer to a view that
    // may go with it. Floating items are left out: controllerNotify() clears theirs on "Before
    // Close".
    for (UCustomSettingsItem* each : getItems())
        if (UExtCustomSettingsItem* item = extItem(each); item && !item->isFloating())
            item->setView(nullptr);
    UCustomViewSettings::resetView();
}

void UExtCustomViewSettings::restoreSetup()
{
    UCustomViewSettings::restoreSetup();
    UWindow* window = windowOf(getCustomView());
    FDefaultPool* pool = getDefaultPool();
    if (!window || getName().isEmpty() || !pool)
        return;
    auto* stored = cmCast<UPoint>(pool->getObject(getName().text(), kWindowPosKey));
    if (!stored)
        return;
    // A monitor that has gone since (or a damaged setting) must not leave
    // the window where nobody can reach it.
    window->setFrame(*stored);
    keepOnScreen(window);
}

void UExtCustomViewSettings::storeSetup()
{
    UCustomViewSettings::storeSetup();
    UWindow* window = windowOf(getCustomView());
    FDefaultPool* pool = getDefaultPool();
    if (!window || getName().isEmpty() || !pool)
        return;
    UPoint position;
    window->getRestoredPosition(position);
    // On success the reference belongs to the pool; only a refusal leaves it here to be given up.
    if (auto* stored = new (std::nothrow) UPoint(position))
        if (!pool->setObject(getName().text(), kWindowPosKey, stored))
            stored->release();
}

void UExtCustomViewSettings::buildItems()
{
    // buildGroups() ends with updateValues() itself, hence the return before the call below.
    if (!groups.empty()) {
        buildGroups();
        return;
    }
    UCustomViewSettings::buildItems();
    updateValues();
}

// Works in passes: a view for each group and the choice of the root, the item views, the nesting
// of the groups, then the size and the floating items. A group whose view could not be allocated
// is passed over later, hence the repeated tests of getGroupView().
void UExtCustomViewSettings::buildGroups()
{
    UCustomView* view = getCustomView();
    if (!view)
        return;
    const bool separators = getStyle() & kSeparators;
    // The last group without a parent is the root; earlier ones are dropped.
    UCustomSettingsGroup* root = nullptr;
    for (UCustomSettingsGroup* group : groups) {
        auto* groupView = new (std::nothrow) UCustomGroupView(URect(), group, separators);
        if (!groupView)
            continue;
        groupView->setAttachment(group->getAttachment());
        if (group->getParentName().isEmpty()) {
            if (root && root->getGroupView())
                root->getGroupView()->release();
            root = group;
        }
    }
    for (UCustomSettingsGroup* group : groups) {
        UCustomGroupView* groupView = group->getGroupView();
        if (!groupView)
            continue;
        for (UCustomSettingsItem* each : getItems()) {
            UExtCustomSettingsItem* item = extItem(each);
            if (!item || item->getGroup().compare(group->getName().text()) != 0)
                continue;
            // Hidden items are appended as well, only without a view.
            item->setView(item->isHidden() ? nullptr : createItemView(item, getControllerFace()));
            groupView->appendItem(item);
        }
    }
    if (!root) {
        auto* made = new (std::nothrow) UCustomSettingsGroup("root");
        if (!made)
            return;
        // In the list it is released by the destructor like the others. This has to happen before
        // placedUnder is sized, as that needs one entry for each group.
        groups.push_back(made);
        if (auto* groupView = new (std::nothrow) UCustomGroupView(URect(), made, separators))
            groupView->setAttachment(UView::kAttachMask);
        root = made;
    }
    UCustomGroupView* rootView = root->getGroupView();
    if (!rootView)
        return;
    // A group goes into its parent's view unless following the parents from
    // there leads back to the group itself: such a ring goes under the root.
    std::vector<UCustomSettingsGroup*> placedUnder(groups.size(), nullptr);
    // A group already placed answers with its actual parent, the others with the one they name. A
    // parent that is unknown, is the group itself or has no view is replaced by the root, so the
    // result is never null.
    auto parentOf = [&](size_t index) -> UCustomSettingsGroup* {
        if (placedUnder[index])
            return placedUnder[index];
        UCustomSettingsGroup* group = groups[index];
        UCustomSettingsGroup* parentGroup = findGroup(group->getParentName().text());
        if (!parentGroup || parentGroup == group || !parentGroup->getGroupView())
            return root;
        return parentGroup;
    };
    auto indexOf = [&](UCustomSettingsGroup* group) {
        return size_t(std::find(groups.begin(), groups.end(), group) - groups.begin());
    };
    for (size_t i = 0; i < groups.size(); ++i) {
        UCustomSettingsGroup* group = groups[i];
        if (group == root || group->getParentName().isEmpty() || !group->getGroupView())
            continue;
        UCustomSettingsGroup* parentGroup = parentOf(i);
        // Say A names B as its parent and B names A. For A the walk goes to B and back to A, so A
        // is put under the root. For B it goes to A and from there, by way of placedUnder, to the
        // root, so B stays under A.
        for (UCustomSettingsGroup* up = parentGroup; up && up != root; up = parentOf(indexOf(up))) {
            if (up == group) {
                parentGroup = root;
                break;
            }
        }
        placedUnder[i] = parentGroup;
        parentGroup->getGroupView()->addView(group->getGroupView());
    }
    if (UWindow* window = view->getWindow(); window && window->isMaximized())
        window->setMaximized(false);
    view->addView(rootView);
    // The differences can be negative: a root view of 300 x 50 in a view of 200 x 80 gives +100
    // and -30.
    UCustomGroupView::growViewChain(view, rootView->getWidth() - view->getWidth(),
                                    rootView->getHeight() - view->getHeight());
    rootView->updateSizeLimits();
    for (UCustomSettingsItem* each : getItems())
        if (UExtCustomSettingsItem* item = extItem(each); item && item->isFloating() && !item->isHidden()) {
            // setItemVisible() does nothing for an item already in the wanted state, so the flag
            // is first set to hidden for the call to have an effect.
            item->setHidden(true);
            setItemVisible(item, true);
        }
    updateValues();
}

// An item whose group is unknown or has no view falls back to the first parentless group that has
// one. The result is null when there is no such group either.
UCustomGroupView* UExtCustomViewSettings::targetGroupView(UExtCustomSettingsItem* item) const
{
    UCustomSettingsGroup* root = nullptr;
    for (UCustomSettingsGroup* group : groups)
        if (group->getParentName().isEmpty() && group->getGroupView()) {
            root = group;
            break;
        }
    UCustomSettingsGroup* group = item ? findGroup(item->getGroup().text()) : nullptr;
    UCustomGroupView* view = group ? group->getGroupView() : nullptr;
    if (!view && root)
        view = root->getGroupView();
    return view;
}

// Takes one of four ways: a floating item is handed on, settings without groups are rebuilt, an
// item with no group view to go to changes its flag only, and otherwise the view is removed from
// or inserted into the group in place.
void UExtCustomViewSettings::setItemVisible(UCustomSettingsItem* each, bool show)
{
    UExtCustomSettingsItem* item = extItem(each);
    if (!item || item->isHidden() != show)
        return;
    if (item->isFloating()) {
        setItemFloating(*this, item, show);
        return;
    }
    if (groups.empty()) {
        item->setHidden(!show);
        rebuild();
        updateValues();
        return;
    }
    UCustomGroupView* target = targetGroupView(item);
    if (!target) {
        item->setHidden(!show);
        updateValues();
        return;
    }
    OffscreenScope offscreen(windowOf(getCustomView()));
    if (!show) {
        target->removeItem(item);
        // Set before the dependents are tested, since controllerCheckCondition() answers for an
        // item from this flag.
        item->setHidden(true);
        // Items whose condition named the hidden one may fail now, and hide
        // in turn, each telling those that name it.
        std::vector<UExtCustomSettingsItem*> gone{item};
        // Walked by index, because push_back() may move the storage meanwhile. If B needs A and C
        // needs B, hiding A adds B, and B's turn adds C. Hidden items are skipped, so none is
        // added twice and the loop ends.
        for (size_t g = 0; g < gone.size(); ++g) {
            const char* goneName = gone[g]->getName().text();
            for (UCustomSettingsItem* other : getItems()) {
                UExtCustomSettingsItem* dependent = extItem(other);
                // The text search only narrows the candidates and may hit a longer name, such as
                // "Mix" in "Mixer"; isItemAvailable() decides.
                if (!dependent || dependent->isHidden() || !std::strstr(dependent->getCondition().text(), goneName) ||
                    isItemAvailable(dependent))
                    continue;
                if (UCustomGroupView* view = targetGroupView(dependent))
                    view->removeItem(dependent);
                dependent->setHidden(true);
                gone.push_back(dependent);
            }
        }
    } else {
        UView* view = createItemView(item, getControllerFace());
        // insertItem() is given only the item, so the view has to be set on it first. Dependents
        // hidden earlier do not come back with it.
        item->setView(view);
        target->insertItem(item, visibleIndexInGroup(item));
        item->setHidden(false);
    }
    updateValues();
}

// ---- Controller answers ----

int32_t UExtCustomViewSettings::controllerNotify(FMessage& message)
{
    // The window is already closing, so view and flag are set directly and not through
    // setItemVisible(). The message still goes on to the base class.
    if (message.isNamed("Before Close")) {
        auto* window = cmCast<UWindow>(message.getObjectAttribute("Window"));
        for (UCustomSettingsItem* each : getItems()) {
            UExtCustomSettingsItem* item = extItem(each);
            if (window && item && item->isFloating() && item->getView() && item->getView()->getWindow() == window) {
                item->setView(nullptr);
                item->setHidden(true);
                updateValues();
                break;
            }
        }
    }
    return UCustomViewSettings::controllerNotify(message);
}

UValue* UExtCustomViewSettings::controllerGetParameter(const char* text)
{
    if (text && std::strncmp(text, kVisiblePrefix, kVisiblePrefixLength) == 0)
        if (UExtCustomSettingsItem* item = extItem(findItem(text + kVisiblePrefixLength)); item && item->getValue()) {
            // The text after kVisiblePrefix is the item's name. Asking for the value also binds it
            // to this object, and update() knows it again by kValueTag.
            item->getValue()->setTarget(this, kValueTag, false);
            return item->getValue();
        }
    return UCustomViewSettings::controllerGetParameter(text);
}

bool UExtCustomViewSettings::controllerCheckCondition(const char* text)
{
    // An item's name used as a condition holds while the item is not hidden, and goes before a
    // condition of the same name in the base class.
    if (UCustomSettingsItem* item = findItem(text))
        return !item->isHidden();
    return UCustomViewSettings::controllerCheckCondition(text);
}

// ---- Values and messages ----

void UExtCustomViewSettings::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value || value->getTag() != kValueTag) {
        UCustomViewSettings::update(sender, code);
        return;
    }
    FMessenger* messenger = FMessenger::getInstance();
    for (UCustomSettingsItem* each : getItems()) {
        UExtCustomSettingsItem* item = extItem(each);
        if (!item || item->getValue() != value)
            continue;
        // Hiding is let through at any time, showing only while the condition holds. The change is
        // posted and not made here, because it can remove views, perhaps even the control that is
        // reporting its value.
        if ((value->getValue() == 0 || isItemAvailable(item)) && messenger) {
            auto* message = new (std::nothrow) FMessage("ShowItem");
            if (message) {
                message->setObjectAttribute("Item", item, false);
                messenger->postMessage(this, message);
            }
        }
        return;
    }
    const auto& variants = getVariants();
    for (size_t j = 0; j < variants.size(); ++j) {
        UExtCustomSettingsItem* variant = extItem(variants[j]);
        if (!variant || variant->getValue() != value)
            continue;
        if (value->getValue() == 0) {
            // A variant is left only by choosing another.
            value->setValue(1);
        } else if (int32_t(j) == getCurrentVariant()) {
            updateValues();
        } else if (messenger) {
            if (auto* message = new (std::nothrow) FMessage("SetVariant")) {
                message->setIntAttribute("Variant", int32_t(j));
                messenger->postMessage(this, message);
            }
        }
        return;
    }
}

int32_t UExtCustomViewSettings::notify(FMessage& message)
{
    if (message.isNamed("Interpret") || message.isNamed("CanInterpret")) {
        CmObject* action = message.getObjectAttribute("Action");
        if (!action)
            return -1;
        const char* actionCategory = nullptr;
        const char* actionName = nullptr;
        IMenuCommands* commands = getMenuCommands();
        if (!commands || !commands->getActionNames(action, actionCategory, actionName) || !actionCategory ||
            category.compare(actionCategory) != 0)
            return 0;
        for (UCustomSettingsItem* each : getItems()) {
            UExtCustomSettingsItem* item = extItem(each);
            if (!item || item->getCommand().compare(actionName ? actionName : "") != 0)
                continue;
            const bool shown = item->getValue() && item->getValue()->getValue() != 0;
            // A shown item can be switched off even if its condition fails now.
            const bool allowed = shown || isItemAvailable(item);
            if (message.isNamed("CanInterpret"))
                return allowed ? 1 : 0;
            // The answer is 1 even if the condition kept the command from acting, as it did belong
            // to an item; 0 is for commands that match none.
            if (allowed)
                setItemVisible(item, !shown);
            return 1;
        }
        return 0;
    }
    if (message.isNamed("ShowItem")) {
        auto* item = extItem(cmCast<UCustomSettingsItem>(message.getObjectAttribute("Item")));
        if (!item)
            return -1;
        // The wanted state is read from the value now, not from the message. If a hidden item's
        // value went on and off again before the first message came, both messages find 0 and
        // setItemVisible() leaves the item as it is.
        setItemVisible(item, item->getValue() && item->getValue()->getValue() != 0);
        return 1;
    }
    if (message.isNamed("SetVariant")) {
        // update() posted this number as an index into the variants.
        setCurrentVariant(int16_t(message.getIntAttribute("Variant")));
        rebuild();
        return 0;
    }
    if (message.isNamed("MenuSelect")) {
        if (auto* item = cmCast<UMenuItem>(message.getObjectAttribute("MenuItem"))) {
            UCustomView::handleMenuCommand(*this, item);
            return 1;
        }
    }
    return 0;
}
