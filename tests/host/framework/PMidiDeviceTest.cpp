// MIDI devices, their setup view and the MIDI port setup device: stored
// connections, the probes that change only until "Apply", the reset
// question, and the setup views handed back whole through doCommand.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/gui/controls/UCheckBox.h"
#include "framework/gui/controls/UMatrixView.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UScheme.h"
#include "framework/persistence/FAlertHook.h"
#include "host/framework/PMidiDevice.h"
#include "host/framework/PMidiPort.h"
#include "host/framework/PPortValue.h"
#include "host/framework/PStudio.h"
#include "platform/gui/Window.h"
#include "tests/support/TempHome.h"

namespace pmididevicetest {

// The button number that the replaced alert reports. SetUp puts it back to 1, so a test that needs
// another answer sets it itself.
int32_t answer = 1;
std::vector<std::string> asked;
// Takes the place of the question box, so no window has to be answered. It records the message,
// which lets a test check both that a question was asked and what it said.
int32_t answerAlert(const char* message, const char*, const char*, const char*, bool*)
{
    asked.emplace_back(message ? message : "");
    return answer;
}

// A MIDI driver device: one hardware input (an output port of the device)
// and a system-timestamp switch.
class Driver : public PDevice
{
public:
    Driver(const char* name) : PDevice(name, name)
    {
        in = new PMidiOutput(this, "Port 1", "system");
        addOutput(in, true);
        stamp.setValue(0);
    }
    UValue* getParameter(const char* name) override
    {
        // Hands out the address of the driver's own value, which a check box can then share. Other
        // names go to the base class.
        return FString(name).equals("useSystemTimestamp") ? &stamp : PDevice::getParameter(name);
    }
    PMidiOutput* in = nullptr;
    UValue stamp;
};

class MidiDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        platform::setTestMode(true);
        asked.clear();
        answer = 1;
        // Must be in place before a test can raise a question; TearDown removes it again.
        setQuestionAlertFunction(&answerAlert);
        studio = new PStudio();
        first = new Driver("DirectMusic");
        second = new Driver("Windows MIDI");
        ASSERT_TRUE(studio->addDevice(first, PStudio::kDriverDevice));
        ASSERT_TRUE(studio->addDevice(second, PStudio::kDriverDevice));
        device = new PMidiDevice;
        device->addInput(new PMidiInput(device, "In", nullptr, nullptr, 0), false);
        ASSERT_TRUE(studio->addDevice(device, 0));
    }
    void TearDown() override
    {
        studio->stop();
        studio->removeAllDevices();
        studio->removeReference();
        setQuestionAlertFunction(nullptr);
        // Messages still queued are delivered here, so that they do not turn up in the next test.
        FMessenger::getInstance()->deliverMessages();
        platform::resetWindowSystem();
        platform::setTestMode(false);
    }
    // A stored connection consists of two texts, the device name and the port name. The port name
    // alone would not do, since both drivers call theirs "Port 1".
    void store(const char* deviceText, const char* portText)
    {
        studio->setObjectSetting("MIDI Device", "InputDevice", new CmString(deviceText));
        studio->setObjectSetting("MIDI Device", "InputPort", new CmString(portText));
    }
    // A missing setting, or one that is not a string, reads as an empty text.
    std::string stored(const char* key)
    {
        auto* text = cmCast<CmString>(studio->getObjectSetting("MIDI Device", key));
        return text ? text->text() : "";
    }

    testsupport::TempHome home;
    PStudio* studio = nullptr;
    Driver* first = nullptr;
    Driver* second = nullptr;
    PMidiDevice* device = nullptr;
};

TEST_F(MidiDeviceTest, StartConnectsTheStoredPortAndNotConnectedLeavesItAlone)
{
    store("DirectMusic", "Port 1");
    device->start();
    EXPECT_TRUE(device->getInput(0)->isConnectedTo(first->in));
    device->stop();
    EXPECT_EQ(device->getInput(0)->countConnections(), 0);
    // The setting names no port, so starting looks for none and the input stays unconnected.
    store(PMidiDevice::kNotConnected, PMidiDevice::kNotConnected);
    device->start();
    EXPECT_EQ(device->getInput(0)->countConnections(), 0);
}

