#pragma once
// The control that picks a device's preset: a value box showing the current
// preset's name. A click offers the presets of the node's bank, as a popup
// menu for a small bank, else as a popup browser: a tree of banks and
// presets under a filter field (the skin's template "PopupPresetBrowser").
// The filter text is shared by every browser of the process.

#include <cstdint>

#include "framework/app/GTreeInformer.h"
#include "framework/core/FString.h"
#include "framework/gui/controls/UValueBox.h"
#include "framework/gui/value/IController.h"

class GTreeEntry;
class PDeviceNode;
class PPresetBank;
class PPresetChoiceInformer;
class UMenu;

// One preset as an entry of the browser. It holds its bank, so a bank the
// studio drops while the browser shows it stays readable.
class PBrowsePreset : public CmObject
{
    CM_DECLARE_CLASS(PBrowsePreset, CmObject)
public:
    PBrowsePreset(PPresetBank* bank, const char* name, int32_t index);
    PBrowsePreset(const PBrowsePreset& other);
    PBrowsePreset& operator=(const PBrowsePreset&) = delete;
    ~PBrowsePreset() override;

    PPresetBank* getBank() const { return bank; }
    const FString& getName() const { return name; }
    int32_t getIndex() const { return index; }

private:
    PPresetBank* bank;
    FString name;
    int32_t index;
};

// The tree of a bank: sub-banks, then presets.
class PPresetInformerBase : public GTreeInformer
{
    CM_DECLARE_CLASS(PPresetInformerBase, GTreeInformer)
public:
    PPresetInformerBase(PPresetBank* bank, int32_t flags);
    PPresetInformerBase(const PPresetInformerBase& other);
    ~PPresetInformerBase() override;

    const char* getTitle(CmObject* object) override;
    bool getEntryIcon(GTreeEntry* entry, bool open, UBitmap*& bitmap) override;
    bool setupColumns(CmObject* object, UColumnList& columns, bool forFolder) override;
    bool mayHaveChildren(CmObject* object, GTreeEntry* parent) override;
    bool getChildObjects(CmObject* object, CmContainer& list, int32_t& outFlags) override;
    int32_t countChildObjects(CmObject* object, bool foldersOnly) override;

    PPresetBank* getRootBank() const { return rootBank; }
    virtual PDeviceNode* getEntryNode(GTreeEntry* entry);
    bool applyEntryPreset(GTreeEntry* entry);
    bool isCurrentPreset(GTreeEntry* entry);

protected:
    static UBitmap* skinBitmap(const char* name);

    PPresetBank* rootBank = nullptr;
};

class PPresetChoiceInformer : public PPresetInformerBase
{
    CM_DECLARE_CLASS(PPresetChoiceInformer, PPresetInformerBase)
public:
    // The selection changed and was not applied yet.
    static constexpr int32_t kSelectionPending = 0x20;
    // Informer style: no renaming, no dragging.
    static constexpr int32_t kStyle = 3;

    PPresetChoiceInformer(PPresetBank* bank, PDeviceNode* owner);
    PPresetChoiceInformer(const PPresetChoiceInformer& other);
    ~PPresetChoiceInformer() override;

    bool getEntryIcon(GTreeEntry* entry, bool open, UBitmap*& bitmap) override;
    bool mayHaveChildren(CmObject* object, GTreeEntry* parent) override;
    int32_t countChildObjects(CmObject* object, bool foldersOnly) override;
    bool getChildEntries(GTreeEntry* entry, CmContainer& list, int32_t& outFlags) override;
    PDeviceNode* getEntryNode(GTreeEntry* entry) override;
    void selectionChanged(CmObject* viewer, int32_t code, intptr_t argument) override;
    // A click in the tree column reaches it as a cell edit: kind 1 is a double click.
    bool editCell(GTreeEntry* entry, const URect& cell, int32_t columnId, CmObject* viewer, int32_t kind) override;
    int32_t notify(FMessage& message) override;
    void update(CmObject* sender, int32_t code) override;

    bool onEntryClick(GTreeEntry* entry, int32_t clickFlags);
    // Expands what the filter shows and selects the current preset; the tree
    // then takes the keys unless told otherwise.
    void refreshTree(bool focusTree = true);
    void setFilter(const char* text);
    void closePopup();

    // The filter text of every browser; empty at start.
    static const FString& getFilter();
    // A case-insensitive substring test of its own: the process-wide default
    // comparison stays as it is while the tree is built.
    static bool matchesFilter(const char* text);

private:
    void redrawViewers(bool resize);
    bool hasMatchingPreset(PPresetBank* bank);
    void collectMatchingBanks(PPresetBank* bank, CmContainer& list, int32_t depth);

    PDeviceNode* owner = nullptr;
};

class PPresetChoice : public UValueBox
{
    CM_DECLARE_CLASS(PPresetChoice, UValueBox)
public:
    // A bank with more presets of its own (or with sub-banks) opens the browser.
    static constexpr int32_t kMenuLimit = 30;
    static constexpr int32_t kBrowserWidth = 230;
    // Renaming by double click needs this style bit.
    static constexpr int32_t kRenameStyle = 0x800;
    // The mark that matches no menu item.
    static constexpr int32_t kNoMark = int32_t(0xFA0A1F01);

    // The owner is the controller face of the device node the control shows.
    PPresetChoice(const URect& rect, int32_t style, IController* owner);
    PPresetChoice(const PPresetChoice& other);
    PPresetChoice& operator=(const PPresetChoice&) = delete;
    ~PPresetChoice() override;

    void bindValue();
    bool onMouseDown(const UPoint& p) override;
    bool isFocusable() override { return focusable && UValueBox::isFocusable(); }
    void focusOut() override;
    bool doPresetChoice();
    bool openBrowser(const UPoint& screen);
    // Where the browser opens for a point (the control's lower left corner) on the screen.
    static URect browserRect(const URect& screenRect, const UPoint& point);

    PDeviceNode* getNode() const;
    PPresetChoiceInformer* getInformer() const { return informer; }
    IController* getControllerFace() { return &face; }
    UView* getBrowserView() const { return browserView; }

private:
    class Face : public IController
    {
    public:
        explicit Face(PPresetChoice& control) : control(control) {}
        uint32_t addRef() override { return uint32_t(control.addReference()); }
        uint32_t release() override { return uint32_t(control.removeReference()); }
        CmObject* getObject() override { return nullptr; }
        UValue* getParameter(const char*) override { return nullptr; }
        UView* createView(UIViewElement* element, UIDescription* description) override;
        UView* verifyView(UView* view, UIViewElement* element) override;

    private:
        PPresetChoice& control;
    };

    void releaseInformer();

    Face face{*this};
    IController* owner = nullptr;
    PPresetChoiceInformer* informer = nullptr;
    UView* browserView = nullptr;
    bool focusable = false;
};
