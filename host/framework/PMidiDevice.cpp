/*
 * Connects a MIDI device to the ports chosen by the user and supplies the views for choosing them.
 * Choices are stored in the studio settings under the device's name, as the path of the port's
 * owner and the port's name; start() turns them back into a port ID and looks that up in the
 * registry. The setup view edits a pair of probe ports, and the device itself follows only when
 * "Apply" arrives. A second device offers a table of all hardware ports, with a column for the
 * merged input and a timestamp box for drivers that have that parameter.
 */
#include "host/framework/PMidiDevice.h"

#include <algorithm>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UOptionMenu.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"
#include "host/framework/PMergedMidiInput.h"
#include "host/framework/PMidiPort.h"
#include "host/framework/PPortValue.h"
#include "host/framework/PStudio.h"
#include "platform/gui/CommonDialogs.h"

CM_REGISTER_CLASS(PMidiDevice);
CM_REGISTER_CLASS(PMidiSetupView);

namespace pmididevice {

constexpr int32_t kMetricMargin = 0, kMetricDataFieldHeight = 3, kMetricScrollBar = 6, kMetricCheckBox = 9;
constexpr int32_t kOptionMenuStyle = 0x10001, kOptionMenuText = 276;
constexpr uint64_t kPortMatrixStyle = 0xE001B;

int32_t metric(UScheme* scheme, int32_t index)
{
    return scheme ? scheme->getMetric(index) : 0;
}

// The hardware MIDI ports, hidden ones too.
PortQuery hardwarePorts()
{
    // The table and the reset in PMidiPortSetupDevice share this query, so what is reset is what
    // the table covers. Hidden ports must match, or they could not be made visible again.
    PortQuery query(PortQuery::kAnyDirection, "midi");
    query.addAlternative("system");
    query.visibility = PortQuery::kAnyVisibility;
    return query;
}

// The choices of one side: the owner's path and the port's name.
void storeChoice(const char* group, const char* deviceKey, const char* portKey, PPort* port)
{
    // Both texts start as "not connected", so choosing no port overwrites an earlier choice
    // instead of leaving it in the settings. A port whose owner is not a PDevice is stored the
    // same way.
    FString path(PMidiDevice::kNotConnected), name(PMidiDevice::kNotConnected);
    if (auto* owner = port ? cmCast<PDevice>(port->getOwner()) : nullptr) {
        owner->getPath(path, nullptr);
        name = port->getName();
    }
    PStudio* studio = PStudio::getInstance();
    if (!studio)
        return;
    studio->setObjectSetting(group, deviceKey, new CmString(path.text()));
    studio->setObjectSetting(group, portKey, new CmString(name.text()));
}

// The port a device port feeds or is fed by: its first connection, else the stored one.
PPort* partnerOf(PPort* devicePort, const char* group, bool inputSide)
{
    // A live connection wins over the stored choice, so the view opens with what is in use now.
    if (devicePort->countConnections() > 0)
        return devicePort->getConnection(0);
    return PMidiDevice::findStoredPort(group, inputSide);
}

// Only the construction of this object matters: it hands addToStudio to the initializer mechanism,
// and nothing refers to the variable afterwards.
[[maybe_unused]] FInitializer portSetupDeviceStart(&PMidiPortSetupDevice::addToStudio, "MidiPortSetupDevice");

} // namespace pmididevice

using namespace pmididevice;

// ---- PMidiDevice ----

PPort* PMidiDevice::findStoredPort(const char* group, bool inputSide)
{
    PStudio* studio = PStudio::getInstance();
    if (!studio)
        return nullptr;
    // The keys must be the same as those written by the "Apply" branch of PMidiSetupView::notify.
    auto* device = cmCast<CmString>(studio->getObjectSetting(group, inputSide ? "InputDevice" : "OutputDevice"));
    auto* port = cmCast<CmString>(studio->getObjectSetting(group, inputSide ? "InputPort" : "OutputPort"));
    if (!device || !port)
        return nullptr;
    // The ID is rebuilt from path and name on each lookup, so the result is null if no port with
    // that ID is registered at the moment.
    FString id;
    if (!makePortID(id, device->text(), port->text(), inputSide) || !isValidPortID(id.text()))
        return nullptr;
    return PPortRegistry::instance().findPortByID(id.text());
}

