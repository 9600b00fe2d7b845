// The port registry: numbering, queries, change reports and the per-port
// settings that survive a device being removed and built again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FMessenger.h"
#include "host/framework/FNode.h"
#include "host/framework/PAliasPort.h"
#include "host/framework/PPortIDMapping.h"
#include "host/framework/PPortRegistry.h"
#include "tests/host/framework/MidiTestPorts.h"
#include "tests/support/TempHome.h"

namespace {

using porttest::MidiIn;
using porttest::MidiOut;

// Drives the shared port registry through its calls and checks what it returns, what it reports to
// a listener and what it writes to disk. The base fixture attaches a recorder and expects an empty
// registry before and after a test, so ports built on the stack must be unregistered before they
// are destroyed. A second fixture adds a temporary home, where the setup file can be written and
// read as plain text. The registry outlives a test, so mappings and alias ports are cleared by the
// tests that create them, while the fixture clears the settings.
class Recorder : public PPortListener
{
public:
    // Calls are kept in the order they arrive. The port pointers may outlive their ports, so they
    // are compared but never followed.
    void portChanged(PPort* port, int32_t code) override { calls.emplace_back(port, code); }
    std::vector<std::pair<PPort*, int32_t>> calls;
};

// Each test starts with an empty registry and leaves it so.
class PortRegistryTest : public ::testing::Test
{
protected:
    PPortRegistry& registry = PPortRegistry::instance();
    void SetUp() override
    {
        // A port left over from an earlier test would turn up in this test's counts and queries.
        ASSERT_EQ(registry.countPorts(), 0);
        registry.removeAllSettings();
        // Listening starts after the clean-up, so the first recorded call comes from the test
        // itself.
        registry.addListener(&recorder);
    }
    void TearDown() override
    {
        // The recorder dies with the fixture while the registry lives on, so it has to be taken
        // off the listener list here.
        registry.removeListener(&recorder);
        EXPECT_EQ(registry.countPorts(), 0); // ports leave before they go
        registry.removeAllSettings();
    }
    void registerAll(std::initializer_list<PPort*> ports)
    {
        for (PPort* port : ports)
            registry.registerPort(port);
    }
    void unregisterAll(std::initializer_list<PPort*> ports)
    {
        for (PPort* port : ports)
            registry.unregisterPort(port);
    }
    Recorder recorder;
};

// Collects the names in the order found, so comparing the result checks the order of a query as
// well as its content. The array must hold nothing but ports, since the cast is unchecked.
std::vector<std::string> names(CmArray& ports)
{
    std::vector<std::string> out;
    for (int32_t i = 0; i < ports.count(); ++i)
        out.push_back(static_cast<PPort*>(ports.at(i))->getName().text());
    return out;
}

} // namespace

