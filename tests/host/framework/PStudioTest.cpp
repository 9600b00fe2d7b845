// The studio: adding, naming, starting, stopping and removing devices, the
// port registry's changes and the studio interface.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/persistence/FAlertHook.h"
#include "host/framework/PPortRegistry.h"
#include "host/framework/PDirectMusicDevice.h"
#include "host/framework/PMmeMidiDevice.h"
#include "host/framework/PStudio.h"
#include "platform/midi/VirtualMidi.h"

namespace {

// The alert hook is a plain function and cannot reach the fixture, so the messages are kept here
// and cleared in SetUp before each test.
std::vector<std::string> studioAlerts;

// A null message is recorded as an empty string, since a std::string cannot be built from null.
// The alert counts as answered with 1, so no test waits for a user.
int32_t recordStudioAlert(const char* message, const char*, const char*, const char*, bool*)
{
    studioAlerts.push_back(message ? message : "");
    return 1;
}

// Calls are counted so the tests can tell one start from two. With startWorks false the call is
// still counted but reports failure, which plays a device that cannot start.
class StudioDevice : public PDevice
{
public:
    StudioDevice(const char* name, const char* display, bool startWorks = true)
        : PDevice(name, display), startWorks(startWorks)
    {
    }
    bool start() override
    {
        ++starts;
        return startWorks;
    }
    bool stop() override
    {
        ++stops;
        return true;
    }
    void afterStart() override { ++afterStarts; }
    // Only the code is kept, so the length of the list says how many changes reached the device.
    void update(CmObject* sender, int32_t code) override { updates.push_back(code); }
    bool startWorks;
    int starts = 0, stops = 0, afterStarts = 0;
    std::vector<int32_t> updates;
};

class StudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        studioAlerts.clear();
        setQuestionAlertFunction(&recordStudioAlert);
        studio = new PStudio();
    }
    // The studio is stopped and emptied while the alert hook is still set. Delivering the messages
    // comes last, so a detection posted by one test is not left waiting for the next.
    void TearDown() override
    {
        studio->stop();
        studio->removeAllDevices();
        studio->removeReference();
        setQuestionAlertFunction(nullptr);
        FMessenger::getInstance()->deliverMessages();
    }
    // Messages are looked up by receiver, and the studio receives them as IStudio. The cast
    // matters because that base can have another address than the PStudio object.
    bool detectionPosted() { return FMessenger::getInstance()->hasPostedMessages(static_cast<IStudio*>(studio)); }

    PStudio* studio = nullptr;
};

} // namespace

TEST_F(StudioTest, RepeatedDisplayNamesAreNumbered)
{
    // Constructing the studio in SetUp is enough to make it the current instance.
    EXPECT_EQ(PStudio::getInstance(), studio);
    auto* a = new StudioDevice("a", "X");
    auto* b = new StudioDevice("b", "X");
    auto* c = new StudioDevice("c", "X");
    ASSERT_TRUE(studio->addDevice(a, 0));
    ASSERT_TRUE(studio->addDevice(b, 0));
    ASSERT_TRUE(studio->addDevice(c, PStudio::kDriverDevice));
    // The first device keeps the bare "X" and later ones count from 2. Only the display name
    // changes, so the node name "b" still finds its device below.
    EXPECT_STREQ(b->getDisplayName().text(), "X 2");
    EXPECT_STREQ(c->getDisplayName().text(), "X 3");
    EXPECT_EQ(c->getNodeFlags() & 0x82, 0x82);
    EXPECT_FALSE(studio->addDevice(a, 0)); // already there
    EXPECT_FALSE(studio->addDevice(nullptr, 0));
    EXPECT_EQ(studio->getDeviceCount(), 3);
    EXPECT_EQ(studio->findDeviceByNodeName("b"), b);
    EXPECT_EQ(studio->findDeviceByName("X 3"), c);
    // All three devices match the type name, and the one added first is returned.
    EXPECT_EQ(studio->findDeviceOfType("PDevice"), a);
    EXPECT_EQ(studio->findDeviceByNodeName(nullptr), nullptr);

    auto* kept = new StudioDevice("Synth", "Synth");
    ASSERT_TRUE(studio->addNumberedDevice(kept, 0, true));
    EXPECT_STREQ(kept->getName().text(), "Synth");
    // The last argument decides bit 0x002 of the flags: it is clear after true and set after
    // false, while 0x200 is set both times.
    EXPECT_EQ(kept->getNodeFlags() & 0x202, 0x200);
    auto* third = new StudioDevice("Synth", "Synth");
    // The number is the index plus one, so index 2 gives "Synth 3", while index 0 above left the
    // name bare. Here the node name is numbered along with the display name.
    ASSERT_TRUE(studio->addNumberedDevice(third, 2, false));
    EXPECT_STREQ(third->getName().text(), "Synth 3");
    EXPECT_STREQ(third->getDisplayName().text(), "Synth 3");
    EXPECT_EQ(third->getNodeFlags() & 0x202, 0x202);
}

