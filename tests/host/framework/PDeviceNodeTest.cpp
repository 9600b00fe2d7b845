// Device nodes: tree hooks, automation switches, freeze lock, class-id
// paths, and the attribute, binary and snapshot forms.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UIntValue.h"
#include "framework/gui/value/UValue.h"
#include "host/framework/PDeviceNode.h"

namespace {

// A node with two parameters, tags 10 (0..100) and 20 (0..4).
class KnobNode : public PDeviceNode
{
public:
    KnobNode(const char* name, const char* cls) : PDeviceNode(name, nullptr, nullptr)
    {
        setClassName(cls);
        level.setTag(10);
        mode.setTag(20);
    }
    intptr_t getParameterInfo(int32_t selector, int32_t key, const char* name) override
    {
        switch (selector)
        {
        case kCountParameters:
            return 2;
        case kTagAt:
            return key == 0 ? 10 : key == 1 ? 20 : -1;
        case kNameByTag:
            return key == 10 ? intptr_t("Level") : key == 20 ? intptr_t("Mode") : 0;
        case kValueByTag:
            return key == 10 ? intptr_t(&level) : key == 20 ? intptr_t(&mode) : 0;
        case kValueByName:
            return name && std::strcmp(name, "level") == 0 ? intptr_t(&level) : 0;
        case kAutomatableByTag:
            return key == 10;
        default:
            return 0;
        }
    }
    UIntValue level{0, 100};
    UIntValue mode{0, 4};
};

class Listener : public IDeviceNodeListener
{
public:
    tresult queryInterface(const FUID&, void**) override { return kNoInterface; }
    uint32_t addRef() override { return ++refs; }
    uint32_t release() override { return --refs; }
    void reserved1() override {}
    void reserved2() override {}
    int32_t parameterEdited(double, PDeviceNode*, UValue*) override { return 1; }
    void reserved3() override {}
    void nodeRemoved(PDeviceNode*) override { ++removed; }
    void nodeAdded(PDeviceNode*) override { ++added; }
    void writeEnableChanged(bool on) override { writes.push_back(on); }
    void readEnableChanged(bool) override {}
    int refs = 1, added = 0, removed = 0;
    std::vector<bool> writes;
};

std::string idText(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    char text[40];
    FUID(a, b, c, d).toString(text);
    return text;
}

const std::string kNodeId = idText(0xAB9705CD, 0x467B4D7A, 0x946C8860, 0xC504F492);

} // namespace

TEST(PDeviceNode, NewNodesAndTreeHooks)
{
    auto* top = new PDeviceNode("Studio", "My Studio", nullptr);
    EXPECT_EQ(std::string(top->getDisplayName().text()), "My Studio");
    EXPECT_EQ(std::string(top->getClassNameText().text()), "Studio");
    ASSERT_EQ(top->countClassIDs(), 2);
    char text[40];
    top->getClassID(0)->getUID().toString(text);
    EXPECT_EQ(text, kNodeId);
    EXPECT_EQ(top->getClassID(2), nullptr);

    Listener listener;
    top->setListener(&listener);
    auto* child = new PDeviceNode("Synth", "Lead Synth", nullptr);
    ASSERT_TRUE(top->addChild(child));
    EXPECT_EQ(listener.added, 1);
    EXPECT_EQ(top->findChild("Synth"), child);
    EXPECT_EQ(top->findChild("Lead Synth"), child); // by display name
    EXPECT_FALSE(PDeviceNode::isModified(top));
    child->setModified(true);
    EXPECT_TRUE(PDeviceNode::isModified(top));
    PDeviceNode::clearModified(top);
    EXPECT_FALSE(PDeviceNode::isModified(child));
    EXPECT_TRUE(top->removeChild(child));
    EXPECT_EQ(listener.removed, 1);
    child->removeReference();
    top->setListener(nullptr);
    EXPECT_EQ(listener.refs, 1);
    top->removeReference();

    PDeviceNode plain;
    EXPECT_EQ(plain.getFixedParameterName(1025), nullptr);
    plain.setNodeFlags(PDeviceNode::kAutomationScope);
    EXPECT_STREQ(plain.getFixedParameterName(1025), "volume");
    EXPECT_STREQ(plain.getFixedParameterName(1032), "pan");
    EXPECT_TRUE(plain.hasFixedParameterName(1027, "mute"));
    EXPECT_FALSE(plain.hasFixedParameterName(1027, "Mute"));
}

