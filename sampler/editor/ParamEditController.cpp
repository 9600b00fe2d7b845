/*
 * Edits one entry of a VsUserParamSet: the patch it acts on, its mode and its curve. makeValues
 * builds a menu of the program's patches and, in the same walk, the list of their paths, so a menu
 * id less kFirstPatchId is an index into that list. Changed values arrive in update, which writes
 * the mode into the entry or passes the id to selectPatch; that rebinds the entry and calls
 * refresh to bring the shown values in line. The curve has a view, watched so that its pointer is
 * cleared in time, and presets that hold copies of it.
 */
#include "sampler/editor/ParamEditController.h"

#include <cstring>
#include <new>

#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/window/UMenu.h"
#include "platform/Text.h"
#include "sampler/editor/TesselEditor.h"
#include "sampler/editor/XFadeEditor.h"
#include "sampler/engine/VsParamCurve.h"
#include "sampler/files/PresetTable.h"
#include "sampler/plugin/VsUserParamSet.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

constexpr const char* kPresetList = "QuickControlCurves";
// The position is the value: 0 is absolute, 1 relative, as update and makeValues assume. The null
// ends the list.
constexpr const char* const kModeTexts[] = {"Absolute", "Relative", nullptr};
constexpr int32_t kZoneTargets = 257;
constexpr int32_t kRelative = VsUserParamSet::kRelative;

} // namespace

VsParamModeValue::VsParamModeValue() : UStringListValue(kModeTexts) {}

// An index out of range is moved to the nearest valid one, so the entry lookups below need no test
// of it.
ParamEditController::ParamEditController(TesselEditor* owner, VsUserParamSet* params, int32_t i)
    : VsEditorController(owner), set(params), index(i < 0 ? 0 : i >= VsUserParamSet::kCount ? VsUserParamSet::kCount - 1 : i)
{
    PresetTable& table = PresetTable::instance();
    presets = new (std::nothrow) CPresetController(table, table.findSection(kPresetList), this, 0);
    makeValues();
}

ParamEditController::ParamEditController(const ParamEditController& other)
    : VsEditorController(other), IPresetCallback(other), set(other.set), index(other.index), presets(other.presets)
{
    // The preset controller is shared with the original. Each of the two releases its own
    // reference in the destructor.
    if (presets)
        presets->addRef();
    // Values of its own: the originals report to the controller they were made for.
    removeAll();
    makeValues();
}

ParamEditController::~ParamEditController()
{
    // The view may outlive the controller and must not report to it afterwards.
    if (curveView)
        unwatch(curveView);
    curveView = nullptr;
    // The values go before the menu, since the patch value was made with it.
    removeAll();
    if (patchMenu)
        patchMenu->release();
    if (presets)
        presets->release();
}

// Null when the editor, the sampler or the edited patch is missing; callers have to allow for
// that.
VstSamplerPatch* ParamEditController::program() const
{
    VstSampler* s = editor ? editor->getSampler() : nullptr;
    VstSamplerPatch* edited = s ? s->getEditPatch() : nullptr;
    return edited ? edited->getProgramPatch() : nullptr;
}

// Climbs from the patch to the program and then joins the names in reverse. A patch "C3" in "Soft"
// of the program "Piano" gives "Piano/Soft/C3"; the program itself gives "Piano".
std::string ParamEditController::patchUrl(VstSamplerPatch* patch)
{
    if (!patch)
        return {};
    VstSamplerPatch* top = patch->getProgramPatch();
    std::vector<std::string> names;
    for (VstSamplerPatch* node = patch; node && node != top; node = node->getParent())
        names.push_back(node->getName());
    std::string url = top ? top->getName() : std::string();
    for (auto name = names.rbegin(); name != names.rend(); ++name)
        url += "/" + *name;
    return url;
}

void ParamEditController::makeValues()
{
    // The list and the menu belong together, so both are built anew.
    urls.clear();
    if (patchMenu)
        patchMenu->release();
    VstSamplerPatch* top = program();
    patchMenu = new UMenu(top ? top->getName().c_str() : "");
    if (top)
        fillPatchMenu(patchMenu, top);

    const VsUserParamSet::Entry* entry = set ? &set->getEntry(index) : nullptr;
    addStringValue(this, kPatchUrlTag, "patchUrl")->setTextNotify(entry ? entry->patchPath.c_str() : "", false);
    addExistingValue(this, kPatchSelectTag, "patchSelect", new UMenuValue(patchMenu, true));
    // Comes after the path and patch values have been added, as it finds them by their tags.
    refresh();
    UValue* mode = addExistingValue(this, kParamModeTag, "paramMode", new VsParamModeValue);
    // The mode can be chosen just for targets 0 to 256.
    mode->setEnabled(entry && entry->target >= 0 && entry->target < kZoneTargets);
    mode->setValue(entry && entry->isRelative() ? 1 : 0);
}

