/*
 * Gives a tree node uniform parameter access through one virtual entry, getParameterInfo: lookups
 * by tag, name or path, the client face, normalized edits and snapshots end up there, and the base
 * version answers 0, so a plain node describes no parameters. Changes of the node's own values
 * come back through update, which applies a chosen preset or spreads an automation switch from the
 * nearest scope node over its subtree. getDevice, doCommand and queryAncestors climb to the parent
 * until a subclass answers. Attributes, binary record and snapshot each have a writer and a reader
 * that must agree on keys and order.
 */
#include "host/framework/PDeviceNode.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/window/UController.h"
#include "host/framework/PPresetBank.h"
#include "host/framework/PPresetChoice.h"
#include "host/framework/PPresetChoiceValue.h"

CM_REGISTER_CLASS(ParameterTagState);
CM_REGISTER_CLASS(PDeviceNode);

namespace {

// The naming constructor gives a node both ids, so a path may address it by either one until the
// list is cleared or restored from attributes.
const FUID kNodeClassID1(0xAB9705CD, 0x467B4D7A, 0x946C8860, 0xC504F492);
const FUID kNodeClassID2(0xCA1729D0, 0x88FC4857, 0x937F78CC, 0x37D45B48);

// Without a controller or a main object the message is dropped silently, and the answer of notify
// is not passed back, so callers must not depend on a receiver.
void sendToMainObject(FMessage& message)
{
    UController* controller = UController::getInstance();
    CmObject* main = controller ? controller->getMainObject() : nullptr;
    if (main)
        main->notify(message);
}

// Range 0 to 1, starting at 0. No target is set here: a switch is bound to its node when
// getWriteEnableValue or getReadEnableValue hands it out.
void makeSwitch(UValue& value)
{
    value.setKind(UValue::kKindPlain);
    value.setMin(0);
    value.setMax(1);
    value.setValueNotify(0, false);
}

} // namespace

// The one name serves as both node name and class name, and a null name becomes empty text.
// displayText is shown as given, while the fallback to the name goes through translation first.
// With neither, the display name is left unset.
PDeviceNode::PDeviceNode(const char* name, const char* displayText, FNode* parent)
    : FNode(name ? name : "", nullptr)
{
    setParent(parent); // linked up, not entered in the parent's list
    makeSwitch(writeEnable);
    makeSwitch(readEnable);
    classIDs.setOwnership(CmContainer::kShared);
    for (const FUID* id : {&kNodeClassID1, &kNodeClassID2})
    {
        auto* uid = new CmUID(*id);
        classIDs.add(uid);
        // The shared list keeps its own reference, so the one from creation is given up and
        // removing the id from the list frees it.
        uid->removeReference();
    }
    className = name ? name : "";
    if (!isEmptyText(displayText))
        setDisplayName(displayText);
    else if (!isEmptyText(name))
        setDisplayName(translateText(name));
}

// The copy shares the listener, the preset choice and the class id objects with the original
// instead of cloning them. It points to the same parent without being entered among that parent's
// children. The shared choice keeps the target it had, which is why other methods compare the
// target with this before unbinding it.
PDeviceNode::PDeviceNode(const PDeviceNode& other)
    : FNode(other.getName().text(), nullptr), IController(), className(other.className), listener(other.listener),
      nodeFlags(other.nodeFlags), presetChoice(other.presetChoice), modified(other.modified)
{
    setParent(other.getParent());
    std::memcpy(extra, other.extra, sizeof extra);
    makeSwitch(writeEnable);
    makeSwitch(readEnable);
    // The switches are set up first and then take over the state, so the copied 0 or 1 lands in a
    // value that already has its range. The cast is needed because getValue is not const.
    writeEnable.setValueNotify(const_cast<UValue&>(other.writeEnable).getValue(), false);
    readEnable.setValueNotify(const_cast<UValue&>(other.readEnable).getValue(), false);
    classIDs.setOwnership(CmContainer::kShared);
    for (int32_t i = 0; i < other.classIDs.count(); ++i)
        classIDs.add(other.classIDs.at(i));
    FString text;
    other.displayName.toString(text);
    setDisplayName(text.text());
    // The destructor releases the listener and the preset choice, so the copied pointers need
    // references of their own.
    if (listener)
        listener->addRef();
    if (presetChoice)
        presetChoice->addReference();
}

PDeviceNode::~PDeviceNode()
{
    // Dependents are told first, while the values, listener and class ids are still intact.
    changed(kDestroyed);
    if (presetChoice) {
        // A control may keep the value: its changes no longer reach this node.
        if (presetChoice->getTarget() == this)
            presetChoice->setTarget(nullptr, 0, false);
        presetChoice->removeReference();
    }
    if (listener)
        listener->release();
    classIDs.removeAll();
}

