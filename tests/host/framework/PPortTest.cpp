// Ports: connections on both sides, single and multi ports, id texts,
// settings and the binary record.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "host/framework/FNode.h"
#include "host/framework/PEvent.h"
#include "host/framework/PPort.h"

namespace {

// An input that keeps what reaches it.
class Catcher : public PMultiInput
{
public:
    using PMultiInput::PMultiInput;
    bool receiveEvent(PEvent* event) override
    {
        // The time is copied out and the pointer is not kept, because the tests send an event that
        // lives on their own stack.
        times.push_back(event->getTime());
        return true;
    }
    // Counts the calls and ignores the new state, so switching a connected port off and on again
    // adds two.
    void activeChanged(PPort* port) override { ++activeCalls; }
    std::vector<double> times;
    int activeCalls = 0;
};

std::string text(const FString& s)
{
    return s.text();
}

} // namespace

TEST(PPort, SinglePortsKeepTheirNewestConnectionOnly)
{
    POutput out;
    PInput b, c;
    ASSERT_TRUE(out.connect(&b));
    // The second connect succeeds by replacing the first. Both sides have to be updated: out now
    // lists c, and b must no longer list out, or b would keep a partner that does not know it.
    ASSERT_TRUE(out.connect(&c));
    EXPECT_EQ(out.countConnections(), 1);
    EXPECT_EQ(out.getConnection(0), &c);
    EXPECT_FALSE(b.isConnectedTo(&out));
    EXPECT_TRUE(c.isConnectedTo(&out));
    // With one connection only index 0 is in range. Positions past the end and negative ones both
    // give null, so a caller can probe without asking for the count first.
    EXPECT_EQ(out.getConnection(1), nullptr);
    EXPECT_EQ(out.getConnection(-1), nullptr);
    EXPECT_TRUE(out.disconnect(&c));
    EXPECT_FALSE(c.isConnected());
    // The pair was ended one step earlier, so a second disconnect finds nothing to remove and says
    // so with false. Connecting to null is refused in the same way.
    EXPECT_FALSE(out.disconnect(&c));
    EXPECT_FALSE(out.connect(nullptr));
}

TEST(PPort, MultiPortsKeepEveryConnection)
{
    PMultiOutput a1, a2;
    PMultiInput b1, b2;
    for (PPort* from : {static_cast<PPort*>(&a1), static_cast<PPort*>(&a2)})
        for (PPort* to : {static_cast<PPort*>(&b1), static_cast<PPort*>(&b2)})
            ASSERT_TRUE(from->connect(to));
    // Two outputs times two inputs make four connections, two at each port. The outer loop runs
    // over the outputs, so b2 was connected to a1 first and to a2 second, which puts a2 at index
    // 1.
    EXPECT_EQ(a1.countConnections(), 2);
    EXPECT_EQ(b2.countConnections(), 2);
    EXPECT_EQ(b2.getConnection(1), &a2);
    // Already connected: refused, nothing changes.
    EXPECT_FALSE(a1.connect(&b1));
    EXPECT_EQ(a1.countConnections(), 2);
    // To itself: the second side finds it listed and the first is undone.
    EXPECT_FALSE(a1.connect(&a1));
    EXPECT_EQ(a1.countConnections(), 2);
    // Disconnecting a1 also takes it out of its partners' lists. In b1 the entry for a2 moves up
    // from index 1 to index 0, so an index into a port's connections does not stay valid across a
    // disconnect.
    EXPECT_TRUE(a1.disconnectAll());
    EXPECT_EQ(a1.countConnections(), 0);
    EXPECT_EQ(b1.countConnections(), 1);
    EXPECT_EQ(b1.getConnection(0), &a2);
    // Ends the last connections, so none of the four stack ports lists another when they are
    // destroyed.
    a2.disconnectAll();
}

