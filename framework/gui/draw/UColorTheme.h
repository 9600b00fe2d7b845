#pragma once
// The small types that colour themes and the objects following them share.

#include "framework/core/CmObject.h"
#include "framework/core/FString.h"

class UColorThemeItem : public CmObject
{
    CM_DECLARE_CLASS(UColorThemeItem, CmObject)
public:
    UColorThemeItem() = default;
    UColorThemeItem(const char* name, float red, float green, float blue)
        : name(name ? name : ""), red(red), green(green), blue(blue)
    {
    }
    UColorThemeItem(const UColorThemeItem& other)
        : CmObject(), name(other.name), red(other.red), green(other.green), blue(other.blue)
    {
    }

    void setName(const char* text) { name.assign(text ? text : ""); }
    const FString& getName() const { return name; }
    float getRed() const { return red; }
    float getGreen() const { return green; }
    float getBlue() const { return blue; }
    void setColor(float r, float g, float b) { red = r, green = g, blue = b; }

    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

private:
    FString name;
    float red = 0, green = 0, blue = 0;
};

class UColorTheme;

// Carried by every object that follows the colour theme.
class ColorThemeInterface
{
public:
    virtual ~ColorThemeInterface() = default;
    // The whole theme, or one changed item of it.
    virtual void applyColorTheme(UColorTheme* theme, UColorThemeItem* item) = 0;
};

// Finds a client in the theme manager's list: equal by the client pointer,
// ordered by the order value.
class ColorThemeClientKey : public CmObject
{
    CM_DECLARE_CLASS(ColorThemeClientKey, CmObject)
public:
    explicit ColorThemeClientKey(ColorThemeInterface* client = nullptr, int16_t order = 0)
        : client(client), order(order)
    {
    }
    ColorThemeClientKey(const ColorThemeClientKey& other) : CmObject(), client(other.client), order(other.order) {}

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;

    ColorThemeInterface* client;
    int16_t order;
};

// 0 below 0, 255 above 1, else channel x 255 truncated.
uint8_t colorChannelToByte(float channel);