// The face is a member, not a base class, so its address is handed out explicitly. Its addRef and
// release forward to the node, so the reference added here is the one the client later releases
// through the face. Both interface ids lead to the same face; other ids and a null object go to
// FNode.
tresult PDeviceNode::queryInterface(const FUID& iid, void** object)
{
    if (object && (iid == IDeviceNode::kIID || iid == IDeviceNode::kOtherIID))
    {
        addReference();
        *object = static_cast<IDeviceNode*>(&face);
        return kResultOk;
    }
    return FNode::queryInterface(iid, object);
}

// ---- Node face ----

const char* PDeviceNode::Face::getDisplayName()
{
    // The text is copied into the face because getDisplayName returns a temporary; a pointer into
    // that would dangle as soon as the call ends.
    displayText = node->getDisplayName();
    return displayText.text();
}

const char* PDeviceNode::Face::getParameterName(int32_t tag)
{
    // The qualified call runs this class's version even if a subclass overrides getParameterName.
    // What a subclass describes still arrives, because that version asks the virtual
    // getParameterInfo.
    if (!node->PDeviceNode::getParameterName(tag, nameText))
        nameText = "";
    return nameText.text();
}

namespace {

// Adds the caller's reference on the value itself and then returns its IValue2 side; null passes
// through without a reference.
IValue2* handOut(UValue* value)
{
    if (!value)
        return nullptr;
    value->addReference();
    return value->getIValue2();
}

} // namespace

IValue2* PDeviceNode::Face::findParameter(const char* name)
{
    // Uses the virtual getParameter, so a client may pass a plain name, a form such as "[Tag:5]"
    // or a class id path.
    return handOut(node->getParameter(name));
}

IValue2* PDeviceNode::Face::getParameterByTag(int32_t tag)
{
    return handOut(node->PDeviceNode::getParameterByTag(tag));
}

IDeviceNode* PDeviceNode::Face::getChild(int32_t index)
{
    // A child that is not a PDeviceNode comes back as null although countChildren counts it, so a
    // client walking the indices has to skip nulls instead of stopping there.
    auto* child = cmCast<PDeviceNode>(node->getChild(index));
    return child ? &child->face : nullptr;
}

const char* PDeviceNode::Face::getPath()
{
    if (!node->FNode::getPath(pathText, nullptr))
        pathText = "";
    return pathText.text();
}

const char* PDeviceNode::Face::getParameterLabel(int32_t tag, bool)
{
    if (!node->PDeviceNode::getParameterLabel(tag, labelText))
        labelText = "";
    return labelText.text();
}

// ---- Tree ----

FNode* PDeviceNode::findChild(const char* name) const
{
    if (FNode* found = findChildUntranslated(name))
        return found;
    // Display names are the fallback after the untranslated search. The first match in child order
    // wins, and a null name is compared as empty text.
    for (int32_t i = 0; i < countChildren(); ++i)
    {
        auto* node = cmCast<PDeviceNode>(getChild(i));
        if (node && node->getDisplayName().compare(name ? name : "", kCompareDefault) == 0)
            return node;
    }
    return nullptr;
}

// Starts at the node itself and climbs. A parent that is not a PDeviceNode ends the search, so a
// listener above such a parent is not found; automationScope, in contrast, steps over such
// parents.
IDeviceNodeListener* PDeviceNode::nearestListener()
{
    for (FNode* node = this; node; node = node->getParent())
    {
        auto* deviceNode = cmCast<PDeviceNode>(node);
        if (!deviceNode)
            break;
        if (deviceNode->listener)
            return deviceNode->listener;
    }
    return nullptr;
}

bool PDeviceNode::addChild(FNode* node)
{
    const bool added = FNode::addChild(node);
    // Announced after the child is in place, so the listener can already look it up in the tree.
    if (added)
        if (auto* child = cmCast<PDeviceNode>(node))
            if (IDeviceNodeListener* l = nearestListener())
                l->nodeAdded(child);
    return added;
}

bool PDeviceNode::removeChild(FNode* node)
{
    // Announced before the removal, while the child still has its parent and position. The
    // listener therefore hears of it before the result of the removal is known.
    if (auto* child = cmCast<PDeviceNode>(node))
        if (IDeviceNodeListener* l = nearestListener())
            l->nodeRemoved(child);
    return FNode::removeChild(node);
}

bool PDeviceNode::queryAncestors()
{
    auto* parent = cmCast<PDeviceNode>(getParent());
    return parent ? parent->queryAncestors() : false;
}

// The base class never names a device itself. The call is virtual at each step up, so the nearest
// ancestor whose class overrides it supplies the answer, and a chain without one gives null.
PDeviceNode* PDeviceNode::getDevice()
{
    auto* parent = cmCast<PDeviceNode>(getParent());
    return parent ? parent->getDevice() : nullptr;
}

intptr_t PDeviceNode::doCommand(int32_t command)
{
    auto* parent = cmCast<PDeviceNode>(getParent());
    return parent ? parent->doCommand(command) : 0;
}