bool PMidiDevice::start()
{
    PDevice::start();
    const char* group = getName().text();
    // Existing connections are replaced only if the stored port is found. If it is absent, the
    // port keeps whatever it is connected to.
    if (PPort* input = getInput(0))
        if (PPort* stored = findStoredPort(group, true)) {
            input->disconnectAll();
            input->connect(stored);
        }
    if (PPort* output = getOutput(0))
        if (PPort* stored = findStoredPort(group, false)) {
            output->disconnectAll();
            output->connect(stored);
        }
    return true;
}

bool PMidiDevice::stop()
{
    PDevice::stop();
    if (PPort* input = getInput(0))
        input->disconnectAll();
    if (PPort* output = getOutput(0))
        output->disconnectAll();
    return true;
}

intptr_t PMidiDevice::doCommand(int32_t command)
{
    // The new view travels as an integer, and the caller converts it back to a pointer. Other
    // commands give 0.
    return command == kSetupCommand ? reinterpret_cast<intptr_t>(new PMidiSetupView(this)) : 0;
}

// ---- PMidiSetupView ----

PMidiSetupView::PMidiSetupView(PMidiDevice* d) : UView(URect(0, 0, 400, 350), FString()), device(d)
{
    // The probes stand in for the device's own ports, so trying out a choice does not disturb
    // running MIDI. They are made before the early return because the destructor uses both without
    // a null check.
    outputProbe = new PMidiOutput(nullptr, "Fake", nullptr);
    inputProbe = new PMidiInput(nullptr, "Fake", nullptr, nullptr, 0);
    if (!device)
        return;
    UScheme* scheme = getScheme();
    const int32_t margin = metric(scheme, kMetricMargin);
    // addChoice takes this rectangle by reference and moves it down, so a device with only an
    // output gets its menu in the first row.
    URect row(0, 0, getWidth(), metric(scheme, kMetricDataFieldHeight));
    if (PPort* input = device->getInput(0))
        addChoice(input, inputProbe, inputChoice, PortQuery::kOutputs, "MIDI Input", kInputTag, row);
    if (PPort* output = device->getOutput(0))
        addChoice(output, outputProbe, outputChoice, PortQuery::kInputs, "MIDI Output", kOutputTag, row);
    autoSize(margin, margin);
}

void PMidiSetupView::addChoice(
    PPort* devicePort, PPort* probe, PPortValue*& choice, int16_t direction, const char* title, int32_t tag, URect& row)
{
    // The probe tells which side is being built. A device input is fed by another port's output,
    // which is why the constructor pairs the input side with kOutputs and the output side with
    // kInputs.
    const bool inputSide = probe == inputProbe;
    if (PPort* partner = partnerOf(devicePort, device->getName().text(), inputSide))
        probe->connect(partner);
    PortQuery query(direction, "midi");
    query.addExclusion("virtual");
    query.addExclusion("proxy");
    choice = new PPortValue(probe, query);
    auto* menu = new UOptionMenu(row, kOptionMenuStyle, choice, FString(translateText(title)), kOptionMenuText);
    // The tag is how update() tells the two menus apart.
    choice->setTarget(this, tag, false);
    addView(menu);
    // With a margin of 4 and a field height of 20, the first menu sits at 0 and the second at 24.
    const int32_t step = metric(getScheme(), kMetricMargin) + metric(getScheme(), kMetricDataFieldHeight);
    row.offset(0, step);
}

