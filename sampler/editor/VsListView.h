#pragma once
// The program list: the sampler's programs, their folders and zones as one
// scrolling tree with tree lines, expand boxes, selection fills and the
// edited program and zone framed. Clicks select and edit, a right click opens
// the program or sample menu, selected zones drag out, and items or files
// dropped on a row are imported into its program or folder.

#include <cstdint>

#include "sampler/editor/EditorToolkit.h"

class IDragFeedback;
class TesselEditor;
class UDragPack;
class VsListView;
class VstSample;
class VstSampler;
class VstSamplerPatch;

// What the list needs from the import layer above the editor: feedbacks for
// drags over it, the package of zones it drags out, and the drop. The layer
// installs it at start-up; without one the list takes no drags.
class IListDragHandler
{
public:
    // The feedback for a drag entering the list, null to refuse it.
    virtual IDragFeedback* makeFeedback(UDragPack* pack, VsListView* view, VstSampler* sampler) = 0;
    // A package of the patch's selected zones, null when none is selected.
    virtual CmObject* packSelectedZones(VstSamplerPatch* patch) = 0;
    // The drop of a drag whose feedback is the list's own: 2 when done, else 0.
    virtual int32_t drop(UDragPack* pack, VsListView* view) = 0;

    static void install(IListDragHandler* handler);
    static IListDragHandler* get();

protected:
    ~IListDragHandler() = default;
};

class VsListView : public CControl
{
    CM_DECLARE_CLASS(VsListView, CControl)
public:
    // Rows a page scrolls by, whatever the view's height.
    static constexpr int32_t kPageRows = 15;
    static constexpr int32_t kIndent = 8;

    struct Row
    {
        VstSamplerPatch* patch = nullptr;
        int32_t zone = -1; // -1 for the patch's own row
        int32_t depth = 0;
        CRect rect;
    };

    VsListView(const CRect& size, CControlListener* listener, int32_t tag, VstSampler* sampler);
    ~VsListView() override;

    // The editor whose menus and commands the clicks use (not counted).
    void setEditor(TesselEditor* e) { editor = e; }

    // UView
    int32_t notify(FMessage& message) override;
    bool onMouseDown(const UPoint& p) override;
    void focusIn() override;
    void focusOut() override;
    bool onDragEnter(const UPoint& where, UDragPack* pack) override;
    bool onDragLeave(const UPoint& where, UDragPack* pack) override;
    bool onDragOver(const UPoint& where, UDragPack* pack) override;
    int32_t onDrop(const UPoint& where, UDragPack* pack) override;

    // CView
    void draw(CDrawContext* context) override;
    using CView::draw;
    void mouse(CDrawContext* context, UPoint& where) override;
    bool onDropFiles(char** paths, int32_t count, int32_t kind, const UPoint& where) override;
    bool onWheel(CDrawContext* context, const UPoint& where, float distance) override;

    virtual void markDirtyUnless(bool clean);
    virtual bool isListView() { return true; }
    virtual void setViewArea(double x, double y, double zoomX, double zoomY);

    // Rows of the patch (1 when closed), or of the whole list for null.
    int32_t countRows(VstSamplerPatch* patch);
    // The row's patch and zone index (-1 for a patch row); false past the list.
    bool findRow(int32_t row, VstSamplerPatch*& patch, int32_t& zone, int32_t* depth = nullptr);
    // The row under a point of the parent's coordinates; false below the last row.
    bool rowAtPoint(const UPoint& where, Row& row);
    double getVisibleFraction();
    void scrollToProgram(VstSamplerPatch* program);

    double getScrollPosition() const { return scrollPosition; }
    double getZoom() const { return zoom; }
    int32_t getRowHeight() const;
    int32_t getFirstVisibleRow();
    int32_t getAnchor() const { return anchor; }
    VstSampler* getSampler() const { return sampler; }
    bool hasFocus() const { return focused; }

    // True when the patch still hangs in the sampler's tree (a chunk load may
    // have replaced the tree since it was found).
    bool isLivePatch(const VstSamplerPatch* patch) const;
    bool isLiveZone(const VstSample* zone) const;

private:
    void drawPatchRow(CDrawContext* context, const Row& row);
    void drawZoneRow(CDrawContext* context, const Row& row);
    void drawAncestorLines(CDrawContext* context, const Row& row, VstSamplerPatch* patch, int32_t levels);
    void selectPatch(VstSamplerPatch* patch);
    void notifyEditor(int32_t code);
    void tellListener();

    // The colours, fixed at construction.
    CColor programLoaded{166, 223, 234, 255};
    CColor folderLoaded{212, 233, 255, 255};
    CColor programNotLoaded{69, 177, 214, 255};
    CColor folderOther{69, 177, 214, 255};
    CColor zoneLoaded = kWhiteCColor;
    CColor zoneNotLoaded{210, 160, 160, 255};
    CColor selection{78, 107, 149, 255};
    CColor focusFrame;
    double scrollPosition = 0.0;
    double zoom = 0.5;
    VstSampler* sampler = nullptr;
    int32_t firstVisibleRow = 0;
    int32_t anchor = -1;
    bool focused = false;
    TesselEditor* editor = nullptr;
    // Zones a press is to drag out, once the press is handled (one reference).
    CmObject* pendingDrag = nullptr;
};