// Takes null so that the cast of a foreign child can be passed straight in; such a child counts as
// unmodified and nothing below it is visited. The search goes depth first and ends at the first
// modified node.
bool PDeviceNode::isModified(PDeviceNode* node)
{
    if (!node)
        return false;
    if (node->modified)
        return true;
    for (int32_t i = 0; i < node->countChildren(); ++i)
        if (isModified(cmCast<PDeviceNode>(node->getChild(i))))
            return true;
    return false;
}

void PDeviceNode::clearModified(PDeviceNode* node)
{
    if (!node)
        return;
    node->modified = 0;
    for (int32_t i = 0; i < node->countChildren(); ++i)
        clearModified(cmCast<PDeviceNode>(node->getChild(i)));
}

// ---- Names and class ids ----

void PDeviceNode::setDisplayName(const char* text)
{
    // Binds the text value to the node on first use and leaves an existing target alone.
    if (!displayName.getTarget())
        displayName.setTarget(this, kDisplayNameTag, false);
    displayName.setText(text ? text : "");
}

FString PDeviceNode::getDisplayName()
{
    FString text;
    displayName.toString(text);
    return text;
}

int32_t PDeviceNode::countClassIDs()
{
    return classIDs.count();
}

CmUID* PDeviceNode::getClassID(int32_t index)
{
    return cmCast<CmUID>(classIDs.at(index));
}

// ---- Parameters ----

bool PDeviceNode::getParameterName(int32_t tag, FString& out)
{
    // The selector's answer is a text pointer carried in an integer, with 0 for no text. On false,
    // out keeps its former content.
    const char* text = reinterpret_cast<const char*>(getParameterInfo(kNameByTag, tag, nullptr));
    if (!text)
        return false;
    out = text;
    return true;
}

bool PDeviceNode::getParameterNameAt(int32_t index, FString& out)
{
    return getParameterName(int32_t(getParameterInfo(kTagAt, index, nullptr)), out);
}

bool PDeviceNode::getParameterLabel(int32_t tag, FString& out)
{
    const char* text = reinterpret_cast<const char*>(getParameterInfo(kLabelByTag, tag, nullptr));
    if (!text)
        return false;
    out = text;
    return true;
}

bool PDeviceNode::isParameterAutomatable(int32_t tag)
{
    return getParameterInfo(kAutomatableByTag, tag, nullptr) != 0;
}

bool PDeviceNode::getAutomatableTagAt(int32_t index, int32_t& tag)
{
    // The tag is written even when the answer is false, so callers must look at the result first.
    // A tag of -1 means there is no parameter at this index.
    tag = int32_t(getParameterInfo(kTagAt, index, nullptr));
    return tag != -1 && isParameterAutomatable(tag);
}

UValue* PDeviceNode::getParameterByTag(int32_t tag)
{
    return reinterpret_cast<UValue*>(getParameterInfo(kValueByTag, tag, nullptr));
}

void PDeviceNode::setParameterValue(int32_t tag, int32_t value)
{
    if (UValue* parameter = getParameterByTag(tag))
        parameter->getIValue2()->setValue(value);
}

// A tag without a value also reads as 0, so use getParameterByTag where a missing parameter must
// be told from one that stands at 0.
int32_t PDeviceNode::getParameterValue(int32_t tag)
{
    UValue* parameter = getParameterByTag(tag);
    return parameter ? parameter->getValue() : 0;
}

// Untranslated names tied to parameter tags, which hasFixedParameterName compares exactly. Tag
// 1025 has its name just on nodes with the automation scope flag; tags 1026 and 1032 share "pan".
// The 1025 given to deferChanged elsewhere is a change code, not a tag.
const char* PDeviceNode::getFixedParameterName(int32_t tag)
{
    switch (tag)
    {
    case 1025:
        return (nodeFlags & kAutomationScope) ? "volume" : nullptr;
    case 1026:
    case 1032:
        return "pan";
    case 1027:
        return "mute";
    default:
        return nullptr;
    }
}

bool PDeviceNode::hasFixedParameterName(int32_t tag, const char* text)
{
    const char* fixed = getFixedParameterName(tag);
    return fixed && text && std::strcmp(fixed, text) == 0;
}

bool PDeviceNode::reportParameterEdit(UValue* value, double normalized)
{
    // The node's own listener decides, not one further up. When it is asked, its answer replaces
    // applyParameterEdit, so nothing is applied here in that case.
    if (value && value->isNotifyOnEdit() && listener)
        return listener->parameterEdited(normalized, this, value) != 0;
    return applyParameterEdit(value, normalized);
}

