/*
 * Lets the user edit the cross hair cursor's settings and carries them between the live cursor,
 * the edit values, presets and the stored defaults. The settings themselves live behind global
 * functions; the edit values are created when first asked for and are a working copy.
 * refreshValues copies settings to values and apply copies them back, so an edit has no effect on
 * the cursor until apply. Loading and restoring write the settings directly and then refresh the
 * values. A command can also switch the cursor on and off at once.
 */
#include "framework/app/CrossHairCursorPreference.h"

#include <cstring>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/app/UCrossHairCursor.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UColorCell.h"
#include "framework/gui/controls/UColorSelector.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/UColorValue.h"
#include "framework/gui/window/UControl.h"
#include "framework/gui/window/UView.h"
#include "platform/Text.h"

namespace {

// Names that getParameter answers to. The template below uses the same strings for its controls,
// so both must change together.
constexpr const char* kEnabledName = "enabled";
constexpr const char* kMaskWidthName = "maskWidth";
constexpr const char* kMaskColorName = "maskColor";
constexpr const char* kLineColorName = "lineColor";
constexpr const char* kLineStyleName = "lineStyle";

// Keys in stored attributes. Renaming one leaves values stored under the old key unread; the same
// holds for the default keys below.
constexpr const char* kEnabledAttribute = "Enabled";
constexpr const char* kMaskWidthAttribute = "MaskWidth";
constexpr const char* kLineStyleAttribute = "LineStyle";
constexpr const char* kMaskColorAttribute = "UserMaskColor";
constexpr const char* kLineColorAttribute = "UserLineColor";

constexpr const char* kShowKey = "Show Cursor";
constexpr const char* kMaskWidthKey = "Mask Width";
constexpr const char* kMaskColorKey = "Mask Color";
constexpr const char* kLineColorKey = "Line Color";
constexpr const char* kLineStyleKey = "Line Style";

constexpr const char* kCrossHairTemplate =
    "<skin><templates>"
    "<template name=\"CrossHairCursorPreference\" size=\"0,0,240,116\">"
    "<checkbox name=\"enabled\" title=\"Use Cross Hair Cursor\" size=\"0,0,220,0\"/>"
    "<label title=\"Mask Width\" size=\"0,26,110,16\"/>"
    "<valuebox name=\"maskWidth\" size=\"120,24,40,0\"/>"
    "<label title=\"Mask Color\" size=\"0,50,110,16\"/>"
    "<control class=\"colorcell\" name=\"maskColor\" style=\"border outline click\" size=\"120,48,24,20\"/>"
    "<label title=\"Line Color\" size=\"0,74,110,16\"/>"
    "<control class=\"colorcell\" name=\"lineColor\" style=\"border outline click\" size=\"120,72,24,20\"/>"
    "<checkbox name=\"lineStyle\" title=\"Dotted Line\" size=\"0,98,220,0\"/>"
    "</template>"
    "</templates></skin>";

// A setting as an edit value shows it, or the setting itself.
int32_t valueOr(const UValue* value, int32_t setting) { return value ? value->getValue() : setting; }
int32_t colorOr(const UColorValue* value, int32_t setting)
{
    return value ? int32_t(value->getColorRGB()) : setting;
}

// Creates the value on first use and points it at the target on each call. The slot owns the value
// until releaseValue; the result is null if memory ran out.
template <class Value>
Value* bound(Value*& slot, Value* (*make)(), CmObject* target)
{
    if (!slot)
        slot = make();
    if (slot)
        slot->setTarget(target, 0, false);
    return slot;
}

// The target is detached before the release, because a value that something else still references
// would otherwise keep pointing at a preference that is gone.
template <class Value>
void releaseValue(Value*& value)
{
    if (!value)
        return;
    value->setTarget(nullptr, 0, false);
    value->release();
    value = nullptr;
}

} // namespace

// ---- CrossHairMaskWidthValue ----

CrossHairMaskWidthValue::CrossHairMaskWidthValue() : UIntValue(kCrossHairMinMaskWidth, kCrossHairMaxMaskWidth) {}

// The stored number counts steps and the user sees the odd width in full: 1 shows as 1, 2 as 3 and
// 3 as 5.
void CrossHairMaskWidthValue::toString(FString& out) const
{
    out.assign(platform::formatInt(2 * value - 1).c_str());
}

// Turns a typed width back into steps, the reverse of toString. 5 gives 3; an even 4 gives 2 and
// so shows as 3. Text that does not parse, or that comes with an operator, leaves the value alone.
void CrossHairMaskWidthValue::setText(const char* text)
{
    double number = 0;
    char op = 0;
    if (!parseValueText(text, number, op) || op != 0)
        return;
    // Division truncates toward zero, so 0 reads as 1 as well.
    const int64_t width = truncateToInt32(number);
    // The 64-bit width keeps the subtraction from overflowing at the lowest 32-bit number.
    updateValue(int32_t((width - 1) / 2 + 1));
}

// ---- CrossHairCursorPreference ----

CrossHairCursorPreference::CrossHairCursorPreference() : GPreference(kArchiveName)
{
    if (GCommandManager* manager = GCommandManager::getGlobal())
        manager->addHandler(this);
}