TEST(PPort, EventsAndActivityGoAlongConnectionsInOrder)
{
    PMultiOutput out;
    Catcher first, second;
    // With no receivers the null event is passed to nobody, and false reports that nothing took
    // it.
    EXPECT_FALSE(out.sendEvent(nullptr)); // nothing connected
    out.connect(&first);
    out.connect(&second);
    PEvent event;
    event.setTime(2.5);
    EXPECT_TRUE(out.sendEvent(&event));
    EXPECT_EQ(first.times, std::vector<double>{2.5});
    EXPECT_EQ(second.times, std::vector<double>{2.5});
    // Every switch changes the port's own flag and calls activeChanged on the connected partner.
    // Off and on again therefore leaves first.activeCalls at 2.
    out.setActive(false);
    EXPECT_TRUE(out.getFlags() & PPort::kInactive);
    out.setActive(true);
    EXPECT_FALSE(out.getFlags() & PPort::kInactive);
    EXPECT_EQ(first.activeCalls, 2);
    // Moving the connections to another port.
    PMultiOutput other;
    // The transfer rewrites both sides: out ends up empty, other takes over both partners, and the
    // partners now list other in place of out.
    other.transferConnections(&out);
    EXPECT_FALSE(out.isConnected());
    EXPECT_EQ(other.countConnections(), 2);
    EXPECT_TRUE(second.isConnectedTo(&other));
    other.disconnectAll();
}