void ParamEditController::fillPatchMenu(UMenu* menu, VstSamplerPatch* patch)
{
    // The id is taken before the path is added, so it matches the path's index. A program with the
    // children A and B, where A has a child A1, fills the list as program, A, A1, B.
    menu->addItem("All", kFirstPatchId + int32_t(urls.size()));
    urls.push_back(patchUrl(patch));
    if (patch->getChildCount() == 0)
        return;
    menu->addItem(UMenuItem::kSeparatorTitle);
    for (int32_t c = 0; c < patch->getChildCount(); ++c) {
        VstSamplerPatch* child = patch->getChild(c);
        if (!child)
            continue;
        auto* sub = new UMenu(child->getName().c_str());
        menu->addItemObject(sub);
        fillPatchMenu(sub, child);
    }
}

IController* ParamEditController::getController(const char* name)
{
    return name && std::strcmp(name, "presets") == 0 ? presets : nullptr;
}

UView* ParamEditController::createView(UIViewElement* element, UIDescription*)
{
    if (!element || !set || !element->getName().equals("XFadeEditor"))
        return nullptr;
    FTypes::Rect r;
    element->getRect(r);
    auto* view = new (std::nothrow) XFadeEditor(CRect(r.left, r.top, r.right, r.bottom), this, 0,
                                                set->getParamCurve(index, true), nullptr, kCurveStyle);
    if (!view)
        return nullptr;
    // Just the newest view is watched and redrawn.
    if (curveView)
        unwatch(curveView);
    curveView = view;
    watch(curveView);
    return view;
}

void ParamEditController::onWatchedGone(CmObject* object)
{
    if (object == curveView)
        curveView = nullptr;
}

void ParamEditController::update(CmObject* sender, int32_t code)
{
    if (code == kDestroyed) {
        VsEditorController::update(sender, code);
        return;
    }
    auto* value = cmCast<UValue>(sender);
    // Changes are taken from this controller's own values alone.
    if (!value || indexOfValue(value) < 0 || !set)
        return;
    switch (value->getTag()) {
    case kPatchSelectTag:
        selectPatch(value->getValue());
        break;
    case kParamModeTag: {
        VsUserParamSet::Entry& entry = set->getEntry(index);
        const int32_t mode = value->getValue() == 1 ? kRelative : 1;
        // The mode sits in the upper byte and the lower byte is kept: a type of 5 with mode 1
        // becomes 0x0105.
        entry.type = int16_t((uint16_t(entry.type) & 0xFF) | uint16_t(mode << 8));
        break;
    }
    default:
        break;
    }
}

void ParamEditController::selectPatch(int32_t id)
{
    // The id comes from the menu: only an entry of the list is a patch.
    const int32_t k = id - kFirstPatchId;
    if (!set || k < 0 || k >= int32_t(urls.size()))
        return;
    VstSamplerPatch* top = program();
    VsUserParamSet::Entry& entry = set->getEntry(index);
    entry.patch = nullptr;
    entry.patchPath.clear();
    std::string url = urls[size_t(k)];
    // The program itself is stored as an empty path, which refresh shows as the program's name
    // again.
    if (top && url == top->getName())
        url.clear();
    url.resize(platform::truncatedUtf8Length(url, VsUserParamSet::kPathLength - 1));
    set->setPatchPath(index, url.c_str());
    set->bindEntry(index, top);
    refresh();
}

void ParamEditController::refresh()
{
    const VsUserParamSet::Entry* entry = set ? &set->getEntry(index) : nullptr;
    VstSamplerPatch* top = program();
    std::string text = entry ? entry->patchPath : std::string();
    text.resize(platform::truncatedUtf8Length(text, VsUserParamSet::kPathLength - 1));
    if (text.empty() && top)
        text = top->getName();
    if (auto* shown = cmCast<UStringValue>(getValueByTag(kPatchUrlTag)))
        if (!shown->getString().equals(text.c_str()))
            shown->setString(text.c_str());
    // A path that is not in the list selects the first item, which is the program.
    int32_t id = kFirstPatchId;
    for (size_t k = 0; k < urls.size(); ++k)
        if (urls[k] == text) {
            id = kFirstPatchId + int32_t(k);
            break;
        }
    if (UValue* select = getValueByTag(kPatchSelectTag))
        select->setValue(id);
}

bool ParamEditController::onPresetAction(int32_t action, PresetEntry* entry, int32_t)
{
    if (!entry || !set)
        return false;
    if (action == kStore) {
        auto* copy = new (std::nothrow) VsParamCurve;
        if (!copy)
            return false;
        // The preset gets a copy, so later changes to the curve do not reach it.
        copy->assign(*set->getParamCurve(index, true));
        entry->setObject(copy);
        return true;
    }
    if (action == kApply) {
        // An entry that is empty or holds another kind of object is refused, and the curve stays
        // as it was.
        auto* stored = dynamic_cast<VsParamCurve*>(entry->getObject());
        if (!stored)
            return false;
        // Copied into the existing curve, because the curve view was made with a pointer to it.
        // The view then needs a redraw.
        set->getParamCurve(index, true)->assign(*stored);
        if (curveView)
            curveView->invalidate();
        return true;
    }
    return false;
}