CrossHairCursorPreference::~CrossHairCursorPreference()
{
    if (GCommandManager* manager = GCommandManager::getGlobal())
        manager->removeHandler(this);
    releaseValue(enabled);
    releaseValue(maskWidth);
    releaseValue(maskColor);
    releaseValue(lineColor);
    releaseValue(lineStyle);
}

const char* CrossHairCursorPreference::getTemplateText() { return kCrossHairTemplate; }

// Hands out the edit value for a control name, creating it if needed. The preference keeps
// ownership. Unknown and null names give null.
UValue* CrossHairCursorPreference::getParameter(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, kEnabledName) == 0)
        return bound<UValue>(enabled, [] { return new (std::nothrow) UValue; }, this);
    // The cast gives the lambda the exact return type that the function pointer in bound requires;
    // a pointer to the derived class would not convert.
    if (std::strcmp(name, kMaskWidthName) == 0)
        return bound<UIntValue>(
            maskWidth, [] { return static_cast<UIntValue*>(new (std::nothrow) CrossHairMaskWidthValue); }, this);
    if (std::strcmp(name, kMaskColorName) == 0)
        return bound<UColorValue>(maskColor, [] { return new (std::nothrow) UColorValue; }, this);
    if (std::strcmp(name, kLineColorName) == 0)
        return bound<UColorValue>(lineColor, [] { return new (std::nothrow) UColorValue; }, this);
    if (std::strcmp(name, kLineStyleName) == 0)
        return bound<UIntValue>(lineStyle, [] { return new (std::nothrow) UIntValue(0, 1); }, this);
    return nullptr;
}

// Copies the live settings into those values that exist, overwriting edits that have not been
// applied.
void CrossHairCursorPreference::refreshValues()
{
    if (enabled)
        enabled->setValue(isCrossHairCursorEnabled() ? 1 : 0);
    if (maskWidth)
        maskWidth->setValue(getCrossHairMaskWidth());
    if (lineStyle)
        lineStyle->setValue(getCrossHairLineStyle());
    if (maskColor)
        maskColor->setColorRGB(uint32_t(getCrossHairMaskColor()));
    if (lineColor)
        lineColor->setColorRGB(uint32_t(getCrossHairLineColor()));
}

// Stores what the user sees: an edit value wins over the live setting, even if it has not been
// applied yet. Settings without a value are stored as they are.
bool CrossHairCursorPreference::storeAttributes(FAttributes& attributes)
{
    attributes.setInt(kEnabledAttribute, valueOr(enabled, isCrossHairCursorEnabled() ? 1 : 0));
    attributes.setInt(kMaskWidthAttribute, valueOr(maskWidth, getCrossHairMaskWidth()));
    attributes.setInt(kLineStyleAttribute, valueOr(lineStyle, getCrossHairLineStyle()));
    attributes.setInt(kMaskColorAttribute, colorOr(maskColor, getCrossHairMaskColor()));
    attributes.setInt(kLineColorAttribute, colorOr(lineColor, getCrossHairLineColor()));
    return true;
}

// Writes straight to the live settings, without waiting for apply. An attribute that is missing
// leaves its setting unchanged.
bool CrossHairCursorPreference::restoreAttributes(FAttributes& attributes)
{
    int64_t flag = 0;
    if (attributes.getInt64(kEnabledAttribute, flag))
        setCrossHairCursorEnabled(flag > 0);
    int32_t number = 0;
    if (attributes.getInt32(kMaskWidthAttribute, number))
        setCrossHairMaskWidth(number);
    if (attributes.getInt32(kLineStyleAttribute, number))
        setCrossHairLineStyle(number);
    uint32_t rgb = 0;
    // Colours are read unsigned because one with its top bit set, such as 0xff000000, exceeds a
    // signed 32-bit number. The cast then keeps the same bits.
    if (attributes.getUInt32(kMaskColorAttribute, rgb))
        setCrossHairMaskColor(int32_t(rgb));
    if (attributes.getUInt32(kLineColorAttribute, rgb))
        setCrossHairLineColor(int32_t(rgb));
    refreshValues();
    return true;
}

// Answers two kinds of message: the command that toggles the cursor, and a click on a colour cell.
// Zero means the message was not for this preference.
int32_t CrossHairCursorPreference::notify(FMessage& message)
{
    const bool interpret = message.isNamed("Interpret");
    if (interpret || message.isNamed("CanInterpret")) {
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        if (!action || action->getCategory().compare(kCommandCategory) != 0 ||
            action->getName().compare(kCommandName) != 0)
            return 0;
        // The query must answer without side effects, so it returns before the toggle.
        if (!interpret)
            return 1;
        // The toggle acts on the live setting, not on the edit value, which may hold a change not
        // yet applied.
        const bool state = !isCrossHairCursorEnabled();
        setCrossHairCursorEnabled(state);
        // Through the value's outside face, so that its target hears of it.
        if (enabled)
            enabled->updateValue(state ? 1 : 0);
        return 1;
    }
    if (message.isNamed(UColorCell::kSelectedMessage)) {
        auto* cell = cmCast<UControl>(message.getObjectAttribute("ColorCell"));
        // A cell without a colour value still counts as handled, but no selector opens for it.
        UValue* value = cell ? cell->getValue() : nullptr;
        if (!value || !value->isTypeOf(UColorValue::kClassName))
            return 1;
        auto* colorValue = static_cast<UColorValue*>(value);
        UColorSelector selector(UColor(int32_t(colorValue->getColorRGB())), 0);
        // The colour changes only if the selector reports success; otherwise the cell keeps its
        // old one.
        if (selector.run())
            colorValue->setColorRGB(uint32_t(selector.getColor().getRGB()));
        return 1;
    }
    return 0;
}