PMidiSetupView::~PMidiSetupView()
{
    // A probe may still be in a delivery of a MIDI thread: the sender's list
    // of connections holds it until that delivery passed, so it goes with its
    // last reference, not here.
    if (inputChoice)
        inputChoice->release();
    inputProbe->disconnectAll();
    inputProbe->release();
    if (outputChoice)
        outputChoice->release();
    outputProbe->disconnectAll();
    outputProbe->release();
}

void PMidiSetupView::update(CmObject* sender, int32_t code)
{
    auto* value = cmCast<UValue>(sender);
    if (!value) {
        UView::update(sender, code);
        return;
    }
    // The tag selects the candidate, and the comparison below makes sure the sender really is that
    // menu's value and not another one with the same tag.
    PPortValue* choice = value->getTag() == kInputTag ? inputChoice
        : value->getTag() == kOutputTag               ? outputChoice
                                                      : nullptr;
    if (!choice || value != choice)
        return;
    PPort* probe = choice == inputChoice ? static_cast<PPort*>(inputProbe) : static_cast<PPort*>(outputProbe);
    // The selection is read before the probe is disconnected, since the choice was built on that
    // probe and may depend on its connections.
    PPort* chosen = choice->getSelectedPort();
    probe->disconnectAll();
    if (chosen)
        probe->connect(chosen);
    // Both this view and its parent report a change, so a surrounding dialog can react to an edit
    // that is not applied yet.
    changed(kChanged);
    if (UView* p = getParent())
        p->changed(kChanged);
}

int32_t PMidiSetupView::notify(FMessage& message)
{
    if (!device || !message.isNamed("Apply"))
        return 0;
    const char* group = device->getName().text();
    // Both sides are stored before the restart, because start() reads the ports from the settings
    // and not from the probes. A missing menu is stored as "not connected".
    storeChoice(group, "InputDevice", "InputPort", inputChoice ? inputChoice->getSelectedPort() : nullptr);
    storeChoice(group, "OutputDevice", "OutputPort", outputChoice ? outputChoice->getSelectedPort() : nullptr);
    device->restart();
    return 1;
}

// ---- PMidiPortMatrixDef ----

PMidiPortMatrixDef::PMidiPortMatrixDef(const PortQuery& query) : PPortSetupDef(query)
{
    // Without a studio or a merged input device this stays null; the merged column is then only
    // filled, and clicks in it do nothing.
    if (PStudio* studio = PStudio::getInstance())
        mergedInput = cmCast<PMergedMidiInput>(studio->findDeviceOfType(PMergedMidiInput::kClassName));
}

bool PMidiPortMatrixDef::drawCell(UDrawPort& port, const URect& cell, int32_t column, int32_t row)
{
    if (column != kMergedColumn)
        return PPortSetupDef::drawCell(port, cell, column, row);
    PPort* shown = getRow(row);
    // Only ports that send can feed the merged input, so other rows get a plain filled cell
    // without a box.
    if (!shown || !shown->isOutput() || !mergedInput) {
        port.setBrushColor(1);
        port.fillRect(cell);
        return true;
    }
    // The box shows inclusion while the device stores exclusion, hence the negation.
    drawCheckBox(port, cell, !mergedInput->isExcluded(shown));
    return true;
}

bool PMidiPortMatrixDef::editCell(const URect& cell, int32_t column, int32_t row, bool doubleClick)
{
    if (column != kMergedColumn)
        return PPortSetupDef::editCell(cell, column, row, doubleClick);
    PPort* shown = getRow(row);
    // The click counts as handled even when nothing is toggled, so it is not passed on to the base
    // class.
    if (doubleClick || !shown || !shown->isOutput() || !mergedInput)
        return true;
    // Passing the negated state flips it: an excluded port is included again, and the other way
    // round. setExcluded also stores the setting and updates the connection.
    mergedInput->setExcluded(shown, !mergedInput->isExcluded(shown));
    if (UMatrixView* v = getView())
        v->invalidateRow(row);
    return true;
}

// ---- PMidiPortSetupDevice ----