void PDeviceNode::setParameterNormalized(int32_t tag, double normalized)
{
    UValue* parameter = getParameterByTag(tag);
    // A value being edited or disabled keeps its state, so a value arriving from outside does not
    // override a control in use.
    if (!parameter || parameter->isEditing() || !parameter->isEnabled())
        return;
    FString before;
    parameter->toString(before);
    // Notification is off during the write so that the text comparison below decides whether
    // dependents hear of it; changed is then sent by hand.
    parameter->setNotify(false);
    parameter->setNormalized(float(normalized));
    parameter->setNotify(true);
    FString after;
    parameter->toString(after);
    // A move below the display resolution stays silent.
    if (before.compare(after.text(), kCompareExact) != 0)
        parameter->changed(kChanged);
}

int32_t PDeviceNode::queryOption(int32_t, int32_t, int32_t, int32_t* out)
{
    if (out)
        *out = 0;
    return 0;
}

// ---- Automation switches ----

bool PDeviceNode::setWriteEnable(bool on, bool withinScope)
{
    writeEnable.setValue(on ? 1 : 0);
    if (listener)
        listener->writeEnableChanged(on);
    // With withinScope set, a child that is itself an automation scope is left out together with
    // its subtree; otherwise the switch reaches nested scopes too. Each node visited tells its own
    // listener, if it has one. setReadEnable walks in the same way, so keep the two in step.
    for (int32_t i = 0; i < countChildren(); ++i)
    {
        auto* child = cmCast<PDeviceNode>(getChild(i));
        if (child && (!withinScope || !(child->nodeFlags & kAutomationScope)))
            child->setWriteEnable(on, withinScope);
    }
    if (PDeviceNode* device = getDevice())
        device->deferChanged(1025);
    return true;
}

bool PDeviceNode::setReadEnable(bool on, bool withinScope)
{
    readEnable.setValue(on ? 1 : 0);
    if (listener)
        listener->readEnableChanged(on);
    for (int32_t i = 0; i < countChildren(); ++i)
    {
        auto* child = cmCast<PDeviceNode>(getChild(i));
        if (child && (!withinScope || !(child->nodeFlags & kAutomationScope)))
            child->setReadEnable(on, withinScope);
    }
    if (PDeviceNode* device = getDevice())
        device->deferChanged(1025);
    return true;
}

UValue* PDeviceNode::getWriteEnableValue()
{
    // Binding happens on request. Before that the switch has no target and its changes do not
    // reach update, which relies on this tag to tell writing from reading.
    writeEnable.setTarget(this, kWriteEnableTag, false);
    return &writeEnable;
}

UValue* PDeviceNode::getReadEnableValue()
{
    readEnable.setTarget(this, kReadEnableTag, false);
    return &readEnable;
}

void PDeviceNode::setListener(IDeviceNodeListener* newListener)
{
    // The new reference is taken before the old one is released, so setting the same listener
    // again cannot drop its last reference.
    if (newListener)
        newListener->addRef();
    if (listener)
        listener->release();
    listener = newListener;
    // Without a client the switches cannot stay on. The listener is already replaced here, so the
    // former one is not told about the switches going off, and nested scopes keep theirs because
    // withinScope is true.
    if (!listener)
    {
        if (isReadEnabled())
            setReadEnable(false, true);
        if (isWriteEnabled())
            setWriteEnable(false, true);
    }
}

PDeviceNode* PDeviceNode::automationScope()
{
    for (FNode* node = this; node; node = node->getParent())
    {
        auto* deviceNode = cmCast<PDeviceNode>(node);
        if (deviceNode && (deviceNode->nodeFlags & kAutomationScope))
            return deviceNode;
    }
    return nullptr;
}

void PDeviceNode::update(CmObject* sender, int32_t code)
{
    // Whatever the preset choice sends ends here; codes other than kChanged are dropped and do not
    // reach FNode.
    if (sender && sender == presetChoice) {
        if (code == kChanged)
            applyChosenPreset();
        return;
    }
    auto* value = cmCast<UValue>(sender);
    if (!value || code != kChanged || (value != &writeEnable && value != &readEnable))
    {
        FNode::update(sender, code);
        return;
    }
    const bool write = value->getTag() == kWriteEnableTag;
    if (!write && value->getTag() != kReadEnableTag)
        return;
    const bool on = value->getValue() != value->getMin();
    // Switching writing on without a listener first asks the main object to create automation. The
    // call is direct, and the listeners are read again below, so one attached while the message is
    // handled already counts.
    if (write && !listener && on)
    {
        FMessage message("CreateAutomation");
        message.setObjectAttribute("DeviceNode", this, false);
        sendToMainObject(message);
    }
    PDeviceNode* scope = automationScope();
    if (!scope)
        return;
    // A client on either the scope or this node is enough. The state then goes to the whole
    // subtree of the scope, nested scopes included, so a switch flipped on one node moves its
    // siblings as well.
    if (scope->listener || listener)
    {
        if (write)
            scope->setWriteEnable(on, false);
        else
            scope->setReadEnable(on, false);
    }
    else
        value->setValueNotify(0, false); // no automation client to write or read
}

// ---- Freeze lock, presets, messages ----

