#pragma once
// The cross-hair cursor's row in the preference editor: edit values for the
// five settings in a view built from the skin template
// "CrossHairCursorPreference", the settings in the registry group
// "UCrossHairCursor" and in attribute sets, and the command that turns the
// cursor on and off.

#include <cstdint>

#include "framework/app/GPreference.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UIntValue.h"

class UColorValue;

// The mask width 1 to 3 shown as the band's width (1, 3, 5); a typed width
// n is read back as (n - 1) / 2 + 1.
class CrossHairMaskWidthValue : public UIntValue
{
    CM_DECLARE_CLASS(CrossHairMaskWidthValue, UIntValue)

public:
    CrossHairMaskWidthValue();
    CrossHairMaskWidthValue(const CrossHairMaskWidthValue& other) = default;

    void toString(FString& out) const override;
    // Plain numbers only; any other text changes nothing.
    void setText(const char* text) override;
};

// Keeps the base's run-time class name ("GPreference").
class CrossHairCursorPreference : public GPreference, public IController
{
public:
    static constexpr const char* kTemplateName = "CrossHairCursorPreference";
    static constexpr const char* kDefaultsGroup = "UCrossHairCursor";
    static constexpr const char* kArchiveName = "Cross Hair Cursor";
    static constexpr const char* kCommandCategory = "Preferences";
    static constexpr const char* kCommandName = "Tools - Use Cross Hair Cursor";
    // What the editor's default button puts into the values.
    static constexpr int32_t kResetMaskColor = 0xAAFFAA;
    static constexpr int32_t kResetMaskWidth = 2;
    static constexpr int32_t kResetLineStyle = 2;

    // A handler of the global command manager while it lives.
    CrossHairCursorPreference();
    CrossHairCursorPreference(const CrossHairCursorPreference&) = delete;
    CrossHairCursorPreference& operator=(const CrossHairCursorPreference&) = delete;
    ~CrossHairCursorPreference() override;

    CmObject* clone() const override { return nullptr; }
    uint32_t addRef() override { return GPreference::addRef(); }
    uint32_t release() override { return GPreference::release(); }
    CmObject* getObject() override { return this; }

    // "Enabled", "MaskWidth", "LineStyle", "UserMaskColor", "UserLineColor":
    // from the edit values where they exist, else from the settings.
    bool storeAttributes(FAttributes& attributes) override;
    // Missing attributes leave their settings; the edit values follow.
    bool restoreAttributes(FAttributes& attributes) override;
    // The command ("CanInterpret", "Interpret") and the colour cells ("ColorCell Selected").
    int32_t notify(FMessage& message) override;

    void resetToDefault() override;
    void apply() override;
    // The template's view, its top left at the rectangle's; null without the template.
    UView* createControl(const URect& rect) override;
    bool isValueItem() const override { return true; }
    bool getStorageName(FString& out) const override;
    void saveDefaults() override;
    void loadDefaults() override;

    // "enabled", "maskWidth", "maskColor", "lineColor", "lineStyle": made on
    // first request, bound to the preference each time.
    UValue* getParameter(const char* name) override;

    // The edit values, null before the view asked for them.
    UValue* getEnabledValue() const { return enabled; }
    UIntValue* getMaskWidthValue() const { return maskWidth; }
    UColorValue* getMaskColorValue() const { return maskColor; }
    UColorValue* getLineColorValue() const { return lineColor; }
    UIntValue* getLineStyleValue() const { return lineStyle; }

    // The built-in template, merged into the current skin description when
    // the skin brings none of that name.
    static const char* getTemplateText();

private:
    void refreshValues();

    UValue* enabled = nullptr;
    UIntValue* maskWidth = nullptr;
    UColorValue* maskColor = nullptr;
    UColorValue* lineColor = nullptr;
    UIntValue* lineStyle = nullptr;
};

// Registers the command "Preferences" / "Tools - Use Cross Hair Cursor" and
// adds a new preference to the application's preference manager under the
// folder path (null-terminated titles); the manager's answer.
bool installCrossHairCursorPreference(const char* const* folderPath);
