#pragma once
// The look of the GUI in one object: 39 named colours (each as a pen and a
// brush), 14 named fonts, 16 named metrics, a default transparent colour for
// bitmaps and further named colours a skin may add. Views ask their scheme for
// colours, fonts and sizes, and the scheme draws the standard frames, buttons,
// tabs, menu items and marks. The process keeps a default, a dialog and a menu
// scheme (one reference each) and a current scheme (no reference).

#include <vector>

#include "framework/gui/draw/UPen.h"
#include "framework/gui/draw/UFont.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/window/USchemeSkin.h"

class UControl;
class UDrawPort;
class UMenuItem;
class UValue;

// Slots of the scheme's standard colours, brushes and fonts that the controls draw with.
namespace schemeslot {
inline constexpr int32_t kColorButtonFace = 0, kColorLabel = 20, kColorLabelInactive = 21;
inline constexpr int32_t kBrushButtonFace = 0, kBrushWindowBack = 17, kBrushPanelStrip = 38;
inline constexpr int32_t kFontLabel = 1, kFontSmallLabel = 2, kFontLargeData = 6, kFontTab = 10;
} // namespace schemeslot

class UScheme : public CmObject
{
    CM_DECLARE_CLASS(UScheme, CmObject)
public:
    static constexpr int32_t kColorCount = 39, kFontCount = 14, kMetricCount = 16;

    // Frame types of drawFrame.
    enum FrameType : int32_t
    {
        kFrameOutline = -3,
        kFrameRoundFill = -2,
        kFrameFill = -1,
        kFrameBevel = 0,
        kFrameBevelScrollCorner = 1,
        kFrameGroup = 2,
        kFrameEtchedGroup = 3,
        kFrameButton = 4,
        kFramePressedButton = 5,
        kFramePressedHighlighted = 6,
        kFrameDataField = 7,
        kFrameDialogField = 8,
        kFrameRaised = 9,
        kFrameFlat = 10,
        kFramePlainGroup = 11,
        kFramePlainGroup2 = 12,
        kFrameTabSelected = 13,
        kFrameTab = 14,
        kFrameBottomTabSelected = 15,
        kFrameBottomTab = 16,
        kFrameDivider = 17,
    };
    // Menu item state bits of drawMenuItem.
    static constexpr int32_t kMenuChecked = 1, kMenuDefault = 2, kMenuDisabled = 4, kMenuGrayed = 8,
                             kMenuSelected = 16;
    // Frame controls of drawSystemFrameControl (the system's numbering).
    static constexpr int32_t kFrameControlMenu = 2;   // DFC_MENU
    static constexpr int32_t kMenuCheckState = 0x1;   // DFCS_MENUCHECK

    UScheme();
    UScheme(const UScheme& other);
    ~UScheme() override;

    // ---- Process-wide schemes ----
    // The current scheme, else the default scheme; no reference added.
    static UScheme* getCurrent();
    static void setCurrent(UScheme* scheme);
    static UScheme* getDefault() { return defaultScheme; }
    static UScheme* getDialog() { return dialogScheme; }
    static UScheme* getMenu() { return menuScheme; }
    // The scheme dialogs are built with: the dialog scheme, else the current one.
    static UScheme* getDialogOrCurrent() { return dialogScheme ? dialogScheme : getCurrent(); }
    // A named metric of that scheme; 0 without any scheme.
    static int32_t getDialogMetric(const char* name)
    {
        UScheme* scheme = getDialogOrCurrent();
        return scheme ? scheme->getMetric(findMetricIndex(name)) : 0;
    }
    // Each slot holds one reference: the new scheme gains one, the old loses its own.
    static void setDefault(UScheme* scheme);
    static void setDialog(UScheme* scheme);
    static void setMenu(UScheme* scheme);

    // The system's colours changed: the default scheme reloads them unless a
    // skin or theme customized it, and so does a dialog scheme of its own.
    static void systemColorsChanged();

    // ---- Names (compared byte for byte) ----
    static int32_t findColorIndex(const char* name);
    static int32_t findFontIndex(const char* name);
    static int32_t findMetricIndex(const char* name);
    static const char* getColorName(int32_t index);
    static const char* getFontName(int32_t index);
    static const char* getMetricName(int32_t index);

