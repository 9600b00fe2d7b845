/*
 * Provides what the editor's pages have in common: registration with the editor, a list of watched
 * objects, the routing of changes, and values that turn typed text into keys, gains and pan
 * positions. A page is a dependent of its editor and of each object it watches, and the destructor
 * ends all these ties. The gain and pan values keep a normalized position and convert it to and
 * from text; their edits end with a notice to the target.
 */
#include "sampler/editor/VsEditorController.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "framework/gui/window/UMenu.h"
#include "platform/Text.h"
#include "sampler/editor/CPresetController.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/files/PitchTable.h"

bool readFiniteNumber(const char* text, double& number)
{
    if (!text)
        return false;
    // Parsing goes into a local, so the caller's number stays as it was on failure. "-6 dB" gives
    // -6, as the rest after the number is ignored.
    double read = 0.0;
    const platform::ParseResult result = platform::parseDouble(std::string_view(text), read);
    if (result.consumed == 0 || result.outOfRange || !std::isfinite(read))
        return false;
    number = read;
    return true;
}

// ---- VsEditorController -------------------------------------------------------------------

VsEditorController::VsEditorController(TesselEditor* owner) : editor(owner)
{
    if (editor)
        editor->addDependent(this);
}

// The container starts empty and is filled by hand, with one reference added for each shared
// value. The list of watched objects is not taken over, so the copy must watch what it needs
// itself.
VsEditorController::VsEditorController(const VsEditorController& other)
    : CmObject(other), UValueContainer(), CControlListener(other), editor(other.editor)
{
    for (int32_t i = 0; i < other.countValues(); ++i) {
        CmObject* value = other.getValueAt(i);
        if (!value)
            continue;
        value->addReference();
        addObject(value, other.getNameAt(i));
    }
    if (editor)
        editor->addDependent(this);
}

VsEditorController::~VsEditorController()
{
    // Ends each registration made by the page, so that no later announcement reaches a destroyed
    // object.
    if (editor)
        editor->removeDependent(this);
    for (CmObject* object : watched)
        object->removeDependent(this);
    watched.clear();
    removeAll();
}

void VsEditorController::update(CmObject* sender, int32_t code)
{
    if (code == kDestroyed && sender && isWatched(sender)) {
        // Forgotten before the hook runs, so onWatchedGone finds the object already off the list
        // and may watch another one.
        unwatch(sender);
        onWatchedGone(sender);
    }
}

void VsEditorController::updatePage(CmObject* sender, int32_t code, CPresetController* presets,
                                    const std::function<void()>& refresh, const std::function<void(UValue*)>& onValue)
{
    // The editor is tested first and all its codes end here; only the change of the edited zone
    // has an effect.
    if (sender == editor && editor) {
        if (code == kVsEditZoneChanged) {
            refresh();
            if (presets)
                presets->selectByIndex(-1);
        }
        return;
    }
    if (code == kDestroyed) {
        VsEditorController::update(sender, code);
        return;
    }
    auto* value = cmCast<UValue>(sender);
    // Values that this page does not hold are ignored.
    if (value && indexOfValue(value) >= 0)
        onValue(value);
}

void VsEditorController::watch(CmObject* object)
{
    // An object is listed and registered once however often it is watched, so a single unwatch is
    // enough to leave it.
    if (!object || isWatched(object))
        return;
    watched.push_back(object);
    object->addDependent(this);
}

void VsEditorController::unwatch(CmObject* object)
{
    auto it = std::find(watched.begin(), watched.end(), object);
    if (it == watched.end())
        return;
    watched.erase(it);
    object->removeDependent(this);
}

bool VsEditorController::isWatched(const CmObject* object) const
{
    return std::find(watched.begin(), watched.end(), object) != watched.end();
}

