#pragma once
// The set of objects selected in one viewer: a container that tells its
// owner (the viewer) about every change and can be kept quiet during bulk
// changes. GSelectionList holds any objects; GTreeSelection holds tree
// entries but iterates as the objects they show.

#include <cstdint>

#include "framework/core/CmContainer.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/CmDLinkedList.h"

class GTreeInformer;
class GTreeEntry;

class GSelection : public CmContainer
{
    CM_DECLARE_REGISTERED_CLASS(GSelection, CmContainer)

public:
    static constexpr int32_t kNotifying = 0x1;

    explicit GSelection(CmObject* owner = nullptr);
    GSelection(const GSelection& other);
    ~GSelection() override;

    bool removeAt(int32_t index) override;
    virtual CmIterator* newElementIterator() const { return newIterator(); }
    virtual int32_t getKind() const = 0;
    virtual void setNotifying(bool state);
    virtual void aboutToClear() {}
    virtual void selectionHook() {}

    bool isNotifying() const { return (flags & kNotifying) != 0; }
    CmObject* getOwner() const { return owner; }
    void setOwner(CmObject* viewer) { owner = viewer; }
    void onChanged() override;

    // The selection of a viewer and the informer of a tree viewer, installed
    // by the viewers; null answers without them.
    static GSelection* (*selectionOfViewer)(CmObject* viewer);
    static GTreeInformer* (*informerOfViewer)(CmObject* viewer);

protected:
    void announce();

    CmObject* owner = nullptr;
    int32_t flags = kNotifying;
};

class GSelectionList : public GSelection
{
    CM_DECLARE_REGISTERED_CLASS(GSelectionList, GSelection)

public:
    explicit GSelectionList(CmObject* owner = nullptr);
    GSelectionList(const GSelectionList& other);

    bool add(CmObject* object) override;
    bool removeCurrent(CmIterator* iterator) override;
    bool remove(CmObject* object) override;
    void removeAll() override;
    bool contains(CmObject* object) const override;
    CmIterator* newIterator() const override;
    int32_t getKind() const override { return 1; }

private:
    CmDLinkedList objects;
};

class GTreeSelection : public GSelection
{
    CM_DECLARE_CLASS(GTreeSelection, GSelection)

public:
    explicit GTreeSelection(CmObject* owner = nullptr);
    GTreeSelection(const GTreeSelection& other);

    bool add(CmObject* object) override;
    bool removeCurrent(CmIterator* iterator) override;
    bool remove(CmObject* object) override;
    void removeAll() override;
    bool contains(CmObject* object) const override;
    CmIterator* newIterator() const override;
    CmIterator* newElementIterator() const override;
    int32_t getKind() const override { return 1; }

    const CmLinkedList& getEntries() const { return entries; }
    // What the iteration yields for a selected entry.
    CmObject* mapEntry(GTreeEntry* entry) const;

private:
    CmLinkedList entries;
};

// Yields the objects the selected entries show.
class GTreeSelectionIterator : public CmIterator
{
public:
    explicit GTreeSelectionIterator(const GTreeSelection* selection);
    ~GTreeSelectionIterator() override;

    bool done() const override { return inner->done(); }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override;
    void first() override { inner->first(); }
    void last() override { inner->last(); }
    CmIterator* getInner() const { return inner; }

private:
    const GTreeSelection* selection;
    CmIterator* inner;
};