TEST_F(StudioTest, StartAndStopRunOnceAndSkipFailedDevices)
{
    // The entry is planted so that its disappearance can be seen: starting the studio drops the
    // whole group.
    getDefaults("MIDIPortReassign")->setInt("Old", 1);
    auto* good = new StudioDevice("good", "Good");
    auto* bad = new StudioDevice("bad", "Bad", false);
    studio->addDevice(good, 0);
    studio->addDevice(bad, 0);
    EXPECT_TRUE(studio->start());
    // The second call reports success without touching the devices, so the counter stays at 1.
    EXPECT_TRUE(studio->start());
    EXPECT_TRUE(studio->isStarted());
    EXPECT_EQ(good->starts, 1);
    EXPECT_EQ(good->afterStarts, 1);
    // One failing device does not fail the studio. It is only marked, and the mark explains why
    // stop() passes it over later.
    EXPECT_EQ(bad->getNodeFlags() & PStudio::kStartFailed, PStudio::kStartFailed);
    // The false argument asks for the group without creating it, so null means it no longer
    // exists.
    EXPECT_EQ(getDefaults("MIDIPortReassign", 0, false), nullptr);

    // A device added to the started studio starts at once.
    auto* late = new StudioDevice("late", "Late");
    studio->addDevice(late, 0);
    EXPECT_EQ(late->starts, 1);
    EXPECT_EQ(late->afterStarts, 1);

    // As with starting, the repeated stop succeeds but each running device is stopped just once.
    EXPECT_TRUE(studio->stop());
    EXPECT_TRUE(studio->stop());
    EXPECT_EQ(good->stops, 1);
    EXPECT_EQ(late->stops, 1);
    EXPECT_EQ(bad->stops, 0);
}

TEST_F(StudioTest, PortRegistryChangesReachDevicesAndDetection)
{
    auto* device = new StudioDevice("d", "D");
    studio->addDevice(device, 0);
    PPortRegistry& registry = PPortRegistry::instance();
    // The update is called directly with the registry as sender, so the test needs no real port
    // change.
    studio->update(&registry, PPortRegistry::kPortsChanged);
    EXPECT_TRUE(device->updates.empty()); // not started: nothing
    EXPECT_FALSE(detectionPosted());

    studio->start();
    EXPECT_TRUE(detectionPosted());
    // Starting has posted a detection of its own. It is delivered first, so the next one seen must
    // come from the port change.
    FMessenger::getInstance()->deliverMessages();
    EXPECT_FALSE(detectionPosted());
    studio->update(&registry, PPortRegistry::kPortsChanged);
    EXPECT_TRUE(detectionPosted());
    // The change sent before the start was not saved up, so this is the first one the device gets.
    ASSERT_EQ(device->updates.size(), 1u);
    studio->update(&registry, PPortRegistry::kUserNameChanged);
    EXPECT_EQ(device->updates.size(), 2u);
    // The detection from the port change is still waiting here. Once it is delivered none is left,
    // so the name change has not added one.
    FMessenger::getInstance()->deliverMessages();
    EXPECT_FALSE(detectionPosted());
}

