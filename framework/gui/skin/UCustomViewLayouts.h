#pragma once
// Alternative layouts of one custom view: the "customsettings" resources
// whose names share a prefix. The view shows one of them at a time, offers
// a "Layout" menu to switch and remembers the choice; controls bound to
// "customview.visible." and an item's name keep their value across switches
// (a proxy whose target follows the current layout).

#include <cstdint>
#include <vector>

#include "framework/gui/skin/UCustomView.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValueContainer.h"

class UCustomLayoutItem;
class UExtCustomView;
class UIDescription;

class UCustomViewLayouts : public CmObject, public IController
{
    CM_DECLARE_CLASS(UCustomViewLayouts, CmObject)

public:
    static constexpr const char* kLayoutKey = "Layout";

    explicit UCustomViewLayouts(const char* name = nullptr);
    UCustomViewLayouts(const UCustomViewLayouts&) = delete;
    UCustomViewLayouts& operator=(const UCustomViewLayouts&) = delete;
    ~UCustomViewLayouts() override;

    // One layout per resource of the description whose name begins with the
    // prefix; null when none does.
    static UCustomViewLayouts* fromDescription(UIDescription& description, const char* prefix);

    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return this; }
    int32_t notify(FMessage& message) override;
    UValue* getParameter(const char* name) override;

    // Takes over the caller's reference on the item.
    void addLayout(UCustomLayoutItem* layout);
    const std::vector<UCustomLayoutItem*>& getLayouts() const { return layouts; }
    const FString& getName() const { return name; }
    // The stored layout when it exists, else the first flagged default, else the first.
    UCustomLayoutItem* initialLayout() const;
    void selectLayout(UCustomLayoutItem* layout);

    void attachView(UExtCustomView* view, IController* controller);
    UExtCustomView* getCustomView() const { return customView; }
    IController* getController() const { return controller; }
    // Points every "customview.visible." proxy at the item value of the current settings.
    void rebindProxies();

    // The "Layout" item with one entry per layout, with the caller's reference.
    UMenu* buildLayoutMenu();

private:
    FString name;
    std::vector<UCustomLayoutItem*> layouts; // one reference on each
    UValueContainer values;
    UExtCustomView* customView = nullptr;
    IController* controller = nullptr;
};

class UExtCustomView : public UCustomView
{
    CM_DECLARE_CLASS(UExtCustomView, UCustomView)

public:
    static constexpr int32_t kLayoutMenu = 1024;

    // Takes over the caller's reference on the layouts; the initial layout's
    // settings are built and shown.
    UExtCustomView(const URect& rect, UCustomViewLayouts* layouts, IController* controller);
    UExtCustomView(const UExtCustomView& other);
    UExtCustomView& operator=(const UExtCustomView&) = delete;
    ~UExtCustomView() override;

    int32_t notify(FMessage& message) override;
    UCustomViewLayouts* getLayouts() const { return layouts; }

private:
    UCustomViewLayouts* layouts;
};
