#pragma once
// Ready-made preset controls: a group of a preset list's option menu with
// "Store" and "Remove" buttons, and the modal dialog that deletes and renames
// the user presets of a list on a working copy, which OK puts in place.

#include <cstdint>
#include <vector>

#include "framework/gui/controls/UModalDialog.h"
#include "framework/gui/window/UView.h"

class FPresetList;
class UPresetListValue;
class UPresetOptionMenu;
class UStringList;
class UValue;

class UPresetView : public UView
{
    CM_DECLARE_CLASS(UPresetView, UView)

public:
    static constexpr int32_t kStoreTag = 1000;
    static constexpr int32_t kRemoveTag = 1001;
    static constexpr int32_t kMenuStyle = 0x10020;

    // The pool's list of that name, on the target (attribute snapshots are not used).
    UPresetView(const UPoint& position, CmObject* target, const char* listName, bool compact);
    // The option menu takes a reference on the value.
    UPresetView(const UPoint& position, UPresetListValue* value, bool compact);
    // The copy has no parts of its own.
    UPresetView(const UPresetView& other) : UView(other) {}

    static int32_t getPreferredWidth(bool compact);
    static int32_t getPreferredHeight(bool compact);

    // The Store and Remove buttons.
    void update(CmObject* sender, int32_t code) override;

    UPresetOptionMenu* getOptionMenu() const { return optionMenu; }
    UPresetListValue* getPresetValue() const;

private:
    void build(UPresetListValue* value, bool compact);

    UPresetOptionMenu* optionMenu = nullptr; // a subview
};

class UOrganizePresetsDialog : public UModalDialog
{
    CM_DECLARE_CLASS(UOrganizePresetsDialog, UModalDialog)

public:
    static constexpr int32_t kOkTag = 96547;
    static constexpr int32_t kCancelTag = 96548;
    static constexpr int32_t kRenameTag = 96549;
    static constexpr int32_t kDeleteTag = 96550;

    // A null title is the translated "Organize Presets". The list must
    // outlive the dialog. A folder list's presets are files: its working
    // copy holds only the names, and OK deletes and renames the files.
    UOrganizePresetsDialog(FPresetList* list, const char* title);
    // The copy works on a working copy of its own, without the list view.
    UOrganizePresetsDialog(const UOrganizePresetsDialog& other);
    UOrganizePresetsDialog& operator=(const UOrganizePresetsDialog&) = delete;
    ~UOrganizePresetsDialog() override;

    void update(CmObject* sender, int32_t code) override;

    FPresetList* getWorkingCopy() const { return workingCopy; }
    UStringList* getStringList() const { return names; }

private:
    void renameSelected();
    void deleteSelected();
    void applyToFolderList();

    FPresetList* list = nullptr;        // the caller's
    FPresetList* workingCopy = nullptr; // owned
    UStringList* names = nullptr;       // a subview
    std::vector<int32_t> origin;        // folder lists: the list's index of each working preset
};
