#pragma once
// The windows browser: the program's open windows as a tree over the
// desktop, with commands that bring one to the front, or minimize, restore
// or close the selected windows, their child windows too, or all of them.
// With document windows inside the frame window it runs as a modal dialog;
// in the other window modes as a document window, of which there is one.

#include <cstdint>
#include <vector>

#include "framework/app/GTreeInformer.h"
#include "framework/gui/controls/UDocWindow.h"
#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UView.h"

class GTreeView;
class UStringListValue;

// The desktop's window tree: every window's children are its child windows.
class GWindowsInformer : public GTreeInformer
{
    CM_DECLARE_CLASS(GWindowsInformer, GTreeInformer)

public:
    // Builds the whole tree and follows the desktop's changes.
    GWindowsInformer();
    GWindowsInformer(const GWindowsInformer& other);
    ~GWindowsInformer() override;

    // The desktop announced a change: the tree is read anew.
    void update(CmObject* sender, int32_t code) override;
    const char* getTitle(CmObject* object) override;
    int32_t getIcon(CmObject* object, bool open, UBitmap*& bitmap) override;
    bool mayHaveChildren(CmObject* object, GTreeEntry* parent) override;
    bool getChildObjects(CmObject* object, CmContainer& list, int32_t& outFlags) override;
    // A double click brings the entry's window to the front.
    bool editCell(GTreeEntry* entry, const URect& cell, int32_t columnId, CmObject* viewer, int32_t kind) override;
};

class GWindowsBrowserView : public UView
{
    CM_DECLARE_CLASS(GWindowsBrowserView, UView)

public:
    // Tags of the controls.
    static constexpr int32_t kMinimize = 1000;
    static constexpr int32_t kRestore = 1001;
    static constexpr int32_t kCloseWindows = 1002;
    static constexpr int32_t kCascade = 1003;
    static constexpr int32_t kActivate = 1004;
    // The scopes of the commands.
    enum Mode : int32_t { kSelected = 0, kCascaded = 1, kAll = 2 };

    explicit GWindowsBrowserView(const URect& size);
    // Shares the informer and the mode value, each with a reference of its own.
    GWindowsBrowserView(const GWindowsBrowserView& other);
    ~GWindowsBrowserView() override;

    // The buttons report here.
    void update(CmObject* sender, int32_t code) override;

    GWindowsInformer* getInformer() const { return informer; }
    UStringListValue* getMode() const { return mode; }
    GTreeView* getTreeView() const { return treeView; }

private:
    // The windows the commands act on: in "All" the whole tree below the desktop.
    std::vector<UWindow*> commandWindows(bool all) const;
    void closeWindows();

    GWindowsInformer* informer = nullptr;
    UStringListValue* mode = nullptr;
    GTreeView* treeView = nullptr; // in the view tree
};

class GWindowsBrowserWindow : public UDocWindow
{
    CM_DECLARE_CLASS(GWindowsBrowserWindow, UDocWindow)

public:
    static constexpr const char* kDefaultsGroup = "GWindowsBrowser";

    // At its stored place, else placed by the desktop; shows itself.
    GWindowsBrowserWindow();
    GWindowsBrowserWindow(const GWindowsBrowserWindow& other) = default;
    // Stores the restored place and size.
    ~GWindowsBrowserWindow() override;

    // "OK" and a cancel close the window.
    void update(CmObject* sender, int32_t code) override;
};

class GWindowsBrowserDialog : public UModalDialog
{
    CM_DECLARE_CLASS(GWindowsBrowserDialog, UModalDialog)

public:
    GWindowsBrowserDialog();
    GWindowsBrowserDialog(const GWindowsBrowserDialog& other) = default;
    ~GWindowsBrowserDialog() override = default;

    // "OK" activates the first selected window; both it and a cancel close.
    void update(CmObject* sender, int32_t code) override;
};

// What the window menu's "Windows..." does: the modal dialog in frame mode,
// else the one browser window to the front (made when there is none).
void openWindowsBrowser();
