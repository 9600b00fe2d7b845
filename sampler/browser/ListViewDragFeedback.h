#pragma once
// Feedback while something is dragged over the program list: the row under
// the pointer is framed, the text says what a drop there does ("Move 2
// Samples", "Import 3 items" and "(Merge)" or "(Replace)"), and the import
// options of the last move are what the drop imports with. Zones dragged out
// of a list get ListViewSamplesFeedback, everything else that yields import
// items ListViewImportFeedback.

#include <cstdint>

#include "framework/gui/controls/UStandardDragFeedback.h"
#include "sampler/browser/ImportOptions.h"

class ImportItems;
class VsListView;
class VstSampler;
class VstSamplesPack;

class ListViewDragFeedback : public UStandardDragFeedback
{
public:
    // Takes over the caller's reference to the items (null for none).
    ListViewDragFeedback(VstSampler* sampler, ImportItems* items);
    ~ListViewDragFeedback() override;
    ListViewDragFeedback(const ListViewDragFeedback&) = delete;
    ListViewDragFeedback& operator=(const ListViewDragFeedback&) = delete;

    // The modifiers choose copy, merge and the new folder; the row under the point becomes the target.
    void updateFeedback(UDragPack* pack, UView* view, const UPoint& point) override;
    // The same without drawing: the modifier bits are the framework's (1 Shift, 2 Alt, 4 Ctrl).
    void chooseOptions(UDragPack* pack, int32_t modifiers);
    virtual VstSamplesPack* getSamplesPack() { return nullptr; }
    virtual void updateText() {}

    // The drop of the drag on the list: 2 when imported or started, else 0.
    int32_t drop(UDragPack* pack, VsListView* view);

    ImportOptions& getOptions() { return options; }
    ImportItems* getItems() const { return items; }
    bool isIntoNewFolder() const { return intoNewFolder; }
    bool isCopy() const { return copy != 0; }
    bool hasProgram() const { return hasProgramItem != 0; }

    // Lets the program list take drags and drag zones out; idempotent.
    static void installListDragHandler();

protected:
    ImportOptions options;
    ImportItems* items = nullptr;
    uint8_t copy = 0;
    uint8_t hasProgramItem = 0;
    bool intoNewFolder = false;
    VstSampler* sampler = nullptr;
};

class ListViewSamplesFeedback : public ListViewDragFeedback
{
public:
    ListViewSamplesFeedback(VstSampler* sampler, VstSamplesPack* pack);
    ~ListViewSamplesFeedback() override;

    VstSamplesPack* getSamplesPack() override { return pack; }
    void updateText() override;
    // Every zone of the pack still hangs in the sampler's tree.
    bool zonesAreLive() const;

private:
    VstSamplesPack* pack = nullptr;
};

class ListViewImportFeedback : public ListViewDragFeedback
{
public:
    ListViewImportFeedback(VstSampler* sampler, ImportItems* items);
    void updateText() override;
};