// Touches the edit values alone. The cursor itself keeps its settings until apply, and values that
// were not created are skipped.
void CrossHairCursorPreference::resetToDefault()
{
    if (enabled)
        enabled->setValue(0);
    if (maskWidth)
        maskWidth->setValue(kResetMaskWidth);
    if (maskColor)
        maskColor->setColorRGB(kResetMaskColor);
    if (lineColor)
        lineColor->setColorRGB(uint32_t(UColor::standard(0).getRGB()));
    if (lineStyle)
        lineStyle->setValue(kResetLineStyle);
}

// Makes the edits live. A setting whose value was not created has no edit to take and stays as it
// is.
void CrossHairCursorPreference::apply()
{
    if (enabled)
        setCrossHairCursorEnabled(enabled->getValue() != 0);
    if (maskWidth)
        setCrossHairMaskWidth(maskWidth->getValue());
    if (maskColor)
        setCrossHairMaskColor(int32_t(maskColor->getColorRGB()));
    if (lineColor)
        setCrossHairLineColor(int32_t(lineColor->getColorRGB()));
    if (lineStyle)
        setCrossHairLineStyle(lineStyle->getValue());
}

// Takes only the position from the rectangle; width and height come from the template. Returns
// null without a current wizard or when the view cannot be built.
UView* CrossHairCursorPreference::createControl(const URect& rect)
{
    UIWizard* wizard = UIWizard::getCurrent();
    if (!wizard)
        return nullptr;
    // Merged once per description: merged again it would add the template twice.
    if (!wizard->getDescription()->findTemplate(kTemplateName))
        wizard->addDescriptionText(kCrossHairTemplate);
    UView* view = wizard->createViewFromTemplate(kTemplateName, this, nullptr);
    if (!view)
        return nullptr;
    // Fills only values that exist, so it has to come after the view has been built and its values
    // requested.
    refreshValues();
    const URect& size = view->getSize();
    view->setSize(URect(rect.left, rect.top, rect.left + size.getWidth(), rect.top + size.getHeight()), false);
    return view;
}

bool CrossHairCursorPreference::getStorageName(FString& out) const
{
    out.assign(kArchiveName);
    return true;
}

// Saves the live settings, so edits that were not applied are left out, unlike in storeAttributes.
void CrossHairCursorPreference::saveDefaults()
{
    FDefaults* group = getDefaults(kDefaultsGroup, 0, true);
    if (!group)
        return;
    group->setInt(kShowKey, isCrossHairCursorEnabled() ? 1 : 0);
    group->setInt(kMaskWidthKey, getCrossHairMaskWidth());
    group->setInt(kMaskColorKey, getCrossHairMaskColor());
    group->setInt(kLineColorKey, getCrossHairLineColor());
    group->setInt(kLineStyleKey, getCrossHairLineStyle());
}

// A key that is not found leaves its setting unchanged. The values are refreshed even when the
// whole group is absent, so they match the settings either way.
void CrossHairCursorPreference::loadDefaults()
{
    if (FDefaults* group = getDefaults(kDefaultsGroup, 0, false)) {
        int32_t number = 0;
        if (group->findInt(kShowKey, number))
            setCrossHairCursorEnabled(number != 0);
        if (group->findInt(kMaskWidthKey, number))
            setCrossHairMaskWidth(number);
        if (group->findInt(kMaskColorKey, number))
            setCrossHairMaskColor(number);
        if (group->findInt(kLineColorKey, number))
            setCrossHairLineColor(number);
        if (group->findInt(kLineStyleKey, number))
            setCrossHairLineStyle(number);
    }
    refreshValues();
}

// ---- Installation ----

bool installCrossHairCursorPreference(const char* const* folderPath)
{
    // Static storage keeps the table valid after this function returns.
    static const GCommandManager::TableEntry commands[] = {
        {CrossHairCursorPreference::kCommandCategory, CrossHairCursorPreference::kCommandName, UKeyCode()}};
    if (GCommandManager* manager = GCommandManager::getGlobal())
        manager->addCommands(commands, 1);
    auto* preference = new (std::nothrow) CrossHairCursorPreference;
    if (!preference)
        return false;
    GPreferenceManager* preferences = GPreferenceManager::getApplicationManager();
    if (!preferences) {
        // The constructor has already registered the handler. Giving up this sole reference lets
        // the destructor undo that.
        preference->release();
        return false;
    }
    return preferences->addPreference(preference, folderPath);
}
