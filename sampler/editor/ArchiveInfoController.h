#pragma once
// The information dialog of content archives: the controller answers the
// skin's "ArchiveInfoDialog" template (the texts as named values, buttons
// that pick the picture and the icon, conditions, the two image views), and
// two functions show one description, or several behind an option menu.
//
// What the user changes is kept on a working copy of the description and
// written into it only when the dialog is accepted: Cancel leaves the texts,
// the GUID and the pictures as they were.

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/gui/value/UValueContainer.h"

class ArchiveInfo;
class UBitmap;
class UImage;

class ArchiveInfoController : public CmObject, public UValueContainer
{
    CM_DECLARE_CLASS(ArchiveInfoController, CmObject)

public:
    enum Mode : int32_t
    {
        kCanEdit = 0x1,      // the texts can be edited and are written back
        kExtended = 0x2,     // the template's condition "extended"
        kPathEnabled = 0x4,  // the "Path" value is enabled
    };
    enum Tag : int32_t
    {
        kSelectImage = 100,
        kSelectIcon = 101,
        kGuid = 102,
    };
    // Sizes of the pictures when the template has no view for them.
    static constexpr int32_t kDefaultIconSize = 16;
    static constexpr int32_t kDefaultImageSize = 128;

    // Holds a reference on the description.
    ArchiveInfoController(ArchiveInfo* info, int32_t mode);
    ArchiveInfoController(const ArchiveInfoController& other);
    ArchiveInfoController& operator=(const ArchiveInfoController&) = delete;
    ~ArchiveInfoController() override;

    // "extended", "canEdit", "hasWebsite", "archive-image", "archive-icon".
    bool checkCondition(const char* name) override;
    // The image views "archive-image" and "archive-icon"; null for any other node.
    UView* createView(UIViewElement* element, UIDescription* description) override;
    // The GUID entered, and the picture and icon buttons.
    void update(CmObject* sender, int32_t code) override;

    // Writes the edits into the description: the texts when editable (never
    // "Path"), the GUID and the pictures picked. The dialogs call it when
    // the user accepts.
    void applyEdits();

    ArchiveInfo* getInfo() const { return info; }
    // The description as edited so far.
    ArchiveInfo* getEdited() const { return edited; }
    int32_t getMode() const { return mode; }
    UImage* getImageView() const { return imageView; }
    UImage* getIconView() const { return iconView; }

    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return this; }
    int32_t notify(FMessage& message) override { return CmObject::notify(message); }

private:
    void makeValues();
    // Lets the user pick the picture (kSelectImage) or the icon (kSelectIcon).
    void selectPicture(int32_t tag);

    ArchiveInfo* info = nullptr;
    ArchiveInfo* edited = nullptr;
    int32_t mode = 0;
    UImage* imageView = nullptr; // owned by the view tree
    UImage* iconView = nullptr;  // owned by the view tree
    bool imagePicked = false;
    bool iconPicked = false;
};

// The picture of that name of a description as a bitmap (decoded from the
// stored file, constant alpha 255), with a reference for the caller; null
// when there is none or it does not decode.
UBitmap* createArchiveBitmap(const ArchiveInfo& info, const char* name);

// One description in a modal dialog built from "ArchiveInfoDialog", with
// Cancel when editable. False without the template or when cancelled.
bool editArchiveInfo(ArchiveInfo* info, const char* title, int32_t mode);
// Several descriptions, one pane each, chosen with an option menu; the
// selected one (when in the list) is shown first. False for an empty list.
bool showArchiveInfoDialog(const std::vector<ArchiveInfo*>& infos, const char* title, int32_t mode,
                           ArchiveInfo* selected);