PMidiPortSetupDevice::PMidiPortSetupDevice() : PDevice("MidiPort", translateText("MIDI Port Setup")) { }

bool PMidiPortSetupDevice::addToStudio()
{
    // This reports success even when there is no studio, in which case no device is created.
    if (PStudio* studio = PStudio::getInstance())
        studio->addDevice(new PMidiPortSetupDevice, PStudio::kNotRemovable);
    return true;
}

bool PMidiPortSetupDevice::restart()
{
    // Without anyone to ask, the names the user gave stay.
    if (!platform::commonDialogsInteractive())
        return true;
    // The result 1 stands for the first button, "Reset". Any other answer leaves names and
    // visibility alone but still returns true, so cancelling is not reported as a failure.
    if (showAlert(translateText("This will reset all port names and make all ports visible!"), translateText("Reset"),
            translateText("Cancel"))
        != 1)
        return true;
    const PortQuery query = hardwarePorts();
    PPortRegistry& registry = PPortRegistry::instance();
    // The ports are gathered first and changed afterwards, so a reaction to a changed port can't
    // upset the walk by index through the registry.
    std::vector<PPort*> ports;
    for (int32_t i = 0; i < registry.countPorts(); ++i)
        if (PPort* port = registry.getPort(i); port && query.matches(port))
            ports.push_back(port);
    for (PPort* port : ports) {
        port->setVisible(true);
        port->setUserName("");
    }
    return true;
}

intptr_t PMidiPortSetupDevice::doCommand(int32_t command)
{
    if (command != kSetupCommand)
        return 0;
    UColumnList* columns = PPortSetupDef::createColumns();
    UScheme* scheme = UScheme::getDefault();
    // The width adds room for the scroll bar and 4 extra units to the columns, so all of them fit
    // beside it.
    auto* view
        = new UView(URect(0, 0, metric(scheme, kMetricScrollBar) + columns->getTotalWidth() + 4, 350), FString());
    const PortQuery query = hardwarePorts();
    auto* def = new PMidiPortMatrixDef(query);
    // One system-timestamp box per MIDI driver, the first driver's lowest.
    std::vector<FNode*> owners;
    PPortRegistry& registry = PPortRegistry::instance();
    // Several ports can share one driver, so each owner is entered once, in the order of its first
    // port in the registry.
    for (int32_t i = 0; i < registry.countPorts(); ++i)
        if (PPort* port = registry.getPort(i); port && query.matches(port))
            if (FNode* owner = port->getOwner();
                owner && std::find(owners.begin(), owners.end(), owner) == owners.end())
                owners.push_back(owner);
    URect area(0, 0, view->getWidth(), view->getHeight());
    const int32_t boxHeight = metric(scheme, kMetricCheckBox);
    for (FNode* owner : owners) {
        auto* driver = cmCast<PDevice>(owner);
        UValue* value = driver ? driver->getParameter("useSystemTimestamp") : nullptr;
        // Owners that are not devices, or that lack this parameter, get no box and take up no
        // space.
        if (!value)
            continue;
        const FString title
            = fillPlaceholder(translateText("Use System Timestamp for '%s' Inputs"), driver->getDisplayName().text());
        // Boxes are stacked from the bottom edge upwards. With a box height of 20 in the 350 high
        // view, the first takes 330 to 350, the second 310 to 330, and the table is left with 0 to
        // 310.
        auto* box
            = new UCheckBox(URect(area.left, area.bottom - boxHeight, area.right, area.bottom), value, title.text());
        box->setAttachment(0x900);
        view->addView(box);
        area.bottom -= boxHeight;
    }
    // The table has to be created after the loop, when `area` has shrunk to the space above the
    // boxes; made earlier, it would lie under them.
    auto* matrix = new UMatrixView(area, kPortMatrixStyle, def, columns, 16, 0);
    matrix->setAttachment(0xF00);
    view->addView(matrix);
    return reinterpret_cast<intptr_t>(view);
}
