/*
 * Builds the pages, panels and view settings of the editor and ties its track ball to the sampler.
 * createController fills the controller list by name, and later code finds the pages again through
 * those names. Wave-loop commands arrive as texts and are passed to the wave-loop page or to the
 * zones. The ball works both ways: valueChanged sends a drag to the sampler, and each Idle message
 * brings the sampler's position back to the ball. Whatever is not handled here goes on to
 * TesselEditor.
 */
#include "sampler/editor/TesselFullEditor.h"
#include "platform/IdlePath.h"

#include <functional>
#include <new>
#include <utility>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/URadioGroup.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/value/UValueContainer.h"
#include "sampler/editor/CTrackBall.h"
#include "sampler/editor/VsAlternateController.h"
#include "sampler/editor/VsCondTrigController.h"
#include "sampler/editor/VsGlobalEditorController.h"
#include "sampler/editor/VsListEditorController.h"
#include "sampler/editor/VsMacroController.h"
#include "sampler/editor/VsModulationController.h"
#include "sampler/editor/VsOptionsEditorController.h"
#include "sampler/editor/VsSoundEditorController.h"
#include "sampler/editor/VsWaveLoopEditorController.h"
#include "sampler/editor/VstPanelController.h"
#include "sampler/engine/VstSample.h"
#include "sampler/plugin/VstSamplerPatch.h"
#include "framework/gui/window/UController.h"
#include "sampler/plugin/VstSampler.h"

// The order matters: createController adds the values to the group in this order and switches on
// the first.
const char* const TesselFullEditor::kViewSettingNames[kViewSettingCount] = {
    "showGlobal", "showKeyzones", "showProgramFX", "showSendFX", "showQuickControls"};

namespace {
// One pointer serves every editor in the process. It is read while createController runs, so it
// has to be set before that; while it is null no "import" page is added and the import panel gets
// no controller.
TesselFullEditor::ImportPageFactory gImportPageFactory = nullptr;
}

void TesselFullEditor::setImportPageFactory(ImportPageFactory factory)
{
    gImportPageFactory = factory;
}

TesselFullEditor::TesselFullEditor(VstSampler* s) : TesselEditor(s) {}

TesselFullEditor::~TesselFullEditor()
{
    if (viewGroup)
        viewGroup->release();
}

bool TesselFullEditor::createController()
{
    // The group doubles as the mark that the controllers exist, so a second call adds nothing
    // twice.
    if (viewGroup)
        return true;
    viewGroup = new (std::nothrow) URadioValueGroup;
    if (!viewGroup)
        return true;
    // Gives up the creator's reference once the page is in the list, and skips a page that could
    // not be made.
    auto add = [this](const char* name, IController* page) {
        if (page) {
            controllerList().addController(name, page);
            page->release();
        }
    };
    add("options", new (std::nothrow) VsOptionsEditorController(this));
    add("global", new (std::nothrow) VsGlobalEditorController(this));
    if (gImportPageFactory)
        add("import", gImportPageFactory(getSampler(), "import"));
    add("sound", new (std::nothrow) VsSoundEditorController(this));
    add("list", new (std::nothrow) VsListEditorController(this));
    add("waveLoop", new (std::nothrow) VsWaveLoopEditorController(this));
    add("modulation", new (std::nothrow) VsModulationController(this));
    add("condtrig", new (std::nothrow) VsCondTrigController(this));
    add("alternate", new (std::nothrow) VsAlternateController(this));
    add("macro", new (std::nothrow) VsMacroController(this));
    // Comes after the pages because the panels look their controllers up by name, and
    // getController can only find what has been added.
    if (auto* panels = new (std::nothrow) VstPanelController(this)) {
        // A panel whose page has no controller yet builds its template without one.
        panels->addPanel("modulationPanel", getController("modulation"), 0);
        panels->addPanel("condtrigPanel", getController("condtrig"), 0);
        panels->addPanel("alternatePanel", getController("alternate"), 0);
        panels->addPanel("quickControlsPanel", getController("quickControls"), 0);
        // Sizable, its size remembered too; a page of its own beside the editor's import page.
        constexpr int32_t kImportPanelStyle = 12499;
        // A second controller from the same factory, under its own name. The local reference is
        // released after addPanel, as the lambda does for pages.
        IController* importPanel = gImportPageFactory ? gImportPageFactory(getSampler(), "importPanel") : nullptr;
        panels->addPanel("importBrowserWindow", importPanel, kImportPanelStyle);
        if (importPanel)
            importPanel->release();
        add("panels", panels);
    }
    if (auto* settings = new (std::nothrow) CmValueContainer) {
        for (int32_t i = 0; i < kViewSettingCount; ++i)
            if (UValue* v = settings->addValue(this, kViewSettingTag, kViewSettingNames[i])) {
                // Set before the value joins the group, so the group starts with showGlobal at 1
                // and the other four at 0.
                v->setValue(i == 0 ? 1 : 0);
                viewGroup->addValue(v, nullptr);
            }
        add("viewSettings", settings);
    }
    return true;
}