TEST(PDeviceNode, AutomationSwitchesKeepToTheirScope)
{
    PDeviceNode scope("Device", nullptr, nullptr);
    scope.setNodeFlags(PDeviceNode::kAutomationScope);
    auto* inner = new PDeviceNode("Inner", nullptr, nullptr);
    inner->setNodeFlags(PDeviceNode::kAutomationScope);
    auto* plain = new PDeviceNode("Plain", nullptr, nullptr);
    scope.addChild(inner);
    scope.addChild(plain);
    scope.setWriteEnable(true, true);
    EXPECT_TRUE(plain->isWriteEnabled());
    EXPECT_FALSE(inner->isWriteEnabled());
    scope.setWriteEnable(true, false);
    EXPECT_TRUE(inner->isWriteEnabled());
    scope.setWriteEnable(false, false);

    // A control turning writing on without an automation client is set back.
    UValue* control = plain->getWriteEnableValue();
    EXPECT_EQ(control->getTag(), PDeviceNode::kWriteEnableTag);
    control->setValueNotify(1, true); // as a control edits it
    EXPECT_EQ(control->getValue(), 0);
    EXPECT_FALSE(scope.isWriteEnabled());
    // With a client on the scope node the whole scope follows.
    Listener listener;
    scope.setListener(&listener);
    control->setValueNotify(1, true); // as a control edits it
    EXPECT_TRUE(scope.isWriteEnabled());
    EXPECT_TRUE(plain->isWriteEnabled());
    EXPECT_TRUE(inner->isWriteEnabled()); // a control reaches the whole scope
    EXPECT_EQ(listener.writes, std::vector<bool>{true});
    // Dropping the client switches writing off.
    scope.setListener(nullptr);
    EXPECT_FALSE(scope.isWriteEnabled());
}

TEST(PDeviceNode, FreezeLockReachesChildrenOnce)
{
    PDeviceNode top("Top", nullptr, nullptr);
    auto* child = new PDeviceNode("Child", nullptr, nullptr);
    top.addChild(child);
    top.setFreezeLock(true);
    EXPECT_TRUE(top.getNodeFlags() & PDeviceNode::kFrozen);
    EXPECT_TRUE(child->getNodeFlags() & PDeviceNode::kFrozen);
    top.setFreezeLock(false);
    EXPECT_FALSE(child->getNodeFlags() & PDeviceNode::kFrozen);
}

