#pragma once
// The skin as the drawing and scheme layers see it, served from a
// description: bitmaps and collections for skin bitmaps (USkinSource), and
// the "scheme" section's entries for UScheme::applySkinResources and the
// scheme's export (USkinSchemeElement).

#include <cstdint>
#include <map>
#include <memory>

#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/skin/UIResourceObjects.h"
#include "framework/gui/window/USchemeSkin.h"

class UIDescription;
class UIElement;

class UIDescriptionSkinSource : public USkinSource
{
public:
    explicit UIDescriptionSkinSource(UIDescription& description) : objects(description) {}
    virtual ~UIDescriptionSkinSource() = default;

    // A variant other than 0 asks for the bitmap with its mask colour.
    UBitmap* getBitmap(const char* name, int32_t variant) override;
    UBitmapCollection* getBitmapCollection(const char* name) override;

private:
    UIResourceObjects objects;
};

// One element of a description as a scheme reads and fills it; the element
// stays the description's.
class UISchemeElementAdapter : public USkinSchemeElement
{
public:
    UISchemeElementAdapter(UIElement& element, UIDescription& description);
    virtual ~UISchemeElementAdapter();
    UISchemeElementAdapter(const UISchemeElementAdapter&) = delete;
    UISchemeElementAdapter& operator=(const UISchemeElementAdapter&) = delete;

    int32_t getTag() const override;
    const char* getName() const override;
    int32_t countChildren() const override;
    USkinSchemeElement* getChild(int32_t index) override;
    bool getColor(UColor& out) const override;
    bool getSize(int32_t& out) const override;
    bool readFont(UFont& out) override;
    // The font element has one reader: the second declines.
    bool readFontAlternative(UFont& out) override;
    UCursor* getCursor() override;
    int32_t removeChildrenOfTag(int32_t tag) override;
    void addColorChild(const char* name, const UColor& color) override;
    void addSizeChild(const char* name, int32_t value) override;
    void addFontChild(const char* name, const UFont& font) override;

private:
    UIElement& element;
    UIDescription& description;
    // The adapters of the children asked for, by element.
    std::map<const UIElement*, std::unique_ptr<UISchemeElementAdapter>> children;
};