namespace {

// Every selected zone of the patch and its folders.
void eachSelectedZone(VstSamplerPatch* patch, const std::function<void(VstSample*)>& apply, int32_t depth = 0)
{
    // The depth limit ends the recursion on very deep nesting: the starting patch is depth 0,
    // folders down to depth 64 are visited, and anything below is skipped.
    if (!patch || depth > 64)
        return;
    for (int32_t c = 0; c < patch->getChildCount(); ++c)
        eachSelectedZone(patch->getChild(c), apply, depth + 1);
    for (int32_t i = 0; i < patch->getSampleCount(); ++i)
        if (VstSample* zone = patch->getSample(i); zone && zone->isSelected())
            apply(zone);
}

} // namespace

// Returns true when the command was carried out and false when the category, the name or the page
// is unknown. The category is only a first filter; after it the name alone decides, so "Left"
// picks marker 2 under any of the three categories.
bool TesselFullEditor::onWaveLoopMenu(VstSample* zone, const char* category, const char* name)
{
    if (!zone || !category || !name)
        return false;
    const FString kind(category), command(name);
    if (!kind.equals("Loop") && !kind.equals("Navigate") && !kind.equals("Edit"))
        return false;
    // The class name is passed along with the page name because the static_cast itself checks
    // nothing.
    auto* page = static_cast<VsWaveLoopEditorController*>(findController("waveLoop", "VsWaveLoopEditorController"));
    if (!page)
        return false;
    const std::pair<const char*, void (VsWaveLoopEditorController::*)()> plain[] = {
        {"Zoom to Loop", &VsWaveLoopEditorController::zoomToLoop},
        {"Zoom to Start/End Offsets", &VsWaveLoopEditorController::zoomToStartEnd},
        {"Zoom Full", &VsWaveLoopEditorController::zoomFull},
        {"Start/End Offsets to Loop", &VsWaveLoopEditorController::startEndToLoop},
        {"Loop to Start/End Offsets", &VsWaveLoopEditorController::loopToStartEnd},
        {"Play Loop", &VsWaveLoopEditorController::togglePlayLoop},
    };
    for (const auto& [text, operation] : plain)
        if (command.equals(text)) {
            (page->*operation)();
            return true;
        }
    const bool toRelease = command.equals("Copy Loop to Release Loop");
    if (toRelease || command.equals("Copy Release Loop to Loop")) {
        auto copy = [toRelease](VstSample* z) { toRelease ? z->copyLoopToReleaseLoop() : z->copyReleaseLoopToLoop(); };
        UController* c = UController::getInstance();
        auto* holder = static_cast<VstSamplerPatch*>(zone->owner);
        // With Ctrl held, each selected zone in the whole program copies its own loop; the clicked
        // zone's loop is not spread to the others, and the clicked zone takes part only if it is
        // selected. Without Ctrl, or for a zone with no owner, just the clicked zone changes.
        if (c && (c->getModifiers() & kModifierCtrl) && holder)
            eachSelectedZone(holder->getProgramPatch(), copy);
        else
            copy(zone);
        // Sent once after all copies, not once per zone.
        onProgramChanged(kVsEditZoneChanged);
        return true;
    }
    const std::pair<const char*, int32_t> markers[] = {
        {"Locate Start Loop", 0}, {"Locate End Loop", 1}, {"Left", 2}, {"Right", 3}};
    for (const auto& [text, kind] : markers)
        if (command.equals(text)) {
            page->locateMarker(kind);
            return true;
        }
    if (command.equals("Select Loop") || command.equals("Select Release Loop")) {
        page->selectLoop(command.equals("Select Loop") ? 0 : 1, true);
        return true;
    }
    if (command.equals("Select All")) {
        page->selectAll();
        return true;
    }
    return false;
}