void PDeviceNode::setFreezeLock(bool on)
{
    // A node already in the wanted state ends the walk, so its children are not brought in line
    // with it.
    if (((nodeFlags & kFrozen) != 0) == on)
        return;
    // Changes the one bit and keeps the rest: flags 8 become 0x48 when locked and 8 again when
    // unlocked.
    nodeFlags = on ? (nodeFlags | kFrozen) : (nodeFlags & ~kFrozen);
    deferChanged(1024);
    for (int32_t i = 0; i < countChildren(); ++i)
        if (auto* child = cmCast<PDeviceNode>(getChild(i)))
            child->setFreezeLock(on);
    // Sent after the recursion, so the messages of the children that changed arrive before their
    // parent's.
    FMessage message("SetFreezeLock");
    message.setIntAttribute("State", on ? 1 : 0);
    message.setObjectAttribute("Device", this, false);
    sendToMainObject(message);
}

UValue* PDeviceNode::getPresetChoice()
{
    // A choice is made over the node's first preset bank; nodes without
    // banks have none.
    if (!presetChoice) {
        // Made on first demand, starting at the index the bank reports as current for this node.
        // Looking up the parameter "preset" does not create the choice and gives null until
        // something else has.
        auto* bank = cmCast<PPresetBank>(getPresetBank(0));
        if (bank)
            makePresetChoice(bank->getCurrentIndex(this));
    }
    return presetChoice;
}

bool PDeviceNode::makePresetChoice(int32_t index)
{
    auto* bank = cmCast<PPresetBank>(getPresetBank(0));
    if (!bank)
        return false;
    auto* choice = new PPresetChoiceValue(this, bank, index);
    choice->setTarget(this, 0, false);
    if (presetChoice) {
        // The old choice may be shared with a copied node and bound to that one, so it is unbound
        // only if it points here. Controls holding a reference keep the old object, but its
        // changes no longer arrive at this node.
        if (presetChoice->getTarget() == this)
            presetChoice->setTarget(nullptr, 0, false);
        presetChoice->removeReference();
    }
    presetChoice = choice;
    return true;
}

void PDeviceNode::applyChosenPreset()
{
    auto* choice = cmCast<PPresetChoiceValue>(presetChoice);
    PPresetBank* bank = choice ? choice->getBank() : nullptr;
    if (!bank)
        return;
    // findPreset turns the chosen value into the bank that holds the preset and the index local to
    // that bank; applyPreset expects the local one. If no bank holds it, the choice stays as it
    // is.
    int32_t local = 0;
    PPresetBank* holder = PPresetBank::findPreset(bank, choice->getValue(), local);
    if (!holder)
        return;
    // Held: applying may replace the node's choice.
    choice->addReference();
    // A preset that cannot be applied is not shown as the current one.
    if (!holder->applyPreset(local, this) && presetChoice == choice)
        choice->revert();
    // If applying has replaced the node's choice, this can be the last reference, so choice must
    // not be used after it. In that case revert is skipped too, since the new choice is not the
    // one that failed.
    choice->removeReference();
}

// Answers 0 for a message it does not know, -1 when the value, the string or a name for the tag is
// missing, and 1 once the string is filled.
int32_t PDeviceNode::notify(FMessage& message)
{
    if (!message.isNamed("Get Value Name"))
        return 0;
    auto* value = cmCast<UValue>(message.getObjectAttribute("Value"));
    auto* string = cmCast<UStringValue>(message.getObjectAttribute("String"));
    FString name;
    if (!value || !string || !getParameterName(value->getTag(), name))
        return -1;
    string->setText(name.text());
    return 1;
}

// ---- Controller face ----

