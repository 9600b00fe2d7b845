#pragma once
// An option popup that shows the chosen colour of a colour set, and the
// swatch list it opens to pick the default or one of the set's colours.

#include "framework/gui/controls/UOptionPopup.h"
#include "framework/gui/controls/UPopupList.h"
#include "framework/gui/controls/URegionShape.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/window/UView.h"

class UColorSet;

class UColorSetPopupList : public UView, public UPopupClient
{
    CM_DECLARE_CLASS(UColorSetPopupList, UView)

public:
    static constexpr int32_t kSwatchWidth = 22;

    // Entry 0 is the default colour, entry i the set's colour i - 1.
    UColorSetPopupList(int32_t swatchWidth, int32_t height, UColorSet* set, const UColor& defaultColor,
                       bool withNames);
    UColorSetPopupList(const UColorSetPopupList& other);
    ~UColorSetPopupList() override;

    bool draw(const URect& update) override;

    // The entry is the sub-item; the item stays -1.
    bool findItemAt(const UPoint& p, int32_t& item, int32_t& subItem) override;
    bool setItemHighlighted(int32_t item, int32_t subItem, bool on) override;
    bool getSelectedItem(int32_t& item, int32_t& subItem) override;
    // The outline of the popup: the swatch row grown by one pixel and the
    // name area; made on first request and kept.
    FUnknown* getOwnerObject() override;

    int32_t getEntryCount() const;
    int32_t getHighlighted() const { return highlighted; }
    const URect& getSwatchRow() const { return swatchRow; }
    const URect& getNameRect() const { return nameRect; }
    UColor getEntryColor(int32_t entry) const;
    // What the name area shows for the highlighted entry.
    FString getHighlightedName() const;

    // Opens the list with the entry highlighted at the anchor (screen
    // coordinates); the chosen entry, -1 when nothing was chosen.
    static int32_t choose(UColorSet* set, const UColor& defaultColor, const URect& anchor, int32_t entry,
                          int32_t swatchWidth, int32_t height);

private:
    UColorSet* set = nullptr; // referenced
    UColor defaultColor;
    int32_t highlighted = -1;
    URect swatchRow;
    URect nameRect;
    URegionShape* shape = nullptr;
};

class UColorSetPopup : public UOptionPopup
{
    CM_DECLARE_CLASS(UColorSetPopup, UOptionPopup)

public:
    static constexpr int32_t kStyleBits = 0x8200;
    static constexpr int32_t kNoWheel = 0x8000000, kNoPopup = 0x1000000, kTriangle = 0x2000000,
                             kNoDefaultColor = 0x400000, kDrawTest = 0x800000;
    static constexpr int32_t kDefaultColorIndex = 7;

    // The value holds the chosen set index, -1 for the default.
    UColorSetPopup(UColorSet* set, const URect& size, int32_t style, UValue* value);
    UColorSetPopup(const UColorSetPopup& other);
    ~UColorSetPopup() override;

    int32_t notify(FMessage& message) override;
    bool draw(const URect& update) override;
    bool popup() override;

    void setDefaultIndex(int32_t index);
    void setDefaultColor(const UColor& color);
    UColor getDefaultColor() const;
    UColorSet* getColorSet() const { return set; }
    // The colour the control shows; false when it shows none.
    bool getShownColor(UColor& color);

    // The index is set to the chosen entry - 1; false when nothing was chosen.
    static bool chooseFromSet(UColorSet* set, int32_t& index, const UPoint& position, const UColor& color,
                              int32_t swatchWidth, int32_t height);
    // The chosen entry - 1, or the given index when nothing was chosen.
    static int32_t chooseFromSetIndex(UColorSet* set, const UColor& color, const UPoint& position, int32_t index,
                                      int32_t swatchWidth, int32_t height);

private:
    UColorSet* set = nullptr; // referenced
    int32_t defaultIndex = -1;
    UColor explicitDefault;
};
