#pragma once
// The base of the editing tools: what a press does in a viewer, the cursor
// the viewer shows, and how the tool presents itself (name, title, icon,
// options). Viewers work on their own copies; an edit unit installs them.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FString.h"

class GViewer;
class UCursor;
class UPoint;

// One option of a tool: a mode with its own name, icon and cursor.
class GToolOption : public CmObject
{
    CM_DECLARE_CLASS(GToolOption, CmObject)

public:
    GToolOption(const char* name, int32_t tag, CmObject* icon, UCursor* cursor)
        : name(name ? name : ""), tag(tag), icon(icon), cursor(cursor)
    {
    }
    GToolOption(const GToolOption& other) = default;

    const FString& getName() const { return name; }
    int32_t getTag() const { return tag; }
    CmObject* getIcon() const { return icon; }
    UCursor* getCursor() const { return cursor; }

private:
    FString name;
    int32_t tag;
    CmObject* icon;   // not counted
    UCursor* cursor;  // not counted
};

class GTool : public CmObject
{
    CM_DECLARE_CLASS(GTool, CmObject)

public:
    static constexpr int32_t kHidden = 0x2;
    static constexpr int32_t kCrossHair = 0x8;

    explicit GTool(GViewer* viewer = nullptr) : viewer(viewer) { options.setOwnership(CmContainer::kOwned); }
    // Flags, options, the current option and the cursor mode; no viewer.
    GTool(const GTool& other);
    GTool& operator=(const GTool&) = delete;

    virtual void setViewer(GViewer* value) { viewer = value; }
    virtual GViewer* getViewer() const { return viewer; }
    virtual void trackMouse(const UPoint&, bool) {}
    // With a reference for the caller, or null for the system arrow.
    virtual UCursor* getCursor(const UPoint& p);
    virtual CmObject* getIcon();
    virtual const char* getTitle() { return nullptr; }
    virtual int32_t getSelectionKind() { return 0; }
    virtual const char* getName() { return nullptr; }
    // Makes the tag current.
    virtual void setOption(int32_t tag) { currentOption = tag; }

    // Appends an option; the first one becomes current.
    void addOption(const char* name, int32_t tag, CmObject* icon, UCursor* cursor);
    int32_t countOptions() const { return options.count(); }
    GToolOption* getOption(int32_t index) const;
    // The current option's index, -1 when none.
    int32_t getOptionIndex() const;
    // Nothing when there is no option at the index.
    void selectOptionByIndex(int32_t index);
    int32_t getCurrentOption() const { return currentOption; }
    // True when the state changed.
    bool setCursorState(int32_t state);
    int32_t getCursorState() const { return cursorMode; }

    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }
    bool isHidden() const { return flags & kHidden; }
    int32_t getModifiers() const { return modifiers; }
    void setModifiers(int32_t value) { modifiers = value; }

protected:
    int32_t modifiers = 0;
    int32_t flags = 0;
    GViewer* viewer = nullptr; // not counted
    CmLinkedList options;
    int32_t currentOption = 0;
    int32_t cursorMode = 0;
};
