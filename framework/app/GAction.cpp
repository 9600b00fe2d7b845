#include "framework/app/GAction.h"

#include <new>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributeValue.h"
#include "framework/foundation/FMessage.h"

CM_REGISTER_CLASS(GAction);

GAction::GAction(const char* category, const char* name) : category(category ? category : ""), name(name ? name : "")
{
    subActions.setOwnership(CmContainer::kOwned);
}

GAction::GAction(const GAction& other)
    : CmObject(other), done(other.done), executor(other.executor), description(other.description),
      category(other.category), name(other.name), subActions(other.subActions)
{
    attributes.copyEntriesFrom(other.attributes);
}

GAction::~GAction()
{
    // Sub-actions first: they may still name executors that the attributes hold.
    subActions.removeAll();
    attributes.dropContainer();
}

GAction* GAction::duplicate() const
{
    auto* copy = new (std::nothrow) GAction(category.text(), name.text());
    if (!copy)
        return nullptr;
    copy->description = description;
    copy->attributes.copyEntriesFrom(attributes);
    return copy;
}

// ---- attributes ----------------------------------------------------------------------------

bool GAction::setInt(const char* attribute, int64_t value, int32_t entryFlags)
{
    return attributes.setInt(attribute, value, entryFlags);
}

int64_t GAction::getInt(const char* attribute) const
{
    const FStringIDAttribute* entry = attributes.findAttributeValue(attribute);
    if (!entry)
        return 0;
    if (entry->getKind() == FAttributeValue::kFloat)
        return int64_t(entry->getFloat());
    return entry->getInt();
}

bool GAction::setFloat(const char* attribute, double value, int32_t entryFlags)
{
    return attributes.setFloat(attribute, value, entryFlags);
}

double GAction::getFloat(const char* attribute) const
{
    const FStringIDAttribute* entry = attributes.findAttributeValue(attribute);
    if (!entry)
        return 0;
    if (entry->getKind() == FAttributeValue::kInteger)
        return double(entry->getInt());
    return entry->getFloat();
}

bool GAction::setString(const char* attribute, const char* text, int32_t entryFlags)
{
    return attributes.setString(attribute, text, 0, entryFlags);
}

const char* GAction::getString(const char* attribute) const
{
    const FStringIDAttribute* entry = attributes.findAttributeValue(attribute);
    return entry && (entry->getKind() & FAttributeValue::kString) ? entry->getString() : nullptr;
}

bool GAction::setObject(const char* attribute, CmObject* object, bool passReference, int32_t entryFlags)
{
    if (!object)
        return attributes.setObject(attribute, nullptr, kAttributeBorrowed, entryFlags);
    // A shared entry, so that clones of the action hold the same object
    // rather than copies of it.
    const bool stored =
        attributes.setObject(attribute, object, passReference ? kAttributeShared : kAttributeBorrowed, entryFlags);
    if (passReference)
        object->removeReference();
    return stored;
}

CmObject* GAction::getObject(const char* attribute) const
{
    return attributes.findObject(attribute);
}

bool GAction::setPointer(const char* attribute, void* pointer, int32_t entryFlags)
{
    if (FStringIDAttribute* entry = attributes.findAttributeValue(attribute)) {
        entry->setPointer(pointer);
        return true;
    }
    CmContainer* container = attributes.makeContainer();
    if (!container)
        return false;
    auto* entry = new (std::nothrow) FStringIDAttribute(attribute, entryFlags | kActionAttributeNotSaved);
    if (!entry)
        return false;
    entry->setPointer(pointer);
    if (!container->add(entry)) {
        entry->removeReference();
        return false;
    }
    return true;
}

void* GAction::getPointer(const char* attribute) const
{
    const FStringIDAttribute* entry = attributes.findAttributeValue(attribute);
    return entry && entry->getKind() == FAttributeValue::kPointer ? entry->getPointer() : nullptr;
}

bool GAction::removeAttribute(const char* attribute)
{
    return attributes.remove(attribute);
}

void GAction::clearAttributes()
{
    attributes.removeAll();
}

// ---- sub-actions ---------------------------------------------------------------------------

bool GAction::addSubAction(GAction* action)
{
    return action && subActions.append(action);
}

GAction* GAction::getSubActionAt(int32_t index) const
{
    return static_cast<GAction*>(subActions.at(index));
}

int32_t GAction::tell(const char* messageName, CmString* string)
{
    if (!executor)
        return 0;
    FMessage message(messageName);
    message.setObjectAttribute("Action", this, false);
    if (string)
        message.setObjectAttribute("String", string, false);
    return executor->notify(message);
}

namespace {

// The direct sub-actions, so that a walk is not disturbed when an executor
// changes the list it is walking.
std::vector<GAction*> childrenOf(const CmLinkedList& list)
{
    std::vector<GAction*> children;
    children.reserve(size_t(list.count()));
    CmIterator* it = list.newIterator();
    while (CmObject* o = it->next())
        children.push_back(static_cast<GAction*>(o));
    delete it;
    return children;
}

} // namespace

bool GAction::perform()
{
    std::vector<GAction*> idle;
    for (GAction* sub : childrenOf(subActions)) {
        sub->perform();
        if (!sub->isDone())
            idle.push_back(sub);
    }
    for (GAction* sub : idle)
        subActions.removeElement(sub);
    tell("Execute");
    if (subActions.count() > 0)
        done = true;
    return true;
}

bool GAction::undo()
{
    std::vector<GAction*> children = childrenOf(subActions);
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        (*it)->undo();
    tell("Undo");
    return true;
}

bool GAction::redo()
{
    for (GAction* sub : childrenOf(subActions))
        sub->redo();
    tell("Redo");
    return true;
}

bool GAction::hasExecutor() const
{
    if (executor)
        return true;
    for (GAction* sub : childrenOf(subActions))
        if (sub->hasExecutor())
            return true;
    return false;
}

bool GAction::usesExecutor(const CmObject* object) const
{
    if (executor == object)
        return true;
    for (GAction* sub : childrenOf(subActions))
        if (sub->usesExecutor(object))
            return true;
    return false;
}

bool GAction::removeSubAction(GAction* action)
{
    if (subActions.count() == 0)
        return false;
    if (subActions.containsIdentical(action))
        return subActions.removeElement(action);
    for (GAction* sub : childrenOf(subActions))
        if (sub->removeSubAction(action)) {
            if (!sub->hasExecutor())
                subActions.removeElement(sub);
            return true;
        }
    return false;
}

bool GAction::collectSubActions(CmContainer& container) const
{
    for (GAction* sub : childrenOf(subActions)) {
        container.add(sub);
        sub->collectSubActions(container);
    }
    return true;
}

int32_t GAction::countSubActions(bool recursive) const
{
    int32_t n = subActions.count();
    if (recursive)
        for (GAction* sub : childrenOf(subActions))
            n += sub->countSubActions(true);
    return n;
}

GAction* GAction::findSubAction(GActionFilter& filter) const
{
    for (GAction* sub : childrenOf(subActions)) {
        if (filter.accept(sub))
            return sub;
        if (GAction* found = sub->findSubAction(filter))
            return found;
    }
    return nullptr;
}

bool GAction::describe(CmString& string)
{
    bool described = executor && tell("Get Action Description", &string) == 1;
    for (GAction* sub : childrenOf(subActions))
        if (sub->describe(string))
            described = true;
    return described;
}