TEST(PPort, IdTexts)
{
    FString out;
    // The flag says whether the port is an output, and an output gets the letter I, not O. The
    // same pairing shows in isOutputPortID below, which is true for ids that begin with I.
    EXPECT_TRUE(makePortID(out, "Windows MIDI", "Keys", true));
    EXPECT_EQ(text(out), "I|Windows MIDI|Keys");
    // An empty device name is refused, and the text left in out by the call before is cleared, so
    // a failed call leaves no stale id behind.
    EXPECT_FALSE(makePortID(out, "", "Keys", false));
    EXPECT_EQ(text(out), "");
    // The three answers are independent. Validity does not need the second bar, so "I|Dev" is
    // valid but cannot be split, while "X|Dev|P" splits although its letter is unknown. The port
    // name starts after the last bar, so "O|A|B|Port" gives the device "A|B".
    const struct
    {
        const char* id;
        bool valid, output, split;
        const char* device;
        const char* name;
    } cases[] = {
        {"I|Dev|Port", true, true, true, "Dev", "Port"},
        {"O|A|B|Port", true, false, true, "A|B", "Port"},
        {"O|Dev|", true, false, true, "Dev", ""},
        {"I|Dev", true, true, false, "", ""},
        {"X|Dev|P", false, false, true, "Dev", "P"},
        {"I", false, false, false, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(isValidPortID(c.id), c.valid);
        EXPECT_EQ(isOutputPortID(c.id), c.output);
        FString device, name;
        EXPECT_EQ(getPortIDDevice(c.id, device), c.split);
        EXPECT_EQ(getPortIDName(c.id, name), c.split);
        if (c.split)
        {
            EXPECT_EQ(text(device), c.device);
            EXPECT_EQ(text(name), c.name);
        }
    }

    // An id needs both parts: the port without a name and the port without a device get none, and
    // only keys has a complete one.
    FNode device("Windows MIDI", nullptr);
    POutput keys(&device, "Keys");
    PInput anonymous(&device, "");
    POutput orphan(nullptr, "Keys");
    EXPECT_TRUE(keys.getID(out));
    EXPECT_EQ(text(out), "I|Windows MIDI|Keys");
    EXPECT_FALSE(anonymous.getID(out));
    EXPECT_FALSE(orphan.getID(out));
    EXPECT_EQ(orphan.getDeviceNameText(), nullptr);
    EXPECT_STREQ(keys.getDeviceNameText(), "Windows MIDI");

    IPort* face = nullptr;
    // The interface pointer comes with a reference of its own, which face->release() gives back at
    // the end of the test.
    ASSERT_EQ(keys.queryInterface(IPort::kIID, reinterpret_cast<void**>(&face)), kResultOk);
    auto* string = new FStringObject();
    EXPECT_TRUE(face->getID(string));
    EXPECT_EQ(text(string->getString()), "I|Windows MIDI|Keys");
    EXPECT_FALSE(face->getID(nullptr));
    EXPECT_TRUE(face->isOutput());
    EXPECT_FALSE(anonymous.isOutput());
    EXPECT_FALSE(face->isType("midi")); // plain ports have no kind
    string->release();
    face->release();
}

TEST(PPort, NamesAndSettings)
{
    POutput port(nullptr, "Keys");
    EXPECT_STREQ(port.getDisplayNameText(), "Keys");
    // The user name takes precedence over the port's own name for display, and the own name stays
    // as it was.
    port.setUserName("Piano");
    EXPECT_STREQ(port.getDisplayNameText(), "Piano");
    port.setVisible(false);
    EXPECT_FALSE(port.isVisible());
    FAttributes stored;
    EXPECT_TRUE(port.storeSettings(stored));
    EXPECT_STREQ(stored.getCString("UserName"), "Piano");
    // Visibility is stored the other way round: an entry "Hidden" of 1 stands for a port that is
    // not visible.
    EXPECT_EQ(stored.getInt64Value("Hidden"), 1);

    POutput back(nullptr, "Keys");
    EXPECT_TRUE(back.restoreSettings(stored));
    EXPECT_EQ(text(back.getUserName()), "Piano");
    EXPECT_FALSE(back.isVisible());
    FAttributes none;
    // Restoring from attributes without entries succeeds and resets the port to visible with no
    // user name. A missing entry means the default, not "leave as it is".
    EXPECT_TRUE(back.restoreSettings(none));
    EXPECT_TRUE(back.isVisible());
    EXPECT_EQ(text(back.getUserName()), "");

    // A user name equal to the name is not stored.
    port.setUserName("Keys");
    port.setVisible(true);
    // Only departures from the defaults are written. A visible port whose user name says nothing
    // new leaves both entries out, and the restore above reads their absence as just these
    // defaults.
    FAttributes plain;
    port.storeSettings(plain);
    EXPECT_FALSE(plain.contains("UserName"));
    EXPECT_FALSE(plain.contains("Hidden"));
}

TEST(PPort, BinaryRecordAndClones)
{
    PMultiOutput port(nullptr, "Out");
    PMultiInput a, b, c;
    port.connect(&a);
    port.connect(&b);
    port.connect(&c);
    FMemoryStream stream;
    {
        // The archive ends with this block, before the stream's contents are compared and rewound.
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(port.save(archive));
    }
    // Name "Out", 0, three connections as pairs of empty texts.
    std::vector<uint8_t> golden = {4, 0, 0, 0, 'O', 'u', 't', 0, 0, 0, 0, 0, 3, 0, 0, 0};
    // An empty text takes five bytes: the length 1, which counts the terminating zero, in four
    // bytes with the low one first, then the zero itself. Six of them add 30 bytes to the 16
    // above, 46 in all.
    for (int i = 0; i < 6; ++i)
        golden.insert(golden.end(), {1, 0, 0, 0, 0});
    ASSERT_EQ(stream.getSize(), int64_t(golden.size()));
    EXPECT_EQ(std::memcmp(stream.getData(), golden.data(), golden.size()), 0);
    stream.rewind();
    PMultiOutput back;
    FBinaryArchive reader(&stream, false);
    EXPECT_TRUE(back.load(reader));
    EXPECT_EQ(text(back.getName()), "Out");
    // The three pairs are read past without a failure, but their empty texts lead to no
    // connection.
    EXPECT_EQ(back.countConnections(), 0);

    // A record that claims more pairs than it holds is refused.
    golden[12] = 9;
    // Byte 12 is the low byte of the connection count. The record now claims nine pairs while its
    // remaining 30 bytes hold three, so the load has to notice the end of the data and return
    // false.
    FMemoryStream cut(golden.data(), int32_t(golden.size()));
    FBinaryArchive cutReader(&cut, false);
    EXPECT_FALSE(back.load(cutReader));

    // The clone copies the list of partners on its own side only, so it counts three connections
    // that the partners know nothing of.
    auto* copy = static_cast<PPort*>(port.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isTypeOf("PMultiOutput"));
    EXPECT_EQ(copy->countConnections(), 3);
    EXPECT_FALSE(a.isConnectedTo(copy)); // the partners do not list the copy
    copy->removeReference();
    port.disconnectAll();

    // A new port has the index -1 until one is assigned. Assigned indices start at 1 or higher,
    // and assigning again keeps the first one, so an index can serve as a lasting key.
    PPort* indexed = new PInput();
    EXPECT_EQ(indexed->getIndex(), -1);
    indexed->assignIndex();
    const int32_t first = indexed->getIndex();
    EXPECT_GE(first, 1);
    indexed->assignIndex();
    EXPECT_EQ(indexed->getIndex(), first);
    indexed->removeReference();
}
