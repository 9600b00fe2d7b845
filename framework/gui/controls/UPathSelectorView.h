#pragma once
// A compound view for a file or folder path: an optional label, a text field
// that shows and edits the path as text, and an optional button that browses
// for it with the file selector.

#include "framework/core/CmLinkedList.h"
#include "framework/gui/window/UView.h"

class FFileType;
class FNPath;
class UControl;
class UValue;

class UPathSelectorView : public UView
{
    CM_DECLARE_CLASS(UPathSelectorView, UView)

public:
    enum Flags : int32_t
    {
        kLabelAbove = 0x01,
        kAltFieldStyle = 0x02, // the field's style 0x89 instead of 0x81
        kMustExist = 0x04,     // typed paths are taken only when they exist; browsing opens existing items
        kKindMask = 0xF0,
        kFileKind = 0x10,      // exactly this in the kind bits: a file path; the button browses for files
    };
    static constexpr int32_t kBrowseTag = 101;

    // Without a value the view edits a string value of its own; without a
    // path it starts from an empty one of its kind.
    UPathSelectorView(const URect& size, int32_t flags, FNPath* path, const char* label, const char* buttonTitle,
                      UValue* value);
    // Shares the path and the text value; a copy has no sub-views and so no button.
    UPathSelectorView(const UPathSelectorView& other);
    ~UPathSelectorView() override;

    void update(CmObject* sender, int32_t code) override;
    void autoSize(int32_t h, int32_t v) override;
    virtual bool isPathEnabled();

    FNPath* getPathValue() const { return path; }
    bool hasPath() const;
    // Null is ignored.
    void setPath(FNPath* newPath);
    // Shows the path's text in the field.
    void applyPath();
    // Takes the field's text as the path (with kMustExist only an existing item).
    void takeText();
    void addFileType(const FFileType& type);
    bool isPathAcceptable(FNPath* candidate) const;
    bool isFolderMode() const { return (flags & kKindMask) != kFileKind; }
    void setPathEnabled(bool state);

    int32_t getFlags() const { return flags; }
    UValue* getTextValue() const { return textValue; }
    UControl* getBrowseButton() const { return browseButton; }
    CmLinkedList& getFileTypes() { return fileTypes; }

private:
    void layout(const char* label, const char* buttonTitle);
    void browse();
    bool itemExists(FNPath* candidate) const;

    int32_t flags = 0;
    FNPath* path = nullptr;        // one reference
    UValue* textValue = nullptr;   // one reference; the view is its dependent
    UControl* browseButton = nullptr; // a sub-view
    CmLinkedList fileTypes;
};
