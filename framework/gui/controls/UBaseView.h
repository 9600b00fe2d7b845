#pragma once
// The container of one self-contained piece of the interface (a page, an
// editor, a browser). It lives embedded where the skin placed it or in a
// floating window of its own: 1 a document window, 2 a panel, 3 a pop-up
// window, 5 a dialog; 0 is embedded and 4 restores the mode last chosen
// ("State" in its settings group). While it is the only content of its
// window it stands for that window (title, geometry, visibility). Messages it
// does not take go to its controller, which also controls its windows.

#include "framework/gui/draw/UPen.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UWindow.h"

class FDefaults;
class UScheme;

class UBaseView : public UView
{
    CM_DECLARE_CLASS(UBaseView, UView)

public:
    enum Mode : int32_t
    {
        kEmbedded = 0,
        kDocumentMode = 1,
        kPanelMode = 2,
        kPopupMode = 3,
        kRestoreMode = 4,
        kDialogMode = 5,
    };
    // The context menu's entry that swaps a document window and a panel.
    static constexpr int32_t kAlwaysOnTopCommand = 111000;

    UBaseView(const URect& rect, int32_t style, const FString& name);
    UBaseView();
    UBaseView(const UBaseView& other);
    ~UBaseView() override;

    void setController(IController* controller);
    IController* getController() const { return controller; }

    // Answers the new window, or null: for mode 0 (the window it left is gone),
    // for a mode outside 0 to 5, or when the window cannot be made.
    UWindow* setWindowMode(int32_t mode, bool fitOnScreen, bool show);
    int32_t getWindowMode() const { return windowMode; }
    // The window style its own windows are made with.
    int32_t getStyle() const { return style; }
    void setStyle(int32_t value) { style = value; }
    void setWindowModeValue(int32_t mode) { windowMode = mode; }
    bool setDefaultWindowMode(int32_t mode, bool overwrite);
    void setSettingsKey(const FString& key) { settingsKey = key; }
    const FString& getSettingsKey() const { return settingsKey; }
    int32_t getModeFlags() const { return modeFlags; }

    UWindow* getOwnWindow();
    virtual bool closeWindow();
    void setName(const FString& text) override;
    virtual void setIdentifier(const FString& text);
    const FString& getIdentifier() const { return identifier; }
    void setTemplateName(const FString& text) { templateName = text; }
    const FString& getTemplateName() const { return templateName; }

    bool show() override;
    bool hide() override;
    void toFront();
    void getPosition(UPoint& out);
    void setPosition(const UPoint& p);
    void getExtent(UPoint& out);
    void setExtent(const UPoint& p);
    void setSizeLimits(const URect& limits);
    const URect& getSizeLimits() const { return sizeLimits; }
    void setNormalRect(const URect& r);
    void setBackground(const UBrush& brush);
    void setWindowStateFrozen(bool on);
    UScheme* getScheme() override;
    void setScheme(UScheme* s) { scheme = s; }

    void setPositionSet(bool on) { setOwnFlag(kPositionSet, on); }
    bool isPositionSet() const { return ownFlags & kPositionSet; }
    void setHasBackground(bool on) { setOwnFlag(kHasBackground, on); }
    bool hasBackground() const { return ownFlags & kHasBackground; }
    void setActivateOnClick(bool on) { setOwnFlag(kActivateOnClick, on); }
    bool isActivateOnClick() const { return ownFlags & kActivateOnClick; }
    void enableActivateOnClick() { setActivateOnClick(true); }
    bool activateController();

    // The skin layer finds the window outline its description links to a
    // template; the window that holds the view wears it.
    using TemplateLinkFinder = IWindowShape* (*)(const FString& templateName);
    static void setTemplateLinkFinder(TemplateLinkFinder finder);
    IWindowShape* getTemplateLink();

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;
    int32_t notify(FMessage& message) override;
    bool resizeChild(UView* child, const URect& r, bool invalidate) override;
    bool attached(UView* parent) override;
    bool removed(UView* parent) override;
    bool onMouseDown(const UPoint& p) override;

private:
    enum OwnFlags : int32_t
    {
        kPositionSet = 0x1,
        kHasBackground = 0x2,
        kActivateOnClick = 0x4,
    };
    static constexpr int32_t kRestoredFromSettings = 0x1;

    void setOwnFlag(int32_t bit, bool on) { ownFlags = on ? (ownFlags | bit) : (ownFlags & ~bit); }
    bool isContentOf(UWindow* window);
    FDefaults* settingsGroup();
    UWindow* embed();
    int32_t passToController(FMessage& message);
    bool controllerIsOwn(UWindow* window);

    int32_t style = 0;
    int32_t windowMode = kEmbedded;
    int32_t modeFlags = 0;
    FString settingsKey;
    FString identifier;
    IController* controller = nullptr;
    FString templateName;
    URect normalRect;
    URect sizeLimits;
    UBrush background;
    int32_t ownFlags = 0;
    UScheme* scheme = nullptr;
};