TEST(PDeviceNode, ParametersAndClassIdPaths)
{
    PDeviceNode top("Top", nullptr, nullptr);
    auto* a = new KnobNode("A", "Knob");
    auto* b = new KnobNode("B", "Knob");
    a->removeClassIDs(); // the first child no longer carries the id
    a->addClassID(new CmUID(0x1, 0x2, 0x3, 0x4));
    top.addChild(new PDeviceNode("X", nullptr, nullptr));
    top.addChild(a);
    top.addChild(b);

    FString name;
    EXPECT_TRUE(b->getParameterNameAt(1, name));
    EXPECT_EQ(std::string(name.text()), "Mode");
    int32_t tag = 0;
    EXPECT_TRUE(b->getAutomatableTagAt(0, tag));
    EXPECT_EQ(tag, 10);
    EXPECT_FALSE(b->getAutomatableTagAt(1, tag));
    EXPECT_FALSE(b->getAutomatableTagAt(2, tag));
    b->setParameterValue(10, 42);
    EXPECT_EQ(b->getParameterValue(10), 42);
    EXPECT_EQ(b->getParameterValue(99), 0);

    EXPECT_EQ(b->getParameter("[Tag:10]"), &b->level);
    EXPECT_EQ(b->getParameter("[Tag:20"), &b->mode);
    EXPECT_EQ(top.getParameter("[Tag:-1"), nullptr);
    EXPECT_EQ(top.getParameter("[Tag:5]"), nullptr);
    EXPECT_EQ(b->getParameter("level"), &b->level);
    EXPECT_EQ(top.getParameter(nullptr), nullptr);

    // ",1]" counts only the children carrying the id: X is 0, B is 1.
    EXPECT_EQ(top.getParameter(("[" + kNodeId + ",1]writeEnable").c_str()), b->getWriteEnableValue());
    EXPECT_EQ(top.getParameter(("[" + kNodeId + ",0001][" + kNodeId + "]level").c_str()), &b->level);
    EXPECT_EQ(top.getParameter(("[" + kNodeId + "]deviceName").c_str()), top.getParameter("deviceName"));
    const char* rest = nullptr;
    EXPECT_EQ(PDeviceNode::resolvePath(&top, ("[" + kNodeId + ",00001]level").c_str(), &rest), nullptr);
    EXPECT_EQ(PDeviceNode::resolvePath(&top, ("[" + kNodeId + ",2]level").c_str(), &rest), nullptr);
    EXPECT_EQ(PDeviceNode::resolvePath(&top, ("[" + kNodeId + ",1level").c_str(), &rest), nullptr);
    EXPECT_EQ(PDeviceNode::resolvePath(&top, ("[" + kNodeId).c_str(), &rest), nullptr); // 33 characters
    EXPECT_EQ(PDeviceNode::resolvePath(&top, "[zz", &rest), nullptr);
    EXPECT_EQ(PDeviceNode::resolvePath(&top, "", &rest), &top);
    EXPECT_FALSE(top.checkCondition("HasPresetValue"));

    // The node face walks the tree and hands out parameters.
    IDeviceNode* face = nullptr;
    ASSERT_EQ(top.queryInterface(IDeviceNode::kOtherIID, reinterpret_cast<void**>(&face)), kResultOk);
    EXPECT_EQ(face->countChildren(), 3);
    EXPECT_STREQ(face->getClassName(), "Top");
    IDeviceNode* third = face->getChild(2);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->countParameters(), 2);
    EXPECT_EQ(third->getParameterTag(1), 20);
    EXPECT_STREQ(third->getParameterName(20), "Mode");
    EXPECT_STREQ(third->getParameterName(99), "");
    EXPECT_STREQ(third->getParameterLabel(10, false), "");
    EXPECT_STREQ(third->getPath(), "B"); // the top node names no step
    IValue2* mode = third->getParameterByTag(20);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->getMax(), 4);
    EXPECT_EQ(b->mode.getRefCount(), 2);
    mode->release();
    EXPECT_EQ(third->findParameter("nothing"), nullptr);
    face->release();
    PDeviceNode holder("Holder", nullptr, nullptr);
    holder.addChild(new FNode("Plain", nullptr));
    IDeviceNode* holderFace = holder.getDeviceNodeFace();
    EXPECT_EQ(holderFace->getChild(0), nullptr); // a plain tree node has no node face

    // "Get Value Name" writes the parameter's name into the string.
    FMessage message("Get Value Name");
    auto* text = new UStringValue();
    message.setObjectAttribute("Value", &b->mode, false);
    message.setObjectAttribute("String", text, false);
    EXPECT_EQ(b->notify(message), 1);
    FString written;
    text->toString(written);
    EXPECT_EQ(std::string(written.text()), "Mode");
    FMessage incomplete("Get Value Name");
    EXPECT_EQ(b->notify(incomplete), -1);
    text->removeReference();
}

TEST(PDeviceNode, AttributeFormRoundTrip)
{
    PDeviceNode node("Synth", "Lead", nullptr);
    node.setNodeFlags(0x48);
    node.addClassID(new CmUID(0x11111111, 0x22222222, 0x33333333, 0x44444444));
    FAttributes stored;
    ASSERT_TRUE(node.storeAttributes(stored));
    EXPECT_EQ(std::string(stored.getCString("DeviceNode Name")), "Lead");
    EXPECT_EQ(std::string(stored.getCString("ClassName")), "Synth");
    EXPECT_EQ(stored.getInt64Value("NodeFlags"), 0x48);
    EXPECT_EQ(stored.getInt64Value("NumberClassIDs"), 3);
    EXPECT_FALSE(stored.contains("Selected Preset"));

    PDeviceNode back;
    ASSERT_TRUE(back.restoreAttributes(stored));
    EXPECT_EQ(std::string(back.getDisplayName().text()), "Lead");
    EXPECT_EQ(std::string(back.getName().text()), "Synth");
    EXPECT_EQ(back.getNodeFlags(), 0x48);
    ASSERT_EQ(back.countClassIDs(), 3);
    EXPECT_EQ(back.getClassID(2)->getUID(), FUID(0x11111111, 0x22222222, 0x33333333, 0x44444444));

    // "Name" stands in for a missing "DeviceNode Name".
    FAttributes old;
    old.setString("Name", "Old");
    PDeviceNode fromOld;
    EXPECT_TRUE(fromOld.restoreAttributes(old));
    EXPECT_EQ(std::string(fromOld.getDisplayName().text()), "Old");
    EXPECT_EQ(fromOld.countClassIDs(), 2);

    // Three ids announced, two present: the two are kept, the answer is false.
    FAttributes shortList;
    shortList.setString("DeviceNode Name", "S");
    shortList.setInt("NumberClassIDs", 3);
    shortList.appendString("ClassIDs", kNodeId.c_str());
    shortList.appendString("ClassIDs", kNodeId.c_str());
    PDeviceNode partial;
    EXPECT_FALSE(partial.restoreAttributes(shortList));
    EXPECT_EQ(partial.countClassIDs(), 2);
}