UMenu* VsEditorController::makeTextMenu(const char* const* texts, int32_t count)
{
    auto* menu = new UMenu();
    int32_t tag = 0;
    for (int32_t i = 0; i < count; ++i) {
        const char* text = texts[i] ? texts[i] : "";
        const bool separator = std::strcmp(text, UMenuItem::kSeparatorTitle) == 0;
        // A separator gets tag 0 without using up a number. For "OFF", separator, "Note On" the
        // tags are 0, 0 and 1. A null text becomes an empty item that does take a number.
        menu->addItem(text, separator ? 0 : tag);
        if (!separator)
            ++tag;
    }
    return menu;
}

// Leaves the text alone when the pattern is empty or not found. "Slot %d" with 4 becomes "Slot 4",
// and a second "%d" would stay.
void VsEditorController::replaceWithNumber(FString& text, const char* pattern, int32_t number)
{
    if (!pattern || !*pattern)
        return;
    const int32_t at = text.find(pattern, -1, kCompareExact);
    if (at < 0)
        return;
    const std::string digits = platform::formatInt(number);
    text.replaceRange(at, int32_t(std::strlen(pattern)), digits.c_str());
}

// ---- VsMenuValue --------------------------------------------------------------------------

VsMenuValue::VsMenuValue(UMenu* menu, bool useTags) : UMenuValue(menu, useTags) { getMenu()->addDependent(this); }

// The copy registers itself with the shared menu, as the destructor takes away one registration
// for each value.
VsMenuValue::VsMenuValue(const VsMenuValue& other) : UMenuValue(other) { getMenu()->addDependent(this); }

VsMenuValue::~VsMenuValue() { getMenu()->removeDependent(this); }

void VsMenuValue::update(CmObject* sender, int32_t code)
{
    if (sender == getMenu() && code == kChanged) {
        // Items may have been added or removed, so the limits taken from the menu are worked out
        // again.
        updateRange();
        return;
    }
    UMenuValue::update(sender, code);
}

// ---- VsQuickMenuValue ---------------------------------------------------------------------

void VsQuickMenuValue::beginMenu()
{
    const int32_t t = getTag();
    // The class name is tested first because static_cast checks nothing itself. For other targets
    // or tags the menu opens as it is.
    if (target && target->isTypeOf("VsQuickControlsEditor") && t >= 116 && t <= 123)
        static_cast<VsEditorController*>(target)->prepareMenu(getMenu(), t);
}

// ---- VsKeyValue ---------------------------------------------------------------------------

VsKeyValue::VsKeyValue(int32_t defaultKey) : UIntDefValue(0, 127, defaultKey) { setFlag(kEditMessages, true); }

bool VsKeyValue::isTypeOf(const char* name) const
{
    return cmNameEquals(name, kClassName) || cmNameEquals(name, UIntValue::kClassName) ||
           cmNameEquals(name, UValue::kClassName) || cmNameEquals(name, CmObject::kClassName);
}

void VsKeyValue::toString(FString& out) const
{
    if (mode == kNumbers) {
        out = platform::formatInt(value).c_str();
        return;
    }
    char name[8];
    getNoteName(value, name);
    out = name;
}

void VsKeyValue::setText(const char* text)
{
    if (!text)
        return;
    int32_t key = -1;
    int32_t number = 0;
    // In number mode a leading number is taken as the key, and text without one is still tried as
    // a note name. In note mode only note names count.
    if (mode == kNumbers && platform::parseInt32(std::string_view(text), number).consumed > 0) {
        key = number;
    } else {
        key = parseNoteName(text);
        if (key == kNoNoteName)
            key = -1; // no key: the range keeps it at 0
    }
    setValue(key);
    notifyTarget();
}

// ---- VsDbValue ----------------------------------------------------------------------------

namespace {

// Equals -140 dB. Gains below it are shown as "-oo", which also keeps zero away from the
// logarithm.
constexpr double kTinyGain = 1e-7;

double dbToGain(double db) { return std::pow(10.0, db * 0.05); }

} // namespace

// The middle of the range stands for half of maxGain: with the default of 2 that is a gain of 1,
// or 0 dB, and the top is about +6 dB.
VsDbValue::VsDbValue(float gain) : UFloatDefValue(0.0f, 100.0f, 50.0f), maxGain(gain) { value = 50.0f; }

