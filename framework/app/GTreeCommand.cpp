#include "framework/app/GTreeCommand.h"

#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GActionProcessor.h"
#include "framework/app/GTree.h"
#include "framework/app/GTreeInformer.h"
#include "framework/core/CmClassRecord.h"
#include "framework/foundation/FMessage.h"

CM_REGISTER_ABSTRACT_CLASS(GTreeCommand);
CM_REGISTER_CLASS(GTreeInsertCommand);
CM_REGISTER_CLASS(GTreeRemoveCommand);
CM_REGISTER_CLASS(GTreeMoveCommand);
CM_REGISTER_CLASS(GTreeMacroCommand);

namespace {

std::vector<GTreeCommand*> treeCommandsOf(const CmLinkedList& list)
{
    std::vector<GTreeCommand*> all;
    CmIterator* it = list.newIterator();
    while (it && !it->done())
        all.push_back(static_cast<GTreeCommand*>(it->next()));
    delete it;
    return all;
}

bool isEntryOrDataOf(const GTreeEntry* entry, const CmObject* object)
{
    return entry && object && (entry == object || entry->getDataObject() == object);
}

} // namespace

// ---- GTreeCommand ----

GTreeCommand::GTreeCommand(GTree* tree, GActionProcessorBase* processor)
    : tree(tree), processor(processor ? processor : GActionProcessor::defaultProcessor)
{
}

int32_t GTreeCommand::notify(FMessage& message)
{
    GAction* action = cmCast<GAction>(message.getObjectAttribute("Action"));
    if (message.isNamed("Execute")) {
        executeStep();
        if (isUndoable() && effective && action)
            action->setDone(true);
        state = kExecuted;
        return 1;
    }
    if (message.isNamed("Undo")) {
        undo();
        state = kUndone;
        return 1;
    }
    if (message.isNamed("Redo")) {
        redo();
        state = kExecuted;
        return 1;
    }
    if (message.isNamed("TestAffected"))
        return affects(message.getObjectAttribute("Object")) ? 1 : 0;
    return 0;
}

GAction* GTreeCommand::makeAction(const char* description, GAction* action)
{
    if (!action)
        action = new (std::nothrow) GAction("Edit", "Command");
    if (!action)
        return nullptr;
    addReference();
    action->setObject("TreeCommand", this, true);
    action->setDescription(description);
    action->setExecutor(this);
    return action;
}

void GTreeCommand::perform(const char* description, GActionProcessorBase* given)
{
    performAction(nullptr, description, given);
}

void GTreeCommand::performAction(GAction* action, const char* description, GActionProcessorBase* given)
{
    if (given)
        processor = given;
    if (!processor)
        return;
    const bool made = action == nullptr;
    action = makeAction(description, action);
    if (!action)
        return;
    processor->execute(action);
    if (made)
        action->removeReference();
}

void GTreeCommand::applyBuiltOnDemandRule(const GTreeEntry* parent)
{
    if (parent && parent->childrenBuilt() && !isAlwaysUndoable())
        setUndoable(false);
}

bool GTreeCommand::placeBack(GTreeEntry* parent, GTreeEntry* entry)
{
    if (!tree || !parent || !entry || entry->isInParent() || entry->getNext() || entry->getPrevious())
        return false;
    GTreeInformer* informer = tree->getInformer();
    if (informer && entry->getDataObject() && !informer->mayHaveChildren(entry->getDataObject(), parent))
        entry->setMayHaveChildren(false);
    if (!parent->ensureChildren())
        return false;
    const bool placed =
        parent->isSorted() ? parent->addChildSorted(tree, entry) : parent->getChildren()->append(entry);
    if (!placed) {
        if (!parent->hasChildEntries())
            parent->releaseChildren();
        return false;
    }
    parent->resetRowCounts();
    entry->setParent(parent);
    return true;
}

void GTreeCommand::announce()
{
    if (tree)
        tree->deferChanged(kChanged);
}

// ---- Insert ----

GTreeInsertCommand::GTreeInsertCommand() : GTreeCommand(nullptr, nullptr) {}

GTreeInsertCommand::GTreeInsertCommand(GTree* tree, GTreeEntry* parent, CmObject* object, const char* title,
                                       bool alwaysUndoable)
    : GTreeCommand(tree, nullptr), parent(parent), object(object)
{
    this->title.assign(title ? title : "");
    setAlwaysUndoable(alwaysUndoable);
}

GTreeInsertCommand::GTreeInsertCommand(const GTreeInsertCommand& other)
    : GTreeCommand(other), parent(other.parent), entry(other.entry), object(other.object), title(other.title),
      holding(other.holding && other.entry)
{
    if (holding)
        entry->addReference();
}

GTreeInsertCommand::~GTreeInsertCommand()
{
    if (holding && entry)
        entry->removeReference();
}