PDeviceNode* PDeviceNode::resolvePath(PDeviceNode* node, const char* name, const char** remainder)
{
    *remainder = name;
    // An empty name leads to the node itself. The remainder is already set to the name at this
    // point, so it is valid on failure too.
    if (!node || !name || !*name)
        return node;
    const size_t length = std::strlen(name);
    // A tag is not a step in the tree: the path ends here and the tag stays in the remainder for
    // getParameter to read.
    if (length >= 5 && std::strncmp(name, "[Tag:", 5) == 0)
        return node;
    // A step is '[' at 0, 32 hex digits at 1 to 32, then ']' or ',' at 33. A length above 33
    // guarantees that the character at 33 exists.
    if (name[0] != '[' || length <= 33)
        return nullptr;
    char idText[33];
    std::memcpy(idText, name + 1, 32);
    idText[32] = 0;
    for (int i = 0; i < 32; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(idText[i])))
            return nullptr;
    FUID id;
    if (!id.fromString(idText))
        return nullptr;
    const auto carries = [&id](PDeviceNode* n) {
        for (int32_t i = 0; i < n->countClassIDs(); ++i)
            if (CmUID* own = n->getClassID(i))
                if (own->getUID() == id)
                    return true;
        return false;
    };
    PDeviceNode* reached = nullptr;
    const char* rest = nullptr;
    if (name[33] == ']')
    {
        // The form "[id]" does not descend; it checks that the current node carries the id.
        rest = name + 34;
        if (!carries(node))
            return nullptr;
        reached = node;
    }
    else if (name[33] == ',')
    {
        // The form "[id,n]" descends to a direct child, with n of one to four digits. For ",2]"
        // digits is 1, the bracket sits at 35 and the rest starts at 36. The terminating zero is
        // no digit, so a cut-off name ends the loop and fails the bracket test.
        int digits = 0;
        int32_t number = 0;
        while (digits < 4 && std::isdigit(static_cast<unsigned char>(name[34 + digits])))
            number = number * 10 + (name[34 + digits++] - '0');
        if (digits == 0 || name[34 + digits] != ']')
            return nullptr;
        rest = name + 34 + digits + 1;
        int32_t counted = 0;
        for (int32_t i = 0; i < node->countChildren() && !reached; ++i)
        {
            auto* child = cmCast<PDeviceNode>(node->getChild(i));
            // counted grows just for children that carry the id, so n counts from zero among
            // those: 2 picks the third matching child, wherever it stands in the child list.
            if (child && carries(child) && counted++ == number)
                reached = child;
        }
        if (!reached)
            return nullptr;
    }
    else
        return nullptr;
    // Further steps start from the node reached, and the deepest call sets the remainder.
    if (rest[0] == '[')
        return resolvePath(reached, rest, remainder);
    *remainder = rest;
    return reached;
}

UValue* PDeviceNode::getParameter(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strncmp(name, "[Tag:", 5) == 0)
    {
        char* end = nullptr;
        // Parsing stops at the first character that is no digit, so "[Tag:12]" gives 12. At least
        // one digit is required, and a tag outside 0 to INT32_MAX or without a value falls through
        // to the name lookup below.
        const long tag = std::strtol(name + 5, &end, 10);
        if (end != name + 5 && tag >= 0 && tag <= INT32_MAX)
            if (UValue* value = getParameterByTag(int32_t(tag)))
                return value;
    }
    else if (name[0] == '[')
    {
        const char* remainder = nullptr;
        // The remainder is either a plain name or a "[Tag:" form, so this call does not resolve
        // the same path again. A path that leads nowhere is tried below as an ordinary name.
        if (PDeviceNode* node = resolvePath(this, name, &remainder))
            return node->getParameter(remainder);
    }
    if (std::strcmp(name, "readEnable") == 0)
        return getReadEnableValue();
    if (std::strcmp(name, "writeEnable") == 0)
        return getWriteEnableValue();
    if (std::strcmp(name, "preset") == 0)
        return presetChoice;
    if (std::strcmp(name, "deviceName") == 0)
        return &displayName;
    // Asked last, so a subclass parameter named like one of the four above is not reachable by
    // that name.
    return reinterpret_cast<UValue*>(getParameterInfo(kValueByName, 0, name));
}

bool PDeviceNode::checkCondition(const char* name)
{
    // Has a side effect: asking the condition creates the preset choice if the node has a bank,
    // after which the parameter "preset" can be found.
    return name && std::strcmp(name, "HasPresetValue") == 0 && getPresetChoice() != nullptr;
}

UView* PDeviceNode::createView(UIViewElement* element, UIDescription*)
{
    if (!element)
        return nullptr;
    // This local hides the node's member of the same name; the comparison below is about the
    // element's class.
    FString className;
    if (!element->getName().equals("Presets") || !element->getClassName(className) ||
        !className.equals("PresetChoice"))
        return nullptr;
    FTypes::Rect rect;
    element->getRect(rect);
    int32_t style = 0;
    element->getStyleFlags(style);
    auto* control = new PPresetChoice(URect(rect), style, this);
    int32_t alignment = 0;
    if (element->getAlignment(alignment))
        control->setTextAlignment(alignment);
    return control;
}

// ---- Persistence ----

bool PDeviceNode::storeAttributes(FAttributes& attributes)
{
    bool ok = attributes.setString("DeviceNode Name", getDisplayName().text());
    // The call stands before "&& ok" so that the remaining attributes are still written after one
    // has failed.
    ok = attributes.setString("ClassName", className.text()) && ok;
    ok = FNode::storeAttributes(attributes) && ok;
    if (presetChoice)
        ok = attributes.setInt("Selected Preset", presetChoice->getValue()) && ok;
    ok = attributes.setInt("NodeFlags", nodeFlags) && ok;
    // The reader takes the number of ids from here, so it has to match the strings appended below.
    ok = attributes.setInt("NumberClassIDs", classIDs.count()) && ok;
    for (int32_t i = 0; i < classIDs.count(); ++i)
    {
        auto* id = cmCast<CmUID>(classIDs.at(i));
        if (!id)
            return false;
        char text[40];
        id->getUID().toString(text);
        ok = attributes.appendString("ClassIDs", text) && ok;
    }
    return ok;
}