void VsDbValue::setGain(double gain)
{
    gain = std::clamp(gain, 0.0, double(maxGain));
    // A maxGain of 0 would divide by zero, so the position is then 0.
    setNormalized(maxGain > 0.0f ? float(gain / maxGain) : 0.0f);
    notifyTarget();
}

void VsDbValue::toString(FString& out) const
{
    const double gain = double(getNormalized()) * maxGain;
    if (gain < kTinyGain) {
        out = "-oo";
        return;
    }
    // Exact unity is shown without the sign and decimal that the format below would give it; a
    // gain of 0.5 reads "-6.0".
    if (gain == 1.0) {
        out = "0";
        return;
    }
    out = platform::formatText("%+2.1f", 20.0 * std::log10(gain)).c_str();
}

void VsDbValue::setText(const char* text)
{
    double db = 0.0;
    if (!readFiniteNumber(text, db))
        return;
    // setGain limits the result, so "12" with a maxGain of 2 ends at about +6 dB.
    setGain(dbToGain(db));
}

void VsDbValue::decrement()
{
    const double gain = double(getNormalized()) * maxGain;
    // Below -80 dB the next step down is silence; without this the 10 dB steps would approach zero
    // but never reach it.
    if (gain < 1e-4) {
        setGain(0.0);
        return;
    }
    // Steps are 10 dB below about -26 dB, 1 dB up to about -20 dB and 0.1 dB above. The limit of
    // 0.101 leaves room for rounding, so that a gain meant to be 0.1 still goes down by 1 dB.
    const double step = gain < 0.05 ? 10.0 : gain <= 0.101 ? 1.0 : 0.1;
    setGain(dbToGain(20.0 * std::log10(gain) - step));
}

void VsDbValue::increment()
{
    // Silence has no finite level, so it counts as -100 dB and the first step up gives -90 dB.
    const double gain = std::max(double(getNormalized()) * maxGain, 1e-5);
    const double step = gain < 0.05 ? 10.0 : gain < 0.1 ? 1.0 : 0.1;
    setGain(dbToGain(20.0 * std::log10(gain) + step));
}

// ---- VsPanValue ---------------------------------------------------------------------------

VsPanValue::VsPanValue() : UFloatDefValue(0.0f, 100.0f, 50.0f) { value = 50.0f; }

void VsPanValue::toString(FString& out) const
{
    const double x = getNormalized();
    // A band around the middle reads as centre, so small offsets show no side. Outside it the
    // distance is scaled to 64 and rounded: 0.25 gives "L32" and 0 gives "L64".
    if (x >= 0.48 && x <= 0.52)
        out = "<C>";
    else if (x < 0.5)
        out = platform::formatText("L%2d", int32_t((0.5 - x) * 128.0 + 0.5)).c_str();
    else
        out = platform::formatText("R%2d", int32_t((x - 0.5) * 128.0 + 0.5)).c_str();
}

void VsPanValue::setText(const char* text)
{
    if (!text || !*text)
        return;
    // Starts from the present position, so text without a usable number leaves the pan where it
    // is.
    double position = getNormalized();
    double n = 0.0;
    const char* right = std::strpbrk(text, "Rr");
    const char* left = std::strpbrk(text, "Ll");
    // A C anywhere wins over R, and R over L. "L32" gives 0.25, a bare "-16" gives 0.375, and
    // "R200" is limited to 1 below.
    if (std::strpbrk(text, "Cc"))
        position = 0.5;
    else if (right) {
        if (readFiniteNumber(right + 1, n))
            position = 0.5 + n / 128.0;
    } else if (left) {
        if (readFiniteNumber(left + 1, n))
            position = 0.5 - n / 128.0;
    } else if (readFiniteNumber(text, n)) {
        position = 0.5 + n / 128.0;
    }
    setNormalized(float(std::clamp(position, 0.0, 1.0)));
    notifyTarget();
}