void GTreeInsertCommand::execute()
{
    if (!tree || !parent || entry)
        return;
    applyBuiltOnDemandRule(parent);
    if (GTreeEntry* existing = cmCast<GTreeEntry>(object)) {
        // The list takes a reference of its own; the caller keeps its one.
        existing->addReference();
        if (placeBack(parent, existing))
            entry = existing;
        else
            existing->removeReference();
    } else {
        entry = tree->insertEntry(parent, title.isEmpty() ? nullptr : title.text(), object, -1);
    }
    if (!entry)
        return;
    effective = true;
    if (parent->hasChildEntries() || tree->buildChildren(parent)) {
        if (!parent->isExpanded())
            parent->resetRowCounts();
        parent->setExpandedFlag(true);
    }
    announce();
}

void GTreeInsertCommand::undo()
{
    if (!tree || !entry || holding || !entry->isInParent())
        return;
    entry->addReference();
    if (tree->removeEntry(entry) && !entry->isInParent()) {
        holding = true;
        announce();
    } else {
        entry->removeReference();
    }
}

void GTreeInsertCommand::redo()
{
    if (!holding || !entry)
        return;
    // The list takes over the command's reference.
    if (placeBack(parent, entry)) {
        holding = false;
        announce();
    }
}

bool GTreeInsertCommand::affects(CmObject* what)
{
    return what && (isEntryOrDataOf(entry, what) || what == object || isEntryOrDataOf(parent, what));
}

// ---- Remove ----

GTreeRemoveCommand::GTreeRemoveCommand() : GTreeCommand(nullptr, nullptr) {}

GTreeRemoveCommand::GTreeRemoveCommand(GTree* tree, GTreeEntry* entry, bool alwaysUndoable)
    : GTreeCommand(tree, nullptr), entry(entry)
{
    setAlwaysUndoable(alwaysUndoable);
}

GTreeRemoveCommand::GTreeRemoveCommand(const GTreeRemoveCommand& other)
    : GTreeCommand(other), entry(other.entry), parent(other.parent), holding(other.holding && other.entry)
{
    if (holding)
        entry->addReference();
}

GTreeRemoveCommand::~GTreeRemoveCommand()
{
    if (holding && entry)
        entry->removeReference();
}

void GTreeRemoveCommand::execute()
{
    if (!tree || !entry || holding)
        return;
    parent = entry->getParentEntry();
    applyBuiltOnDemandRule(parent);
    if (!parent || !entry->isInParent())
        return;
    entry->addReference();
    if (tree->removeEntry(entry) && !entry->isInParent()) {
        holding = true;
        effective = true;
        announce();
    } else {
        entry->removeReference();
    }
}

void GTreeRemoveCommand::undo()
{
    if (!holding || !parent)
        return;
    if (placeBack(parent, entry)) {
        holding = false;
        announce();
    }
}

bool GTreeRemoveCommand::affects(CmObject* what)
{
    return isEntryOrDataOf(entry, what);
}

// ---- Move ----

GTreeMoveCommand::GTreeMoveCommand() : GTreeCommand(nullptr, nullptr) {}

GTreeMoveCommand::GTreeMoveCommand(GTree* tree, GTreeEntry* entry, GTreeEntry* target, bool alwaysUndoable)
    : GTreeCommand(tree, nullptr), entry(entry), target(target)
{
    setAlwaysUndoable(alwaysUndoable);
}

void GTreeMoveCommand::execute()
{
    if (!tree || !entry || !target)
        return;
    GTreeEntry* former = entry->getParentEntry();
    applyBuiltOnDemandRule(former);
    if (!former || !tree->moveEntry(entry, target))
        return;
    // The next step moves the entry back.
    target = former;
    effective = true;
    if (!former->hasChildEntries()) {
        former->setExpandedFlag(false);
        former->setOpenedFlag(false);
    }
    announce();
}

bool GTreeMoveCommand::affects(CmObject* what)
{
    return isEntryOrDataOf(entry, what) || isEntryOrDataOf(target, what);
}

// ---- Macro ----

GTreeMacroCommand::GTreeMacroCommand(GTree* tree) : GTreeCommand(tree, nullptr)
{
    commands.setOwnership(CmContainer::kOwned);
}

GTreeMacroCommand::~GTreeMacroCommand()
{
    commands.removeAll();
}

void GTreeMacroCommand::execute()
{
    if (commands.isEmpty())
        return;
    for (GTreeCommand* command : treeCommandsOf(commands)) {
        command->executeStep();
        command->setState(kExecuted);
        // A step that changed nothing, or cannot be undone, is not kept.
        if (!command->isUndoable() || !command->wasEffective())
            commands.removeElement(command);
    }
    if (commands.isEmpty())
        setUndoable(false);
    else
        effective = true;
}

void GTreeMacroCommand::undo()
{
    std::vector<GTreeCommand*> all = treeCommandsOf(commands);
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        (*it)->undo();
        (*it)->setState(kUndone);
    }
}

void GTreeMacroCommand::redo()
{
    for (GTreeCommand* command : treeCommandsOf(commands)) {
        command->redo();
        command->setState(kExecuted);
    }
}

bool GTreeMacroCommand::affects(CmObject* what)
{
    for (GTreeCommand* command : treeCommandsOf(commands))
        if (command->affects(what))
            return true;
    return false;
}