bool PDeviceNode::restoreAttributes(FAttributes& attributes)
{
    // "Selected Preset" needs a preset bank; a node without one ignores it.
    FString text;
    // Missing both keys makes the result false, yet the rest is still restored.
    bool named = attributes.getFString("DeviceNode Name", text) || attributes.getFString("Name", text);
    if (named)
        setDisplayName(text.text());
    if (attributes.getFString("ClassName", text))
        className = text;
    const bool tree = FNode::restoreAttributes(attributes);
    // Checked after FNode has restored its part, so the display name fills in only when the node
    // name is still empty.
    if (getName().isEmpty())
        setName(getDisplayName().text());
    int32_t selected = 0;
    if (attributes.getInt32("Selected Preset", selected))
        makePresetChoice(selected);
    int32_t flags = 0;
    // Absent flags are reset to 0, whereas an absent class name or id count leaves the present one
    // in place.
    nodeFlags = attributes.getInt32("NodeFlags", flags) ? flags : 0;
    bool ids = true;
    int32_t count = 0;
    if (attributes.getInt32("NumberClassIDs", count))
    {
        classIDs.removeAll();
        for (int32_t i = 0; i < count; ++i)
        {
            FString idText;
            FUID id;
            // With a count of 3 and two stored strings, both ids are added and the result is
            // false. A string that does not parse is skipped without failing.
            if (!attributes.nextString("ClassIDs", idText))
            {
                ids = false;
                break;
            }
            if (!id.fromString(idText.text()))
                continue; // not an id: nothing to address the node by
            auto* uid = new CmUID(id);
            classIDs.add(uid);
            uid->removeReference();
        }
    }
    return named && tree && ids;
}

bool PDeviceNode::save(FArchive& archive)
{
    // The record is the display name, a version byte of 2, a preset flag of 0 or 1 and, after a 1,
    // the index as a 32-bit integer. load reads in this order.
    FStream* stream = archive.getStream();
    if (!stream || !getDisplayName().writeToArchive(archive) || !stream->writeUChar8(2))
        return false;
    if (presetChoice)
    {
        if (!stream->writeUChar8(1) || !stream->writeInt32(presetChoice->getValue()))
            return false;
    }
    else if (!stream->writeUChar8(0))
        return false;
    return archive.getStatus() == FArchive::kOk;
}

bool PDeviceNode::load(FArchive& archive)
{
    FStream* stream = archive.getStream();
    FString text;
    if (!stream || !text.readFromArchive(archive))
        return false;
    // Applied at once, so the new display name stays even if a later read fails.
    setDisplayName(text.text());
    uint8_t version = 0;
    if (!stream->readUChar8(&version))
        return false;
    if (version == 1)
    {
        // An embedded object that nothing uses any more.
        if (CmObject* dropped = archive.readObjectEx(nullptr, true))
            dropped->removeReference();
        return true;
    }
    if (version == 0)
    {
        // Written before the version byte existed: the byte after the name
        // was the preset flag, 0 or 1.
        uint8_t next = 0;
        if (!stream->readUChar8(&next))
            return false;
        // The byte was only looked at; stepping back lets the common code below read it as the
        // preset flag.
        stream->seek(-1, FStream::kSeekCurrent);
        if (next > 1)
            return false;
    }
    uint8_t hasPreset = 0;
    if (!stream->readUChar8(&hasPreset))
        return false;
    if (hasPreset) {
        if (!cmCast<PPresetBank>(getPresetBank(0)))
            return false; // the index belongs to a preset bank this node does not have
        int32_t index = 0;
        if (!stream->readInt32(&index))
            return false;
        makePresetChoice(index);
        return archive.getStatus() == FArchive::kOk;
    }
    // A record without a preset clears the present choice, and the next getPresetChoice starts
    // over from the bank's current index.
    if (presetChoice) {
        if (presetChoice->getTarget() == this)
            presetChoice->setTarget(nullptr, 0, false);
        presetChoice->removeReference();
    }
    presetChoice = nullptr;
    return archive.getStatus() == FArchive::kOk;
}

// ---- Snapshots ----

