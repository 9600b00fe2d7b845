#pragma once
// Undoable structural edits of a tree: insert, remove, move, and a macro of
// several as one step. A command is the executor of an action that an action
// processor performs; "Execute", "Undo" and "Redo" reach it as messages.
//
// An edit that was refused (an informer that refuses, an entry no longer
// where it was, an insertion that made nothing) does not mark its action
// done, so no empty step lands on the undo stack. A command holds one
// reference on an entry that it took out of the tree and gives it back when
// the entry returns to the tree or the command goes.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class GAction;
class GActionProcessorBase;
class GTree;
class GTreeEntry;

class GTreeCommand : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GTreeCommand, CmObject)

public:
    static constexpr int16_t kCommandUndoable = 0x1;
    static constexpr int16_t kCommandAlwaysUndoable = 0x2;

    static constexpr int16_t kNotExecuted = 0;
    static constexpr int16_t kExecuted = 1;
    static constexpr int16_t kUndone = 2;

    GTreeCommand(GTree* tree, GActionProcessorBase* processor);
    GTreeCommand(const GTreeCommand& other) = default;

    virtual void execute() = 0;
    virtual void undo() = 0;
    virtual bool affects(CmObject* object) = 0;
    virtual void redo() { execute(); }

    int32_t notify(FMessage& message) override;

    void perform(const char* description, GActionProcessorBase* processor = nullptr);
    void performAction(GAction* action, const char* description, GActionProcessorBase* processor = nullptr);
    // The caller holds the reference on a new action.
    GAction* makeAction(const char* description, GAction* action = nullptr);

    bool isUndoable() const { return (flags & kCommandUndoable) != 0; }
    void setUndoable(bool state) { setFlag(kCommandUndoable, state); }
    bool isAlwaysUndoable() const { return (flags & kCommandAlwaysUndoable) != 0; }
    void setAlwaysUndoable(bool state) { setFlag(kCommandAlwaysUndoable, state); }
    int16_t getState() const { return state; }
    void setState(int16_t value) { state = value; }
    // Whether the last execution changed the tree.
    bool wasEffective() const { return effective; }
    // Executes and notes whether that changed the tree.
    void executeStep()
    {
        effective = false;
        execute();
    }
    GTree* getTree() const { return tree; }
    GActionProcessorBase* getProcessor() const { return processor; }

protected:
    void setFlag(int16_t flag, bool state) { flags = state ? int16_t(flags | flag) : int16_t(flags & ~flag); }
    // Children built on demand cannot be edited undoably.
    void applyBuiltOnDemandRule(const GTreeEntry* parent);
    // Puts an entry back under a parent (sorted or at the end); true when placed.
    bool placeBack(GTreeEntry* parent, GTreeEntry* entry);
    void announce();

    GTree* tree;
    int16_t state = kNotExecuted;
    int16_t flags = kCommandUndoable;
    GActionProcessorBase* processor;
    bool effective = false;
};

class GTreeInsertCommand : public GTreeCommand
{
    CM_DECLARE_REGISTERED_CLASS(GTreeInsertCommand, GTreeCommand)

public:
    GTreeInsertCommand();
    GTreeInsertCommand(GTree* tree, GTreeEntry* parent, CmObject* object, const char* title, bool alwaysUndoable);
    GTreeInsertCommand(const GTreeInsertCommand& other);
    ~GTreeInsertCommand() override;

    void execute() override;
    void undo() override;
    void redo() override;
    bool affects(CmObject* object) override;

    GTreeEntry* getEntry() const { return entry; }
    GTreeEntry* getParent() const { return parent; }

private:
    GTreeEntry* parent = nullptr;
    GTreeEntry* entry = nullptr;
    CmObject* object = nullptr;
    FString title;
    bool holding = false;
};

class GTreeRemoveCommand : public GTreeCommand
{
    CM_DECLARE_REGISTERED_CLASS(GTreeRemoveCommand, GTreeCommand)

public:
    GTreeRemoveCommand();
    GTreeRemoveCommand(GTree* tree, GTreeEntry* entry, bool alwaysUndoable);
    GTreeRemoveCommand(const GTreeRemoveCommand& other);
    ~GTreeRemoveCommand() override;

    void execute() override;
    void undo() override;
    bool affects(CmObject* object) override;

    GTreeEntry* getEntry() const { return entry; }
    GTreeEntry* getParent() const { return parent; }

private:
    GTreeEntry* entry = nullptr;
    GTreeEntry* parent = nullptr;
    bool holding = false;
};

class GTreeMoveCommand : public GTreeCommand
{
    CM_DECLARE_REGISTERED_CLASS(GTreeMoveCommand, GTreeCommand)

public:
    GTreeMoveCommand();
    GTreeMoveCommand(GTree* tree, GTreeEntry* entry, GTreeEntry* target, bool alwaysUndoable);
    GTreeMoveCommand(const GTreeMoveCommand& other) = default;

    void execute() override;
    void undo() override { execute(); }
    void redo() override { execute(); }
    bool affects(CmObject* object) override;

    GTreeEntry* getEntry() const { return entry; }
    GTreeEntry* getTarget() const { return target; }

private:
    GTreeEntry* entry = nullptr;
    GTreeEntry* target = nullptr;
};

class GTreeMacroCommand : public GTreeCommand
{
    CM_DECLARE_REGISTERED_CLASS(GTreeMacroCommand, GTreeCommand)

public:
    explicit GTreeMacroCommand(GTree* tree = nullptr);
    // Clones the sub-commands.
    GTreeMacroCommand(const GTreeMacroCommand& other) = default;
    ~GTreeMacroCommand() override;

    void execute() override;
    void undo() override;
    void redo() override;
    bool affects(CmObject* object) override;

    // Owns its sub-commands (the list takes the caller's reference on each).
    CmLinkedList& getCommands() { return commands; }

private:
    CmLinkedList commands;
};