TEST_F(PortRegistryTest, NumbersAndFindsPorts)
{
    FNode device("Windows MIDI", nullptr);
    MidiOut keys(&device, "Keys", "system");
    MidiIn synth(&device, "Synth", "system");
    MidiOut merged(&device, "All MIDI Inputs", "merged");
    MidiIn proxy(&device, "Proxy", "proxy");
    // The list needs the casts because its elements must share one type, and MidiOut and MidiIn
    // are different classes.
    for (PPort* port : {static_cast<PPort*>(&keys), static_cast<PPort*>(&synth), static_cast<PPort*>(&merged),
                        static_cast<PPort*>(&proxy)})
        ASSERT_TRUE(registry.registerPort(port));
    EXPECT_TRUE(keys.getFlags() & PPort::kRegistered);
    EXPECT_GT(synth.getIndex(), keys.getIndex());
    EXPECT_EQ(registry.getPortByIndex(synth.getIndex()), &synth);
    // An index is not a position: 0 finds no port here, while getPortFace further down counts from
    // 0.
    EXPECT_EQ(registry.getPortByIndex(0), nullptr);
    // The letter speaks from the device's side: a hardware input is an output port in the program,
    // so the MidiOut "Keys" has an id with "I".
    EXPECT_EQ(registry.findPortByID("I|Windows MIDI|Keys"), &keys);
    // The letter is part of the match, so the same device and name with "O" find nothing.
    EXPECT_EQ(registry.findPortByID("O|Windows MIDI|Keys"), nullptr);
    EXPECT_EQ(recorder.calls.size(), 4u);
    EXPECT_EQ(recorder.calls[0], std::make_pair(static_cast<PPort*>(&keys), PPortRegistry::kPortsChanged));

    PortQuery all(PortQuery::kAnyDirection, "");
    all.visibility = PortQuery::kAnyVisibility;
    CmArray found;
    EXPECT_TRUE(registry.findPorts(all, found));
    EXPECT_EQ(names(found), (std::vector<std::string>{"Keys", "Synth", "All MIDI Inputs", "Proxy"}));

    // Alternatives are joined with a bar and stored with their blanks, yet " merged " still
    // matches the subtype "merged". Of the four ports only Keys and All MIDI Inputs are outputs,
    // and their subtypes are the two alternatives.
    PortQuery sources(PortQuery::kOutputs, "MIDI"); // kinds compare without case
    sources.addAlternative("system");
    sources.addAlternative(" merged ");
    EXPECT_EQ(std::string(sources.subtypes.text()), "system| merged ");
    CmArray outputs;
    registry.findPorts(sources, outputs);
    EXPECT_EQ(names(outputs), (std::vector<std::string>{"Keys", "All MIDI Inputs"}));

    // Exclusions work by subtype and by port. "proxy" removes Proxy, the pointer removes Keys, and
    // "virtual" matches no port here, which leaves two.
    PortQuery noProxies(PortQuery::kAnyDirection, "midi");
    noProxies.addExclusion("virtual");
    noProxies.addExclusion("proxy");
    noProxies.excludedPorts.push_back(&keys);
    CmArray kept;
    registry.findPorts(noProxies, kept);
    EXPECT_EQ(names(kept), (std::vector<std::string>{"Synth", "All MIDI Inputs"}));

    keys.setVisible(false);
    EXPECT_EQ(recorder.calls.back(), std::make_pair(static_cast<PPort*>(&keys), PPortRegistry::kVisibilityChanged));
    PortQuery hidden(PortQuery::kAnyDirection, "midi");
    // Only Keys was hidden above, so it alone is returned; the other three are still visible.
    hidden.visibility = PortQuery::kHiddenOnly;
    CmArray hiddenPorts;
    registry.findPorts(hidden, hiddenPorts);
    EXPECT_EQ(names(hiddenPorts), std::vector<std::string>{"Keys"});
    const size_t before = recorder.calls.size();
    keys.setUserName("");  // unchanged: nothing reported
    EXPECT_EQ(recorder.calls.size(), before);

    IPortRegistry* face = nullptr;
    // The interface pointer obtained here is given back with release once the checks through it
    // are done.
    ASSERT_EQ(registry.queryInterface(IPortRegistry::kIID, reinterpret_cast<void**>(&face)), kResultOk);
    EXPECT_EQ(face->countPorts(), 4);
    // Positions follow the order of registration, so 1 is the second port, and 4 is one past the
    // end and gives null.
    EXPECT_EQ(face->getPortFace(1), static_cast<IPort*>(&synth));
    EXPECT_EQ(face->getPortFace(4), nullptr);
    EXPECT_EQ(face->unregisterPortFace(nullptr), kInvalidArgument);
    // A node that is not a port is turned down like null. For a real port the result tells whether
    // it was still registered: the first call gives kResultOk, the repeat kResultFalse.
    EXPECT_EQ(face->unregisterPortFace(&device), kInvalidArgument);
    EXPECT_EQ(face->unregisterPortFace(static_cast<IPort*>(&proxy)), kResultOk);
    EXPECT_EQ(face->unregisterPortFace(static_cast<IPort*>(&proxy)), kResultFalse);
    auto* text = new FStringObject();
    // With false as the last argument the id starts with "O".
    EXPECT_EQ(face->makePortID(text, "Dev", "P", false), kResultOk);
    EXPECT_EQ(std::string(text->getString().text()), "O|Dev|P");
    EXPECT_EQ(face->makePortID(nullptr, "Dev", "P", false), kInvalidArgument);
    text->release();
    face->release();

    FMessage check("CheckAliasPort");
    // The registry answers 1 to this message even though no alias port exists, and 0 to a message
    // name it does not handle.
    EXPECT_EQ(registry.notify(check), 1);
    FMessage other("Other");
    EXPECT_EQ(registry.notify(other), 0);
    // Proxy is left out because it was already unregistered through the interface, and a second
    // removal would return false.
    for (PPort* port : {static_cast<PPort*>(&keys), static_cast<PPort*>(&synth), static_cast<PPort*>(&merged)})
        EXPECT_TRUE(registry.unregisterPort(port));
}