    // ---- Virtual operations, in their slot order ----
    virtual bool findNamedColor(const char* name, UColor& out);
    virtual const UColor& getColor(int32_t index);
    virtual const UBrush& getBrush(int32_t index);
    virtual const UPen& getPen(int32_t index);
    virtual const UFont& getFont(int32_t index);
    // A new control of type 0 to 5 from the factory the controls layer
    // installs; null for other types or without a factory.
    virtual UControl* createControl(int32_t type, const URect& r, int32_t style, UValue* value, const char* title);
    virtual bool drawFrame(UDrawPort& port, const URect& r, int32_t type, const char* title);
    virtual int32_t getMetric(int32_t index);
    virtual int32_t setMetric(int32_t index, int32_t value);
    virtual void drawBevel(UDrawPort& port, const URect& r, bool scrollCorner);
    virtual void drawGroupFrame(UDrawPort& port, const URect& r, const char* title);
    virtual void drawEtchedGroupFrame(UDrawPort& port, const URect& r, const char* title);
    virtual void drawButton(UDrawPort& port, const URect& r, const char* title);
    virtual void drawPressedButton(UDrawPort& port, const URect& r, const char* title, bool highlighted);
    // The rectangle is inclusive: right and bottom are its last column and row.
    virtual void drawButtonBorder(UDrawPort& port, const URect& r, bool pressed);
    virtual void drawDataField(UDrawPort& port, const URect& r);
    virtual void drawDialogField(UDrawPort& port, const URect& r);
    virtual void drawRaisedFrame(UDrawPort& port, const URect& r);
    virtual void drawFlatFrame(UDrawPort& port, const URect& r);
    virtual void drawPlainGroupFrame(UDrawPort& port, const URect& r, bool flag);
    virtual void drawTab(UDrawPort& port, const URect& r, bool selected);
    virtual void drawBottomTab(UDrawPort& port, const URect& r, bool selected);
    virtual void drawDivider(UDrawPort& port, const URect& r);
    virtual void drawSeparator(UDrawPort& port, const URect& r, bool sidesOnly);
    virtual void drawProgressBar(UDrawPort& port, const URect& r, float fraction, const char* text);
    virtual void drawProgressBarWith(UDrawPort& port, const URect& r, float fraction, const char* text,
                                     const UBrush& fill, const UFont& font);
    virtual void drawRaisedPanelFrame(UDrawPort& port, const URect& r);
    virtual void drawColumnTitle(UDrawPort& port, const URect& r, const char* text);
    virtual void drawSortMarker(UDrawPort& port, const URect& r, bool down);
    virtual void measureMenuItem(UMenuItem& item, UPoint& size);
    virtual void drawMenuItem(UMenuItem& item, UDrawPort& port, const URect& r, int32_t state);
    virtual void drawPanelFrame(UDrawPort& port, const URect& r, bool raised);
    virtual void drawCross(UDrawPort& port, const URect& r, const UColor& color);
    virtual void drawCheckBox(UDrawPort& port, const URect& r, bool checked, const UColor& crossColor, int32_t size);
    virtual void drawCheckMark(UDrawPort& port, const URect& r, const UColor& color);
    virtual bool loadSystemColors();
    virtual bool loadSystemMetrics();

    // ---- Named colours ----
    void setNamedColor(const char* name, const UColor& color);
    void getNamedColor(const char* name, int32_t standardIndex, UColor& out);
    void getNamedColorRGB(const char* name, int32_t rgb, UColor& out);
    void getNamedOrSchemeColor(const char* name, int32_t entry, UColor& out);
    int32_t countNamedColors() const { return int32_t(namedColors.size()); }
    // A process-wide colour given the new hue when the scheme has a named
    // colour of that name (stored back, and into the current skin description).
    static const UColor& setNamedColorHue(const char* name, int32_t hue, UScheme& scheme);

    UColor& getTransparentColor() { return transparentColor; }
    void setTransparentColor(const UColor& color) { transparentColor = color; }
    bool isCustomized() const { return customized; }

    // ---- System, skin and theme ----
    bool updateFromSystem();
    bool applySkinResources(USkinSchemeElement* element);
    bool applyColorTheme(const USchemeColorTheme& theme);
    void exportColors(USkinSchemeElement* element, bool replace);
    void exportMetrics(USkinSchemeElement* element, bool replace);
    void exportFonts(USkinSchemeElement* element, bool replace);

    // Draws a frame control of the system (type and state as the system
    // numbers them) as a black mark on whatever lies below.
    static void drawSystemFrameControl(UDrawPort& port, const URect& r, int32_t type, int32_t state);

    // The controls layer fills the factory of createControl.
    using ControlFactory = UControl* (*)(int32_t type, const URect& r, int32_t style, UValue* value,
                                         const char* title);
    static void setControlFactory(ControlFactory factory) { controlFactory = factory; }
    static USchemeSkinHooks skinHooks;

protected:
    // Pen i and brush i get the colour.
    void setEntryColor(int32_t index, const UColor& color);

    UPen pens[kColorCount];
    UBrush brushes[kColorCount];
    UFont fonts[kFontCount];
    int32_t metrics[kMetricCount];
    UColor transparentColor;
    bool customized = false;
    std::vector<USkinColorEntry*> namedColors; // owned, in insertion order

private:
    void clearNamedColors();

    static UScheme* defaultScheme;
    static UScheme* dialogScheme;
    static UScheme* menuScheme;
    static UScheme* currentScheme;
    static ControlFactory controlFactory;
};