TEST_F(StudioTest, DriverDevicesCannotBeRemoved)
{
    auto* driver = new StudioDevice("Windows MIDI", "Windows MIDI");
    auto* plain = new StudioDevice("plain", "Plain");
    studio->addDevice(driver, PStudio::kDriverDevice);
    studio->addDevice(plain, 0);
    studio->start();

    IStudio* face = studio;
    // Through the interface a driver device is refused by result code only. The direct call below
    // refuses too but also shows an alert, which is why the alert list is checked between them.
    EXPECT_EQ(face->removeDevice(driver->getDeviceNodeFace()), kInvalidArgument);
    EXPECT_EQ(face->removeDevice(nullptr), kInvalidArgument);
    EXPECT_TRUE(studioAlerts.empty());
    EXPECT_FALSE(studio->removeDevice(driver));
    ASSERT_EQ(studioAlerts.size(), 1u);
    EXPECT_EQ(studioAlerts[0], "This device \"Windows MIDI\" can not be removed.");
    EXPECT_EQ(studio->getDeviceCount(), 2);

    // The extra reference keeps the device alive after the studio lets go of it, so its stop
    // counter can still be read.
    plain->addReference();
    EXPECT_EQ(face->removeDevice(plain->getDeviceNodeFace()), kResultOk);
    // A running device is stopped on its way out.
    EXPECT_EQ(plain->stops, 1);
    EXPECT_EQ(studio->getDeviceCount(), 1);
    plain->removeReference();

    EXPECT_EQ(face->countDevices(), 1);
    EXPECT_EQ(face->getDevice(0), driver->getDeviceNodeFace());
    // With one device left, index 1 is past the end and gives null.
    EXPECT_EQ(face->getDevice(1), nullptr);
}

TEST_F(StudioTest, SettingsServiceAndModifiedState)
{
    EXPECT_TRUE(studio->setIntSetting("Windows MIDI", "Use System Timestamp", 1));
    int32_t value = 0;
    EXPECT_TRUE(studio->getIntSetting("Windows MIDI", "Use System Timestamp", value));
    EXPECT_EQ(value, 1);
    EXPECT_FALSE(studio->getIntSetting("Windows MIDI", "Missing", value));
    EXPECT_EQ(studio->getObjectSetting("Windows MIDI", "Missing"), nullptr);
    // The setting is kept in the default pool under the device's name, so it is taken out again to
    // keep it from other tests.
    getDefaultPool()->removeDefaults("Windows MIDI");

    auto* counted = new StudioDevice("counted", "Counted");
    auto* ignored = new StudioDevice("ignored", "Ignored");
    studio->addDevice(counted, PStudio::kCountsForModified);
    studio->addDevice(ignored, 0);
    // A device added without kCountsForModified may be modified without the studio reporting it.
    ignored->setModified(true);
    EXPECT_FALSE(studio->isModified());
    counted->setModified(true);
    EXPECT_TRUE(studio->isModified());
    studio->clearModified();
    EXPECT_FALSE(studio->isModified());
    // Clearing passes over the device that does not count, so its own state remains set.
    EXPECT_TRUE(PDeviceNode::isModified(ignored));
}

TEST_F(StudioTest, MidiDriversJoinTheStudio)
{
    platform::midi::virtualmidi::reset();
    // No studio is passed in: the drivers join the current instance, which is the one from SetUp.
    ASSERT_TRUE(createMidiDrivers());
    // DirectMusic is absent here: the Windows MIDI driver alone, kept for good.
    EXPECT_EQ(studio->findDeviceByNodeName("DirectMusic"), nullptr);
    PDevice* mme = studio->findDeviceByNodeName("Windows MIDI");
    ASSERT_NE(mme, nullptr);
    EXPECT_EQ(mme->getNodeFlags() & PStudio::kDriverDevice, PStudio::kDriverDevice);
    EXPECT_EQ(studio->findDeviceOfType("PMmeMidiDevice"), mme);
    // What is an input to the computer is an output of the device, since the MIDI received there
    // flows from the device into the studio.
    PPort* in = mme->findOutput(platform::midi::virtualmidi::kDefaultInput);
    ASSERT_NE(in, nullptr);
    FString id;
    in->getID(id);
    EXPECT_EQ(PPortRegistry::instance().findPortByID(id.text()), in);
    studio->start();
    // The timing thread follows the studio: it runs after start() and has ended by the time stop()
    // returns.
    EXPECT_TRUE(cmCast<PMmeMidiDevice>(mme)->isTimingThreadRunning());
    studio->stop();
    EXPECT_FALSE(cmCast<PMmeMidiDevice>(mme)->isTimingThreadRunning());
    EXPECT_FALSE(studio->removeDevice(mme));
    // The refused removal has raised an alert, which is of no interest here.
    studioAlerts.clear();
    getDefaultPool()->removeDefaults("Windows MIDI");
}