void TesselFullEditor::resetViews()
{
    // Forgotten before the base resets the views, so Idle and valueChanged no longer touch the old
    // ball and createView can make a new one.
    ball = nullptr;
    TesselEditor::resetViews();
}

UValue* TesselFullEditor::getParameter(const char* name)
{
    if (viewGroup && name && FString(name).equals("selectMacroView"))
        return viewGroup->getIndexValue();
    return TesselEditor::getParameter(name);
}

UView* TesselFullEditor::createView(UIViewElement* element, UIDescription* description)
{
    if (element && element->isTag(UITag::kView) && element->getName().equals("trackBall")) {
        // There is one ball at a time: a second "trackBall" element gets no view until resetViews
        // has cleared the pointer.
        if (ball)
            return nullptr;
        FTypes::Rect r;
        element->getRect(r);
        const bool selectEdit = sampler && sampler->isSelectEditMode();
        CBitmap* sprite = CBitmap::createFromName(selectEdit ? "bmTrackBallGlow" : "bmTrackBallGlow2");
        CBitmap* pad = selectEdit ? nullptr : CBitmap::createFromName("bmTrackBallRedBack");
        ball = new (std::nothrow) CSmoothTrackBall(CRect(r.left, r.top, r.right, r.bottom), this, 0, sprite, pad);
        if (sprite)
            sprite->release();
        if (pad)
            pad->release();
        if (!ball)
            return nullptr;
        ball->absolute = true;
        ball->springBackX = true;
        ball->setWheelStep(0.05f);
        shownX = getTrackBallX();
        shownY = getTrackBallY();
        setTrackBallView(ball);
        return ball;
    }
    return TesselEditor::createView(element, description);
}

void TesselFullEditor::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value || value->getTag() != kViewSettingTag) {
        TesselEditor::update(sender, code);
        return;
    }
    // A value that is on needs nothing, which also ends any further call caused by the setValue(1)
    // below.
    if (value->getValue() != 0 || !viewGroup)
        return;
    // Only the user's switch-off of the member that is on comes back on. The
    // group switching the others off while another member is on is left
    // alone: setting those back would switch that one off, for ever.
    const CmLinkedList& members = viewGroup->getMembers();
    // Example: with only showGlobal on, switching it off finds no other member on, so it is set
    // back to 1. If showKeyzones is already on when showGlobal goes off, the loop finds it and
    // leaves showGlobal at 0.
    for (int32_t i = 0, n = members.count(); i < n; ++i) {
        auto* m = static_cast<UValue*>(members.at(i));
        if (m != value && m->getValue() != 0)
            return;
    }
    value->setValue(1);
}

TESSEL_IDLE_PATH int32_t TesselFullEditor::notify(FMessage& message)
{
    // The base handles every message first, and its answer is returned unchanged even when the
    // ball is moved afterwards.
    const int32_t answer = TesselEditor::notify(message);
    if (message.isNamed("Idle"))
        followTrackBall();
    return answer;
}

void TesselFullEditor::followTrackBall()
{
    if (!ball)
        return;
    const double x = getTrackBallX(), y = getTrackBallY();
    // Exact comparison is enough, since shownX and shownY are plain copies of earlier readings; an
    // unchanged position costs no redraw.
    if (x == shownX && y == shownY)
        return;
    // Each axis is written only if the sampler moved it. If x goes from 0.5 to 0.7 while y stays,
    // ball->y keeps its value, and the next Idle finds 0.7 in shownX and returns early.
    if (x != shownX)
        ball->x = x;
    if (y != shownY)
        ball->y = y;
    shownX = x;
    shownY = y;
    ball->setDirty(true);
}

void TesselFullEditor::valueChanged(CControl* control)
{
    // Both axes are sent together, even if the drag changed only one. Other controls are ignored
    // here.
    if (ball && control == ball)
        sendTrackBall(ball->x, ball->y);
}
