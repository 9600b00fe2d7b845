#pragma once
// An action: the unit in which an edit is asked for and remembered for undo.
// It names its command by category and name, carries a description for the
// edit menu, typed attributes with the edit's parameters, the executor that
// does, undoes and redoes the work, and owned sub-actions, so that one action
// can stand for a group of edits.
//
// Actions live on the GUI thread only.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FAttributeList.h"
#include "framework/core/FString.h"

class CmContainer;
class CmString;
class GAction;

// Picks actions out of a tree of actions (and out of processor histories).
class GActionFilter
{
public:
    virtual ~GActionFilter() = default;
    virtual bool accept(GAction* action) = 0;
};

// Entry flags of the attribute setters.
inline constexpr int32_t kActionAttributeNotSaved = 1;
inline constexpr int32_t kActionAttributeNotCopied = 2;

class GAction : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(GAction, CmObject)

public:
    // Null texts give empty ones.
    explicit GAction(const char* category = nullptr, const char* name = nullptr);
    // The clone: flags, executor (uncounted), texts, the attributes that may
    // be copied, and clones of the sub-actions.
    GAction(const GAction& other);
    GAction& operator=(const GAction&) = delete;
    ~GAction() override;

    // A new action that is not done, with the texts and the copyable
    // attributes, but no executor and no sub-actions.
    GAction* duplicate() const;

    const FString& getDescription() const { return description; }
    void setDescription(const char* text) { description.assign(text ? text : ""); }
    const FString& getCategory() const { return category; }
    void setCategory(const char* text) { category.assign(text ? text : ""); }
    const FString& getName() const { return name; }
    void setName(const char* text) { name.assign(text ? text : ""); }
    bool isDone() const { return done; }
    void setDone(bool state) { done = state; }
    // Not counted: the attribute "Executor" or the action's owner holds it alive.
    CmObject* getExecutor() const { return executor; }
    void setExecutor(CmObject* object) { executor = object; }

    // Attributes. Setters replace the value of an existing entry, else add
    // one with the given entry flags; getters of absent names answer 0 or null.
    bool setInt(const char* attribute, int64_t value, int32_t entryFlags = 0);
    // Integers as they are, floats truncated, texts parsed.
    int64_t getInt(const char* attribute) const;
    bool setFloat(const char* attribute, double value, int32_t entryFlags = 0);
    double getFloat(const char* attribute) const;
    bool setString(const char* attribute, const char* text, int32_t entryFlags = 0);
    // Null when absent or not a text.
    const char* getString(const char* attribute) const;
    // With passReference the entry keeps a counted reference and the caller's
    // reference is given back; without it the object is stored uncounted and
    // the caller removes the entry before the object goes. A null object
    // removes the entry.
    bool setObject(const char* attribute, CmObject* object, bool passReference, int32_t entryFlags = 0);
    // An interface value answers the object behind it; no reference added.
    CmObject* getObject(const char* attribute) const;
    // Uncounted; a new entry is never saved.
    bool setPointer(const char* attribute, void* pointer, int32_t entryFlags = 0);
    void* getPointer(const char* attribute) const;
    bool removeAttribute(const char* attribute);
    void clearAttributes();
    FAttributeList& getAttributes() { return attributes; }
    const FAttributeList& getAttributes() const { return attributes; }

    // Sub-actions (owned).
    // Takes over the caller's reference.
    bool addSubAction(GAction* action);
    CmLinkedList& getSubActions() { return subActions; }
    const CmLinkedList& getSubActions() const { return subActions; }
    GAction* getSubActionAt(int32_t index) const;

    // Performs the sub-actions (dropping those that did nothing), then the
    // executor; done when a sub-action remains or the executor said so.
    bool perform();
    // Sub-actions last first, then the executor.
    bool undo();
    // Sub-actions in order, then the executor.
    bool redo();
    bool hasExecutor() const;
    bool usesExecutor(const CmObject* object) const;
    // Takes the action out of the tree; a group left without any executor
    // below it goes with it.
    bool removeSubAction(GAction* action);
    // Every action below, each before its own sub-actions (not counted).
    bool collectSubActions(CmContainer& container) const;
    int32_t countSubActions(bool recursive) const;
    GAction* findSubAction(GActionFilter& filter) const;
    // Every executor of the tree writes into the string; true when one did.
    bool describe(CmString& string);

private:
    // Delivers a message naming this action to the executor.
    int32_t tell(const char* message, CmString* string = nullptr);

    bool done = false;
    CmObject* executor = nullptr;
    FString description;
    FString category;
    FString name;
    FAttributeList attributes{FAttributeList::kSorted};
    CmLinkedList subActions;
};
