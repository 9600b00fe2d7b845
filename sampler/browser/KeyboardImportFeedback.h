#pragma once
// Feedback while import items are dragged over the editor's keyboard: the
// keys that will receive the items are outlined, the mapping follows the
// pointer's height and Ctrl/Shift, and the keyboard's tip describes it. The
// drop imports with the options of the last move.

#include <cstdint>
#include <vector>

#include "framework/gui/controls/UStandardDragFeedback.h"
#include "framework/gui/draw/UColor.h"
#include "sampler/browser/ImportOptions.h"

class ImportItems;
class KeyboardView;
class UDrawPort;
class UView;
class VstSampler;

// What the keyboard's and the key-zone view's import feedbacks share.
class ImportDragState
{
public:
    // Takes a reference to the items.
    ImportDragState(ImportItems* items, VstSampler* sampler);
    ~ImportDragState();
    ImportDragState(const ImportDragState&) = delete;
    ImportDragState& operator=(const ImportDragState&) = delete;

    // The drop's first key (both ends), every velocity, the mapping and each item's keys.
    void setMapping(int32_t key, int32_t mode, int32_t keysPerSample);
    // The number of files or zones the items bring.
    int32_t countItems() const;
    // Posts the import into the sampler's program of now: a program taken at
    // the drag's entry may have been replaced (a host's chunk load) and freed
    // since. 2 when posted, else 0.
    int32_t drop();
    // The view's window asks its views for the tip again, at the pointer.
    static void refreshTip(UView* view, const UPoint& local);
    // Modifier bits of the drag's last input.
    static int32_t modifiers();
    // The next key of the white-key or black-key mapping after the key.
    static int32_t nextMappedKey(int32_t mode, int32_t key);
    // The column cut into one band per item, at most one per two pixels of
    // height, each reaching a pixel into the next; none under two pixels.
    static std::vector<URect> velocityBands(const URect& column, int32_t n);
    // Frames the rectangle on the port and joins it into the area.
    static void frame(UDrawPort& port, const URect& r, const UColor& color, URect& area);

    ImportItems* items = nullptr;
    ImportOptions options;
    VstSampler* sampler = nullptr;
    UColor fillColor;
    UColor frameColor;
};

class KeyboardImportFeedback : public UStandardDragFeedback
{
public:
    KeyboardImportFeedback(ImportItems* items, VstSampler* sampler);

    // Chooses the mapping at the point (the keyboard's own coordinates) and outlines its keys.
    void updateFeedback(UDragPack* pack, UView* view, const UPoint& point) override;
    // Lays the mapping into the options without drawing; false at keyboard height 0.
    bool chooseMapping(KeyboardView& keyboard, const UPoint& point);
    // Lets the editor's views take drags of import items; idempotent.
    static void installDragHandler();

    ImportDragState state;

private:
    void draw(KeyboardView& keyboard);
};