TEST_F(MidiDeviceTest, TheSetupViewComesWholeAndChangesOnlyItsProbeUntilApply)
{
    const intptr_t answered = device->doCommand(PDevice::kSetupCommand);
    // The command's integer result carries a pointer to the view. It is read as the base class
    // first, and the type is checked before the cast down.
    auto* view = reinterpret_cast<CmObject*>(answered);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isTypeOf("PMidiSetupView"));
    auto* setup = static_cast<PMidiSetupView*>(view);
    ASSERT_NE(setup->getInputChoice(), nullptr);
    EXPECT_EQ(setup->getOutputChoice(), nullptr); // the device has no output
    // The choice works with port indices. Picking one connects the view's probe for trying out,
    // while the input of the device stays as it was.
    setup->getInputChoice()->getIValue2()->setValue(second->in->getIndex());
    EXPECT_TRUE(setup->getInputProbe()->isConnectedTo(second->in));
    EXPECT_EQ(device->getInput(0)->countConnections(), 0);
    FMessage apply("Apply");
    // Applying writes the chosen names to the settings and connects the device at once. The output
    // is stored as not connected because there is no choice for it.
    EXPECT_EQ(setup->notify(apply), 1);
    EXPECT_EQ(stored("InputDevice"), "Windows MIDI");
    EXPECT_EQ(stored("InputPort"), "Port 1");
    EXPECT_EQ(stored("OutputDevice"), PMidiDevice::kNotConnected);
    EXPECT_TRUE(device->getInput(0)->isConnectedTo(second->in));
    // The caller owns the view it got from doCommand and has to release it.
    setup->release();
    // A command the device does not handle gives 0.
    EXPECT_EQ(device->doCommand(101), 0);
}

TEST_F(MidiDeviceTest, ResetAsksAndThenShowsEveryHardwarePortUnderItsOwnName)
{
    auto* ports = new PMidiPortSetupDevice;
    ASSERT_TRUE(studio->addDevice(ports, PStudio::kNotRemovable));
    // Gives the port a name and a visibility that differ from the defaults, so that a reset can be
    // seen.
    first->in->setUserName("Keys");
    first->in->setVisible(false);
    // Nobody to ask (a headless run): the names stay.
    platform::setTestMode(false);
    setenv("QUILLMARK_NONINTERACTIVE", "1", 1);
    // restart() gives true in all three runs below, whether or not anything was reset, so its
    // result does not tell what happened.
    EXPECT_TRUE(ports->restart());
    platform::setTestMode(true);
    EXPECT_TRUE(asked.empty());
    EXPECT_STREQ(first->in->getUserName().text(), "Keys");
    answer = 2; // Cancel
    EXPECT_TRUE(ports->restart());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "This will reset all port names and make all ports visible!");
    // Cancelling leaves the port hidden, though the question was asked.
    EXPECT_FALSE(first->in->isVisible());
    answer = 1; // Reset
    EXPECT_TRUE(ports->restart());
    EXPECT_TRUE(first->in->isVisible());
    // The reset clears the user name instead of copying the port's own name into it.
    EXPECT_TRUE(first->in->getUserName().isEmpty());
}

TEST_F(MidiDeviceTest, ThePortSetupViewHoldsOneTimestampBoxPerDriverBelowTheMatrix)
{
    // The boxes take the height the default scheme gives check boxes.
    auto* scheme = new UScheme;
    scheme->loadSystemMetrics();
    // Set before the view is built, because the box heights are taken from the scheme at that
    // point.
    UScheme::setDefault(scheme);
    // This device is not added to the studio, yet its view lists both drivers.
    PMidiPortSetupDevice ports;
    auto* view = reinterpret_cast<UView*>(ports.doCommand(PDevice::kSetupCommand));
    ASSERT_NE(view, nullptr);
    std::vector<UCheckBox*> boxes;
    UMatrixView* matrix = nullptr;
    // The views are told apart by type, and the boxes keep the order in which they were added,
    // which is the order of the drivers.
    for (UView* sub : view->getSubViews()) {
        if (auto* box = cmCast<UCheckBox>(sub))
            boxes.push_back(box);
        if (auto* m = cmCast<UMatrixView>(sub))
            matrix = m;
    }
    ASSERT_EQ(boxes.size(), 2u);
    ASSERT_NE(matrix, nullptr);
    // The box works on the driver's own value and not on a copy, so a click changes the driver
    // directly.
    EXPECT_EQ(boxes[0]->getValue(), &first->stamp);
    EXPECT_EQ(boxes[1]->getValue(), &second->stamp);
    const URect a = boxes[0]->getSize(), b = boxes[1]->getSize(), m = matrix->getSize();
    // Coordinates grow downwards, so a larger top means lower on the screen. The second box is
    // thus the upper one, and the matrix has to end at or above its top.
    EXPECT_GT(a.top, b.top); // the first driver's box is the lowest
    EXPECT_LE(m.bottom, b.top);
    // One row per hardware port, and the two drivers have one port each.
    EXPECT_EQ(matrix->getRowCount(), 2);
    view->release();
    // The default is cleared before the scheme is released, so it does not point at a deleted
    // object.
    UScheme::setDefault(nullptr);
    scheme->release();
}

} // namespace pmididevicetest
