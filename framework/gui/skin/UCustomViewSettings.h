#pragma once
// What a user-arranged custom view may show: its items (each names the
// template of its view), the variants the whole view can switch to, and the
// user's arrangement, kept in the defaults pool and offered as preset data.
// The settings build the custom view's children and stand as the controller
// of the views they make, passing on to the custom view's own controller.

#include <cstdint>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/gui/value/IController.h"

class FAttributes;
class UCustomView;
class UCustomViewLayouts;
class UICustomItemElement;
class UICustomSettingsElement;
class UIDescription;
class UIElement;
struct UKeyCode;
class URowColumnLayout;
class UView;

// Objects whose state preset lists keep and give back.
class IPresetHolder
{
public:
    // A new data object with the caller's reference, or null.
    virtual CmObject* getPresetData() = 0;
    virtual bool setPresetData(CmObject* data) = 0;

protected:
    ~IPresetHolder() = default;
};

class UCustomSettingsItem : public CmObject
{
    CM_DECLARE_CLASS(UCustomSettingsItem, CmObject)

public:
    enum Style : uint16_t
    {
        kFixed = 0x1,
        kHidden = 0x2,
        kVariant = 0x8,
        kSizable = 0x10,
        kFloating = 0x20,
    };

    UCustomSettingsItem(const char* name = nullptr, const char* title = nullptr, const char* condition = nullptr,
                        uint16_t style = 0);
    UCustomSettingsItem(const UCustomSettingsItem& other) = default;

    const FString& getName() const { return name; }
    const FString& getTitle() const { return title; }
    const FString& getCondition() const { return condition; }
    const FString& getAlternative() const { return alternative; }
    void setAlternative(const char* text) { alternative.assign(text ? text : ""); }
    uint16_t getStyle() const { return style; }
    bool isFixed() const { return style & kFixed; }
    bool isHidden() const { return style & kHidden; }
    void setHidden(bool state) { style = state ? uint16_t(style | kHidden) : uint16_t(style & ~kHidden); }

private:
    FString name;
    FString alternative;
    FString title;
    FString condition;
    uint16_t style;
};

class UCustomViewSettings : public CmObject, public IPresetHolder
{
    CM_DECLARE_CLASS(UCustomViewSettings, CmObject)

public:
    enum Style : uint16_t
    {
        kGrouping = 0x1,
        kReorder = 0x2,
        kSizeWindow = 0x4,
        kExtended = 0x8,
        kNoMenu = 0x10,
        kVertical = 0x20,
        kCommands = 0x80,
        kDefaultLayout = 0x100,
        kSeparators = 0x200,
    };
    static constexpr const char* kSetupKey = "Setup";
    static constexpr const char* kVariantKey = "Variant";
    static constexpr const char* kHiddenKey = "Hidden";
    static constexpr const char* kOrderKey = "Order";

    UCustomViewSettings(const char* name = nullptr, const char* title = nullptr);
    UCustomViewSettings(const UCustomViewSettings& other);
    UCustomViewSettings& operator=(const UCustomViewSettings&) = delete;
    ~UCustomViewSettings() override;

    // Settings built from the "customsettings" resource of that name (items
    // and variants from its "customitem" children, then the commands
    // registered), with the caller's reference; null when there is none.
    static UCustomViewSettings* fromResource(UIDescription& description, const char* name);
    // The current wizard's description, or null.
    static UIDescription* currentDescription();

    // ---- Operations the extended settings change ----
    virtual bool registerCommands() { return true; }
    virtual bool isItemAvailable(UCustomSettingsItem* item);
    virtual void resetView();
    virtual void restoreSetup();
    virtual void storeSetup();
    virtual void buildItems();
    virtual void setItemVisible(UCustomSettingsItem* item, bool show);
    virtual bool getItemKey(UCustomSettingsItem*, UKeyCode&) { return false; }
    // The item's view (with the caller's reference) from its template, else
    // its alternative's; null when neither exists.
    virtual UView* createItemView(UCustomSettingsItem* item, IController* controller);
    virtual void updateValues() {}

    void attach(UCustomView* view, URowColumnLayout* layout, IController* controller);
    UCustomSettingsItem* findItem(const char* name) const;
    void rebuild();

    // ---- Preset data: the stored setup without the variant ----
    CmObject* getPresetData() override;
    bool setPresetData(CmObject* data) override;

    // The controller the settings stand as: the object behind it is the settings.
    IController* getControllerFace() { return &face; }
    IController* getParentController() const { return parentController; }

    const FString& getName() const { return name; }
    const FString& getTitle() const { return title; }
    uint16_t getStyle() const { return style; }
    void setStyle(uint16_t value) { style = value; }
    int16_t getCurrentVariant() const { return currentVariant; }
    void setCurrentVariant(int16_t index) { currentVariant = index; }
    UCustomView* getCustomView() const { return customView; }
    URowColumnLayout* getRowColumnLayout() const { return rowColumnLayout; }
    UCustomViewLayouts* getLayoutsOwner() const { return layoutsOwner; }
    void setLayoutsOwner(UCustomViewLayouts* owner) { layoutsOwner = owner; }

    // Both lists hold one reference on each item; the caller's reference
    // moves into the list.
    const std::vector<UCustomSettingsItem*>& getItems() const { return items; }
    std::vector<UCustomSettingsItem*>& getItems() { return items; }
    const std::vector<UCustomSettingsItem*>& getVariants() const { return variants; }
    void addItem(UCustomSettingsItem* item);

protected:
    // ---- What the settings answer as a controller ----
    virtual int32_t controllerNotify(FMessage& message);
    virtual UValue* controllerGetParameter(const char* name);
    virtual bool controllerCheckCondition(const char* name);

    // A new item of this settings' kind for a "customitem" element.
    virtual UCustomSettingsItem* makeItem(UICustomItemElement& element);
    // Told of each item view the plain build places.
    virtual void itemViewPlaced(UCustomSettingsItem*, UView*) {}
    // A "customgroup" child; the plain settings have no groups.
    virtual void addGroup(UIElement&) {}

    // A new settings object of the kind the resource's style asks for.
    static UCustomViewSettings* newForResource(UICustomSettingsElement& element);

    // The stored form of the setup: one entry per item, with the variant when asked.
    FAttributes* makeSetup(bool withVariant) const;
    // Takes the hidden bits, and the order where the stored one is complete.
    void applySetup(FAttributes& setup);

private:
    class Face final : public IController
    {
    public:
        explicit Face(UCustomViewSettings* owner) : owner(owner) {}
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        CmObject* getObject() override { return owner; }
        int32_t notify(FMessage& message) override { return owner->controllerNotify(message); }
        UValue* getParameter(const char* name) override { return owner->controllerGetParameter(name); }
        bool checkCondition(const char* name) override { return owner->controllerCheckCondition(name); }
        IController* getController(const char* name) override;
        UView* createView(UIViewElement* element, UIDescription* description) override;
        UView* verifyView(UView* view, UIViewElement* element) override;
        void viewsCreated(UView* root, UIViewElement* element) override;
        void* getExtension() override;

    private:
        UCustomViewSettings* owner;
    };

    Face face{this};
    IController* parentController = nullptr;
    UCustomViewLayouts* layoutsOwner = nullptr;
    std::vector<UCustomSettingsItem*> items;
    std::vector<UCustomSettingsItem*> variants;
    FString name;
    FString title;
    uint16_t style = 0;
    int16_t currentVariant = -1;
    UCustomView* customView = nullptr;
    URowColumnLayout* rowColumnLayout = nullptr;
};