TEST_F(PortRegistryTest, SystemPortsGetTheirSettingsBackWhenBuiltAgain)
{
    FNode device("Windows MIDI", nullptr);
    {
        // These ports live in an inner block, so they are destroyed before their successors are
        // built. Whatever the successors get back must come from the registry, not from the old
        // objects.
        MidiOut keys(&device, "Keys", "system");
        MidiOut plain(&device, "Plain", "system");
        MidiOut virt(&device, "Soft", "virtual");
        registerAll({&keys, &plain, &virt});
        keys.setUserName("Piano");
        EXPECT_EQ(recorder.calls.back(), std::make_pair(static_cast<PPort*>(&keys), PPortRegistry::kUserNameChanged));
        keys.setVisible(false);
        virt.setUserName("Ignored");
        unregisterAll({&keys, &plain, &virt});
        // Removing a port that is no longer registered changes nothing and returns false.
        EXPECT_FALSE(registry.unregisterPort(&keys));
    }
    ASSERT_EQ(registry.countSettings(), 2); // only system ports keep settings
    // Plain was never renamed or hidden. Its entry exists all the same, but the two checks below
    // show that unchanged values are not written into it.
    FAttributes* plainEntry = registry.findSettings("I|Windows MIDI|Plain");
    ASSERT_NE(plainEntry, nullptr);
    EXPECT_FALSE(plainEntry->contains("UserName"));
    EXPECT_FALSE(plainEntry->contains("Hidden"));

    // A different object with the same device, name and direction has the same id, "I|Windows
    // MIDI|Keys". Registering it is what brings back the user name and the hidden state.
    MidiOut again(&device, "Keys", "system");
    registry.registerPort(&again);
    EXPECT_EQ(std::string(again.getUserName().text()), "Piano");
    EXPECT_FALSE(again.isVisible());
    MidiOut softAgain(&device, "Soft", "virtual");
    registry.registerPort(&softAgain);
    EXPECT_EQ(std::string(softAgain.getUserName().text()), "");
    registry.unregisterPort(&again);
    registry.unregisterPort(&softAgain);

    // A port without an id text is numbered but keeps nothing.
    MidiOut orphan(nullptr, "Keys", "system");
    registry.registerPort(&orphan);
    EXPECT_NE(orphan.getIndex(), -1);
    registry.unregisterPort(&orphan);
    EXPECT_EQ(registry.countSettings(), 2);
}