TEST(PDeviceNode, BinaryRecord)
{
    PDeviceNode node("Synth", "Lead", nullptr);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(node.save(archive));
    }
    const size_t size = size_t(stream.getSize());
    ASSERT_GE(size, 2u);
    EXPECT_EQ(stream.getData()[size - 2], 2); // version
    EXPECT_EQ(stream.getData()[size - 1], 0); // no preset
    stream.rewind();
    PDeviceNode back;
    FBinaryArchive reader(&stream, false);
    ASSERT_TRUE(back.load(reader));
    EXPECT_EQ(std::string(back.getDisplayName().text()), "Lead");

    // Records from before the version byte: 0 then the preset flag.
    std::vector<uint8_t> old(stream.getData(), stream.getData() + size - 2);
    const struct
    {
        std::vector<uint8_t> tail;
        bool ok;
    } cases[] = {
        {{0, 0}, true},   // version 0, no preset: read on as version 2
        {{0, 1}, false},  // version 0, a preset this node has no bank for
        {{0, 7}, false},  // version 0 followed by a byte that is no flag
        {{2}, false},     // cut short
        {{3, 0}, true},   // later versions read on
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = old;
        bytes.insert(bytes.end(), c.tail.begin(), c.tail.end());
        FMemoryStream in(bytes.data(), int32_t(bytes.size()));
        FBinaryArchive caseReader(&in, false);
        PDeviceNode target;
        EXPECT_EQ(target.load(caseReader), c.ok) << int(c.tail[0]) << " " << (c.tail.size() > 1 ? int(c.tail[1]) : -1);
    }
}

TEST(PDeviceNode, SnapshotsFollowRenamedAndReorderedChildren)
{
    PDeviceNode top("Top", nullptr, nullptr);
    auto* a = new KnobNode("A", "Knob");
    auto* empty = new PDeviceNode("Empty", nullptr, nullptr);
    auto* b = new KnobNode("B", "Knob");
    top.addChild(a);
    top.addChild(empty);
    top.addChild(b);
    a->level.setValue(50);
    b->mode.setValue(2);
    FAttributes snapshot;
    ASSERT_TRUE(top.storeSnapshot(snapshot, nullptr, nullptr));
    EXPECT_EQ(snapshot.countListItems("SubSnapshots"), 2); // the empty node stored nothing
    FAttributes lone;
    EXPECT_FALSE(empty->storeSnapshot(lone, nullptr, nullptr));

    // Another tree: B now sits at A's old index, and A is elsewhere.
    PDeviceNode other("Top", nullptr, nullptr);
    auto* b2 = new KnobNode("B", "Knob");
    auto* c2 = new KnobNode("C", "Knob");
    auto* a2 = new KnobNode("A", "Knob");
    other.addChild(b2);
    other.addChild(c2);
    other.addChild(a2);
    EXPECT_TRUE(other.restoreSnapshot(snapshot));
    EXPECT_EQ(a2->level.getValue(), 50); // by name, not by index
    EXPECT_EQ(b2->mode.getValue(), 2);
    EXPECT_EQ(c2->level.getValue(), 0);

    // A value out of range ends the restore.
    FAttributes bad;
    bad.appendInt("Parameter Tags", 10);
    bad.appendFloat("Parameter Values", 1.0000001);
    KnobNode knob("K", "Knob");
    EXPECT_FALSE(knob.restoreSnapshot(bad));
    FAttributes unknownTag;
    unknownTag.appendInt("Parameter Tags", 99);
    unknownTag.appendFloat("Parameter Values", 0.5);
    EXPECT_FALSE(knob.restoreSnapshot(unknownTag));

    // A child of another class is never given a sub-snapshot.
    PDeviceNode third("Top", nullptr, nullptr);
    third.addChild(new PDeviceNode("A", nullptr, nullptr));
    EXPECT_FALSE(third.restoreSnapshot(snapshot));
}