bool PDeviceNode::storeSnapshot(FAttributes& attributes, PSnapshotFilter* filter, void* context)
{
    bool own = false;
    // True means there is something worth keeping: a stored parameter or, further down, the mere
    // presence of children. No filter accepts each node.
    if (!filter || filter->acceptsNode(this, filter, context))
    {
        if (filter && filter->countTagStates(this) > 0)
        {
            CmLinkedList states;
            // The list owns the states the filter adds and frees them at the end of the block.
            states.setOwnership(CmContainer::kOwned);
            filter->collectTagStates(states, this);
            for (int32_t i = 0; i < states.count(); ++i)
            {
                auto* state = cmCast<ParameterTagState>(states.at(i));
                if (!state)
                    continue;
                UValue* parameter = getParameterByTag(state->tag);
                // The filter's value comes first, then the parameter's current one, then 0.0 if
                // the node has no such parameter.
                const double value = state->hasValue ? state->value : parameter ? parameter->getNormalized() : 0.0;
                // Tags and values are parallel lists that restoreSnapshot reads in pairs, so
                // append to both or to neither.
                attributes.appendInt("Parameter Tags", state->tag);
                attributes.appendFloat("Parameter Values", value);
                own = true;
            }
        }
        else
        {
            const int32_t count = int32_t(getParameterInfo(kCountParameters, 0, nullptr));
            for (int32_t i = 0; i < count; ++i)
            {
                const int32_t tag = int32_t(getParameterInfo(kTagAt, i, nullptr));
                // A negative tag gives up the snapshot of this node, children included; a parent
                // then leaves out its record.
                if (tag < 0)
                    return false;
                if (UValue* parameter = getParameterByTag(tag))
                {
                    attributes.appendInt("Parameter Tags", tag);
                    attributes.appendFloat("Parameter Values", parameter->getNormalized());
                    own = true;
                }
            }
        }
    }
    if (countChildren() == 0)
        return own;
    for (int32_t i = 0; i < countChildren(); ++i)
    {
        auto* child = cmCast<PDeviceNode>(getChild(i));
        if (!child)
            continue;
        auto* set = new FAttributes();
        // Name, index and class are stored together so that a child can be found again after being
        // moved or renamed.
        bool ok = set->setString("SubNodeName", child->getName().text()) && set->setInt("SubNodeIndex", i) &&
                  set->setString("SubNodeClass", child->className.text());
        if (!ok)
        {
            set->removeReference();
            return false;
        }
        // A child with nothing to store gets no record, and its set is released here since no list
        // has taken it.
        if (!child->storeSnapshot(*set, filter, context))
            set->removeReference();
        else if (!attributes.addToSubList("SubSnapshots", set)) // takes the set over
        {
            set->removeReference();
            return false;
        }
    }
    return true;
}

bool PDeviceNode::restoreSnapshot(FAttributes& attributes)
{
    for (;;)
    {
        int32_t tag = 0;
        double value = 0.0;
        if (!attributes.nextInt("Parameter Tags", tag) || !attributes.nextFloat("Parameter Values", value))
            break;
        UValue* parameter = tag >= 0 ? getParameterByTag(tag) : nullptr;
        // An unknown tag or a value outside 0 to 1 stops the restore before any child is reached;
        // parameters set so far keep their new values. The negated test also rejects NaN, which
        // fails both comparisons.
        if (!parameter || !(value >= 0.0 && value <= 1.0))
            return false;
        const int32_t min = parameter->getMin();
        const int32_t max = parameter->getMax();
        // Snapshots hold single-precision normalized values: 42 of 100 comes
        // back as 41.999998, which a plain truncation makes 41.
        const double product = double(max - min) * value;
        // Products within 0.001 of a whole number are rounded, others are cut off. With a range of
        // -50 to 50, 0.75 gives 75 steps and the value 25, while 0.4567 gives 45.67, so 45 steps
        // and the value -5.
        const double nearest = std::round(product);
        const double steps = std::fabs(product - nearest) < 1e-3 ? nearest : std::trunc(product);
        parameter->getIValue2()->setValue(min + int32_t(steps));
    }
    bool ok = true;
    bool lastComplete = true;
    while (FAttributes* record = attributes.nextFromSubList("SubSnapshots"))
    {
        FString name, cls;
        int32_t index = 0;
        lastComplete = record->getFString("SubNodeName", name) && record->getInt32("SubNodeIndex", index) &&
                       record->getFString("SubNodeClass", cls);
        if (lastComplete)
        {
            // Tried in order: the child at the index if name and class agree, a child of that name
            // and class elsewhere, then the child at the index if just the class agrees. A moved
            // child is thus found by name and a renamed one by place. Display names play no part.
            auto* atIndex = cmCast<PDeviceNode>(getChild(index));
            auto* named = cmCast<PDeviceNode>(findChildUntranslated(name.text()));
            const auto sameClass = [&cls](PDeviceNode* n) {
                return n && n->className.compare(cls.text(), kCompareDefault) == 0;
            };
            PDeviceNode* target = nullptr;
            if (atIndex && sameClass(atIndex) && atIndex->getName().compare(name.text(), kCompareDefault) == 0)
                target = atIndex;
            else if (sameClass(named))
                target = named;
            else if (sameClass(atIndex))
                target = atIndex;
            // A failing child marks the result but does not keep the remaining records from being
            // applied.
            if (!target || !target->restoreSnapshot(*record))
                ok = false;
        }
        // Each record comes with a reference for this loop, given back whether or not a target was
        // found.
        record->removeReference();
    }
    return ok && lastComplete;
}