namespace {

class PortSetupFileTest : public PortRegistryTest
{
protected:
    void SetUp() override
    {
        // The base part comes first and TearDown undoes the steps in reverse. A fatal check in the
        // base leaves only the base function, so the next line still runs.
        PortRegistryTest::SetUp();
        // This name is also the folder below the temporary home in which path() looks for the
        // file.
        ASSERT_TRUE(registerStandardFolders("PortSetupTest"));
    }
    void TearDown() override
    {
        unregisterStandardFolders();
        PortRegistryTest::TearDown();
    }
    std::string path(const char* name = "Port Setup") { return home.path() + "/PortSetupTest/" + name + ".xml"; }
    // Binary mode keeps the carriage returns, which the comparisons with the golden texts depend
    // on. A file that cannot be opened reads as an empty text.
    std::string read(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Replaces the whole file. The stream closes when the function returns, so the text is
    // complete before the registry loads it.
    void write(const std::string& file, const std::string& text)
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // As a member it is created before SetUp and destroyed after TearDown, so the home exists for
    // as long as the folders are registered.
    testsupport::TempHome home;
};

} // namespace

TEST_F(PortSetupFileTest, WrittenAndReadBack)
{
    FNode device("Windows MIDI", nullptr);
    MidiOut keys(&device, "Keys", "system");
    MidiIn synth(&device, "Synth", "system");
    registerAll({&keys, &synth});
    keys.setUserName("Piano");
    keys.setVisible(false);
    ASSERT_TRUE(registry.save());
    // The comparison is byte for byte, including indentation, line ends and the order of entries.
    // Synth was not changed, so its item holds nothing but the ID, while Keys also has its name
    // and Hidden as 1.
    const std::string golden =
        "<PortSetup>\r\n"
        "   <list name=\"Settings\" type=\"list\">\r\n"
        "      <item>\r\n"
        "         <string name=\"ID\" value=\"I|Windows MIDI|Keys\"/>\r\n"
        "         <string name=\"UserName\" value=\"Piano\"/>\r\n"
        "         <int name=\"Hidden\" value=\"1\"/>\r\n"
        "      </item>\r\n"
        "      <item>\r\n"
        "         <string name=\"ID\" value=\"O|Windows MIDI|Synth\"/>\r\n"
        "      </item>\r\n"
        "   </list>\r\n"
        "</PortSetup>\r\n";
    EXPECT_EQ(read(path()), golden);
    unregisterAll({&keys, &synth});

    // With the settings in memory gone, the two counted after loading can only have come from the
    // file.
    registry.removeAllSettings();
    ASSERT_TRUE(registry.load());
    EXPECT_EQ(registry.countSettings(), 2);
    MidiOut again(&device, "Keys", "system");
    registry.registerPort(&again);
    EXPECT_EQ(std::string(again.getUserName().text()), "Piano");
    EXPECT_FALSE(again.isVisible());
    registry.unregisterPort(&again);

    // Nothing left to keep: the file goes.
    registry.removeAllSettings();
    // Saving nothing counts as success, even though it leaves no file behind.
    ASSERT_TRUE(registry.save());
    EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(PortSetupFileTest, DamagedFileIsRefusedAndKept)
{
    // None of the three elements is closed, so the text cannot be read as complete XML.
    const std::string damaged = "<PortSetup><list name=\"Settings\" type=\"list\"><item>";
    write(path(), damaged);
    EXPECT_FALSE(registry.load());
    // A refused file leaves no partly read settings behind.
    EXPECT_EQ(registry.countSettings(), 0);
    EXPECT_EQ(read(path()), damaged); // loading touched nothing

    // Even with nothing to store, the unreadable file is not thrown away.
    ASSERT_TRUE(registry.save());
    // Saving puts the unreadable text unchanged into a second file, whose name is that of the
    // first with "damaged" added.
    EXPECT_EQ(read(path("Port Setup damaged")), damaged);

    FNode device("Windows MIDI", nullptr);
    MidiOut keys(&device, "Keys", "system");
    registry.registerPort(&keys);
    keys.setUserName("Piano");
    // The port leaves before the save, yet "Piano" is written, because the registry keeps the
    // settings of a system port that has gone.
    registry.unregisterPort(&keys);
    ASSERT_TRUE(registry.save());
    EXPECT_NE(read(path()).find("Piano"), std::string::npos);
    // The second save writes a good file and leaves the copy of the damaged one as it was.
    EXPECT_EQ(read(path("Port Setup damaged")), damaged);
}

// ---- Id mappings, descriptors and alias ports ----

namespace {

// Builds a descriptor on the heap that belongs to the caller, who has to release it. Subtype and
// role are not set here; a test that needs them fills them in afterwards.
PPortDescriptor* describe(const char* id, const char* type, const char* systemName = "", const char* userName = "")
{
    auto* d = new PPortDescriptor;
    d->id = id;
    d->type = type;
    d->systemName = systemName;
    d->userName = userName;
    return d;
}

// The messages posted so far reach their receivers.
void deliverPosted()
{
    // Posted messages wait in the messenger until this call, so a test can look at the state
    // between posting and handling.
    FMessenger::getInstance()->deliverMessages();
}

} // namespace

TEST_F(PortSetupFileTest, MappingsAreReadAndWrittenBackIntact)
{
    const std::string golden =
        "<PortSetup>\r\n"
        "   <list name=\"Settings\" type=\"list\">\r\n"
        "      <item>\r\n"
        "         <string name=\"ID\" value=\"I|Windows MIDI|Keys\"/>\r\n"
        "         <string name=\"UserName\" value=\"Piano\"/>\r\n"
        "      </item>\r\n"
        "   </list>\r\n"
        "   <list name=\"Mappings\" type=\"list\">\r\n"
        "      <item>\r\n"
        "         <string name=\"SourceID\" value=\"I|Old Box|In 1\"/>\r\n"
        "         <string name=\"DestID\" value=\"I|Windows MIDI|Keys\"/>\r\n"
        "      </item>\r\n"
        "      <item>\r\n"
        "         <string name=\"SourceID\" value=\"O|Old Box|Out\"/>\r\n"
        "         <string name=\"DestID\" value=\"\"/>\r\n"
        "      </item>\r\n"
        "   </list>\r\n"
        "</PortSetup>\r\n";
    // A third item without "DestID" is dropped when read.
    std::string withBrokenItem = golden;
    // Searching from the end finds the closing tag of the Mappings list; a search from the start
    // would put the broken item among the settings.
    withBrokenItem.insert(withBrokenItem.rfind("   </list>"),
                          "      <item>\r\n         <string name=\"SourceID\" value=\"I|X|Y\"/>\r\n      </item>\r\n");
    write(path(), withBrokenItem);
    ASSERT_TRUE(registry.load());
    ASSERT_EQ(registry.countMappings(), 2);
    EXPECT_EQ(std::string(registry.getMapping(0)->getSourceID().text()), "I|Old Box|In 1");
    EXPECT_EQ(std::string(registry.getMapping(1)->getDestID().text()), "");
    ASSERT_TRUE(registry.save());
    // The text equals the golden one without the broken item, so the dropped item is not written
    // back and both good mappings keep their order.
    EXPECT_EQ(read(path()), golden);

    // Mappings alone keep the file.
    registry.removeAllSettings();
    ASSERT_TRUE(registry.save());
    ASSERT_TRUE(registry.load());
    EXPECT_EQ(registry.countSettings(), 0);
    // Both mappings were still in memory when the file was loaded again. Loading replaces them,
    // since adding would have given four.
    EXPECT_EQ(registry.countMappings(), 2);
    registry.removeAllMappings();
    ASSERT_TRUE(registry.save());
    EXPECT_FALSE(std::filesystem::exists(path()));
}

TEST_F(PortSetupFileTest, ADamagedFileKeepsTheMappingsReadBefore)
{
    registry.addMapping(new PPortIDMapping("I|A|B", "I|C|D"));
    const std::string damaged = "<PortSetup><list name=\"Mappings\" type=\"list\"><item>";
    write(path(), damaged);
    EXPECT_FALSE(registry.load());
    // A failed load leaves the mappings in memory alone, so the save below can still write them.
    EXPECT_EQ(registry.countMappings(), 1);
    ASSERT_TRUE(registry.save());
    EXPECT_EQ(read(path("Port Setup damaged")), damaged);
    // One save does two things: it sets the damaged text aside and writes the mapping into a new
    // file under the usual name.
    EXPECT_NE(read(path()).find("I|C|D"), std::string::npos);
    // TearDown clears the settings but not the mappings, so this one would stay for the next test.
    registry.removeAllMappings();
}

TEST_F(PortRegistryTest, AliasPortsStandInForMissingPorts)
{
    // One row per case: what the descriptor holds, then what the alias port should answer. The
    // display text prefers the user name, then the system name, then the name in the id. The third
    // row has both names and shows "My Synth", the second shows "USB Keys" and the first falls
    // back to "Keys".
    struct Case
    {
        const char* id;
        const char* systemName;
        const char* userName;
        bool output;
        const char* device;
        const char* name;
        const char* display;
    };
    const Case cases[] = {
        {"I|Box|Keys", "", "", true, "Box", "Keys", "Missing: Keys"},
        {"I|Box|Keys", "USB Keys", "", true, "Box", "Keys", "Missing: USB Keys"},
        {"O|Box|Synth", "USB Synth", "My Synth", false, "Box", "Synth", "Missing: My Synth"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, as all rows run through the same checks.
        SCOPED_TRACE(c.display);
        PPortDescriptor* d = describe(c.id, "midi", c.systemName, c.userName);
        PAliasPort* alias = registry.createAliasPort(d);
        // The test gives up its reference at once; the alias port has to answer everything below
        // without relying on it.
        d->release();
        EXPECT_EQ(alias->getOwner(), nullptr);
        EXPECT_EQ(alias->isOutput(), c.output);
        EXPECT_TRUE(alias->isMulti());
        EXPECT_TRUE(alias->isSubtype("alias"));
        EXPECT_TRUE(alias->isType("midi"));
        FString text;
        // An ordinary port without an owner has no id text, but an alias port gives back the id of
        // its descriptor. The device name "Box" comes from that id too.
        ASSERT_TRUE(alias->getID(text));
        EXPECT_EQ(std::string(text.text()), c.id);
        ASSERT_TRUE(alias->getDeviceName(text));
        EXPECT_EQ(std::string(text.text()), c.device);
        EXPECT_EQ(std::string(alias->getName().text()), c.name);
        EXPECT_EQ(std::string(alias->getDisplayNameText()), c.display);
        EXPECT_EQ(registry.findAliasPort(c.id), alias);
        EXPECT_EQ(registry.findPortByID(c.id), alias);
        EXPECT_EQ(recorder.calls.back(), std::make_pair(static_cast<PPort*>(alias), PPortRegistry::kPortsChanged));
        // The alias has to go in each pass, because the first two rows use the same id and the
        // lookups must find the new one.
        EXPECT_TRUE(registry.removeAliasPort(alias));
        EXPECT_EQ(registry.countAliasPorts(), 0);
    }
}

TEST_F(PortRegistryTest, AnAliasPortLeavesAfterItsLastConnectionAndHandsItsConnectionsOver)
{
    // Messages left from earlier work would make the hasPostedMessages checks below meaningless,
    // so they are delivered first.
    deliverPosted();
    FNode device("Box", nullptr);
    MidiIn first(&device, "A", "system");
    MidiIn second(&device, "B", "system");
    PPortDescriptor* d = describe("I|Box|Keys", "midi");
    PAliasPort* alias = registry.createAliasPort(d);
    d->release();
    ASSERT_TRUE(alias->connect(&first));
    ASSERT_TRUE(alias->connect(&second));
    alias->disconnect(&first);
    // One connection remains, so nothing is posted yet. Losing the second posts a message instead
    // of removing the alias port on the spot.
    EXPECT_FALSE(FMessenger::getInstance()->hasPostedMessages(static_cast<CmObject*>(&registry)));
    alias->disconnect(&second);
    EXPECT_TRUE(FMessenger::getInstance()->hasPostedMessages(static_cast<CmObject*>(&registry)));
    // Connected again before the message arrives: it stays.
    ASSERT_TRUE(alias->connect(&first));
    deliverPosted();
    // The connections are looked at again when the message is handled, so the new one saves the
    // alias port.
    EXPECT_EQ(registry.countAliasPorts(), 1);
    ASSERT_TRUE(alias->connect(&second));

    // The real port registers: it takes the connections in their order.
    MidiOut keys(&device, "Keys", "system");
    // This port has the id of the alias, "I|Box|Keys", and registering it moves the connections at
    // once. The emptied alias port stays registered until the next delivery.
    registry.registerPort(&keys);
    EXPECT_EQ(keys.getConnection(0), &first);
    EXPECT_EQ(keys.getConnection(1), &second);
    EXPECT_TRUE(first.isConnectedTo(&keys));
    EXPECT_FALSE(first.isConnectedTo(alias));
    EXPECT_EQ(registry.countAliasPorts(), 1);
    deliverPosted();
    EXPECT_EQ(registry.countAliasPorts(), 0);
    EXPECT_EQ(registry.findPortByID("I|Box|Keys"), &keys);
    keys.disconnectAll();
    registry.unregisterPort(&keys);
    registry.removeAllSettings();
}

TEST_F(PortRegistryTest, ResolvingAnIdTriesTheFirstMappingThenTheDescriptors)
{
    FNode device("Box", nullptr);
    MidiOut keys(&device, "Keys", "system");
    MidiOut pads(&device, "Pads", "system");
    MidiIn sink(&device, "Sink", "system");
    registerAll({&keys, &pads, &sink});
    registry.addMapping(new PPortIDMapping("I|Old|In", "I|Box|Pads"));
    // The first mapping for an id decides. This one leads to a port that does not exist, and the
    // search does not go on to the next, although that names a registered port.
    registry.addMapping(new PPortIDMapping("I|Gone|In", "I|Nowhere|X"));
    registry.addMapping(new PPortIDMapping("I|Gone|In", "I|Box|Keys")); // never tried
    EXPECT_EQ(registry.findPortByID("I|Old|In", true), &pads);
    // Without the flag only the exact id counts and mappings are ignored.
    EXPECT_EQ(registry.findPortByID("I|Old|In", false), nullptr);
    EXPECT_EQ(registry.findPortByID("I|Gone|In", true), nullptr); // no descriptors attached

    pads.setUserName("USB");
    std::vector<PPortDescriptor*> list = {describe("I|Gone|In", "midi", "", "USB"), describe("I|Other|Keys", "midi"),
                                          describe("O|Other|Keys", "midi"), describe("I|Other|Any", ""),
                                          describe("I|Other|Pads", "midi")};
    // The name and kind of this descriptor fit the port Pads, but that port has the subtype
    // "system", so there is no match.
    list[4]->subtype = "merged";
    // The list and its descriptors still belong to the test, which detaches them before it
    // releases them.
    registry.setDescriptors(&list);
    // No port has this id and its first mapping leads nowhere, so the descriptor decides: its user
    // name "USB" is that of Pads.
    EXPECT_EQ(registry.resolvePortID("I|Gone|In", false), &pads);    // by user name
    // The device in the id is "Other" while the port belongs to "Box", so the name is enough for a
    // match when kind and direction fit.
    EXPECT_EQ(registry.resolvePortID("I|Other|Keys", false), &keys); // by name
    EXPECT_EQ(registry.resolvePortID("O|Other|Keys", false), nullptr); // no input of that name
    EXPECT_EQ(registry.resolvePortID("I|Other|Any", false), nullptr);  // a descriptor without kind
    EXPECT_EQ(registry.resolvePortID("I|Other|Pads", false), nullptr); // the subtype differs
    EXPECT_EQ(registry.resolvePortID("I|Unknown|X", false), nullptr);

    // Both outputs answer to the user name: fewer connections win, the earlier on a tie.
    keys.setUserName("USB");
    // Both ports have no connections, so Keys wins as the one registered first. After the connect
    // below it is one against none, and Pads wins.
    EXPECT_EQ(registry.resolvePortID("I|Gone|In", false), &keys);
    keys.connect(&sink);
    EXPECT_EQ(registry.resolvePortID("I|Gone|In", false), &pads);

    // Missing altogether: with the create flag an alias port, found again later.
    PPort* alias = registry.findPortByID("O|Other|Keys", true);
    ASSERT_NE(alias, nullptr);
    EXPECT_TRUE(alias->isSubtype("alias"));
    EXPECT_FALSE(alias->isOutput());
    // Asking again returns the same alias port instead of making another, so the count stays at
    // one.
    EXPECT_EQ(registry.resolvePortID("O|Other|Keys", true), alias);
    EXPECT_EQ(registry.countAliasPorts(), 1);
    EXPECT_TRUE(registry.removeAliasPort(alias));

    registry.setDescriptors(nullptr);
    for (PPortDescriptor* d : list)
        d->release();
    keys.disconnectAll();
    unregisterAll({&keys, &pads, &sink});
    registry.removeAllMappings();
    registry.removeAllSettings();
}

TEST(PortDescriptorTest, StoresOnlyAValidIdAndTheTextsItHas)
{
    PPortDescriptor d;
    FAttributes a;
    // A bare name lacks the direction and device parts of an id, so storing is refused.
    d.id = "Keys";
    EXPECT_FALSE(d.storeAttributes(a));
    d.id = "I|Box|Keys";
    d.type = "midi";
    d.role = "main";
    ASSERT_TRUE(d.storeAttributes(a));
    // The three values are the id, the type and the role; a text that was never set gets no entry.
    EXPECT_EQ(a.countValues(), 3);
    EXPECT_FALSE(a.contains("SysName"));
    PPortDescriptor back;
    ASSERT_TRUE(back.restoreAttributes(a));
    EXPECT_EQ(std::string(back.id.text()), "I|Box|Keys");
    EXPECT_EQ(std::string(back.role.text()), "main");
    FAttributes empty;
    EXPECT_FALSE(back.restoreAttributes(empty));
    // The clone is a heap object of its own and must be released, unlike the descriptors on the
    // stack.
    auto* copy = static_cast<PPortDescriptor*>(back.clone());
    EXPECT_EQ(std::string(copy->type.text()), "midi");
    copy->release();
}
