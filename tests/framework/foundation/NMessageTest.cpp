/*
 * Tests the network message formats: the text datagrams that announce a program or say goodbye,
 * and the binary frames that carry a message to a named receiver. Expected frames are put together
 * by hand from small byte helpers, so a change to the layout shows even when writer and reader
 * still agree. Damaged frames are cut and patched from a good one at computed offsets. The last
 * test covers how a message and its copies hold an attached object.
 */
#include "framework/foundation/NMessage.h"

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FMemoryStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace NMessageTest {

// A class a frame may not make: counts how many were ever made.
class Intruder : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(Intruder, CmObject)

public:
    // Both constructors count, so a copy would be noticed as well. The count is never reset, and
    // the check for 1 relies on a single instance being made in this test program.
    Intruder() { ++made(); }
    Intruder(const Intruder& other) : CmObject(other) { ++made(); }
    static int& made()
    {
        static int count = 0;
        return count;
    }
};

// Big-endian like the network streams.
class WireStream : public FMemoryStream
{
public:
    WireStream() { setByteOrder(1); }
    WireStream(const std::string& bytes) : WireStream()
    {
        write(bytes.data(), int64_t(bytes.size()));
        // Without this, reading would start behind the bytes just written.
        rewind();
    }
    std::string bytes() const { return std::string(reinterpret_cast<const char*>(getData()), size_t(getSize())); }
};

std::string be32(uint32_t value)
{
    // Each cast keeps the low eight bits, highest byte first: 6991 is 0x1B4F and gives 00 00 1B
    // 4F. The list form keeps zero bytes in the string.
    return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A stored text: int32 length + 1, the text and its zero.
std::string stored(const std::string& text)
{
    // "R" becomes 00 00 00 02, the letter and a zero, 6 bytes in all. An empty text is the length
    // 0 alone, without an ending zero.
    return text.empty() ? be32(0) : be32(uint32_t(text.size() + 1)) + text + std::string(1, '\0');
}

std::string frameOf(const char* receiver, FMessage& message)
{
    WireStream stream;
    // Writing has to succeed even for messages the reader will refuse; the refusal tests build
    // their input this way.
    EXPECT_TRUE(writeNetFrame(stream, receiver, message));
    return stream.bytes();
}

// Returns null for a refused frame. Otherwise the caller owns a reference and has to remove it.
FMessage* readBack(const std::string& bytes, FString& receiver)
{
    WireStream stream(bytes);
    return readNetFrame(stream, receiver);
}

TEST(NMessageTest, AnnouncementAndGoodbyeTextsAreTheWireFormat)
{
    NDatagram datagram;
    datagram.programName = "My App";
    datagram.version = "1.0";
    datagram.port = 6991;
    datagram.hostName = "PC1";
    datagram.addresses = {"10.0.0.2"};
    // Spaces separate the fields, so the space in the program name goes out as an underscore and
    // is turned back when read. The goodbye form has no space between its prefix and the name.
    EXPECT_EQ(composeNetDatagram(datagram), "pock...pock...QUILLMARK My_App 1.0 6991 PC1 10.0.0.2");
    datagram.goodbye = true;
    EXPECT_EQ(composeNetDatagram(datagram), "bye byeMy_App 1.0 6991 PC1 10.0.0.2");

    // A refused listen leaves -1 in the port word; it must not go out as a port.
    datagram.port = 65535;
    NDatagram back;
    const std::string text = composeNetDatagram(datagram);
    // The length passed here includes the ending zero; the test below passes lengths without it,
    // and both are accepted.
    ASSERT_TRUE(parseNetDatagram(text.c_str(), int32_t(text.size()) + 1, back));
    EXPECT_TRUE(back.goodbye);
    EXPECT_EQ(back.programName, "My App");
    EXPECT_EQ(back.port, 65535);
}

TEST(NMessageTest, DatagramReaderTakesOnlyWellFormedTexts)
{
    struct Case
    {
        const char* text;
        bool taken;
        const char* name;
        int32_t port;
        size_t addresses;
    };
    // Blanks before the prefix and a line end after the host are ignored, and addresses may be
    // missing, but the host may not. Two spaces in a row make an empty field instead of being
    // skipped. The number with 20 digits exceeds 64 bits and must be refused, not wrapped into a
    // valid port.
    const Case cases[] = {
        {"pock...pock...QUILLMARK A_b c_d 7000 HOST 1.2.3.4 5.6.7.8", true, "A b", 7000, 2},
        {"  bye byeApp 1 7000 HOST \r\n", true, "App", 7000, 0},
        {"pock...pock...QUILLMARK App 1 7000 unknown", true, "App", 7000, 0},
        {"pock...pock...QUILLMARK App 1  7000 HOST", false, "", 0, 0}, // empty port field
        {"pock...pock...QUILLMARK App 1 0 HOST", false, "", 0, 0},
        {"pock...pock...QUILLMARK App 1 -5 HOST", false, "", 0, 0},
        {"pock...pock...QUILLMARK App 1 abc HOST", false, "", 0, 0},
        {"pock...pock...QUILLMARK App 1 70000 HOST", false, "", 0, 0},
        {"pock...pock...QUILLMARK App 1 99999999999999999999 HOST", false, "", 0, 0},
        {"pock...pock...QUILLMARK App 1 7000", false, "", 0, 0},
        {"hello App 1 7000 HOST", false, "", 0, 0},
        {"", false, "", 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        NDatagram datagram;
        EXPECT_EQ(parseNetDatagram(test.text, int32_t(std::strlen(test.text)), datagram), test.taken);
        if (test.taken) {
            EXPECT_EQ(datagram.programName, test.name);
            EXPECT_EQ(datagram.port, test.port);
            EXPECT_EQ(datagram.addresses.size(), test.addresses);
        }
    }
    // Well-formed apart from its size of 40 + 1024 bytes, so the length alone causes the refusal.
    const std::string tooLong = "pock...pock...QUILLMARK App 1 7000 HOST " + std::string(1024, 'x');
    NDatagram datagram;
    EXPECT_FALSE(parseNetDatagram(tooLong.c_str(), int32_t(tooLong.size()), datagram));
}

TEST(NMessageTest, FrameBytesAreTheWireFormat)
{
    FMessage message("Hello");
    message.setIntAttribute("n", 5);
    // The order is receiver, reserved zero, message name, attribute count, then for each attribute
    // its name, a two-byte kind and the value. The integer takes eight bytes, high half first. The
    // kind needs its explicit length 2, because it begins with a zero byte that would otherwise
    // end the string.
    const std::string expected = stored("R") + be32(0) + stored("Hello") + be32(1) + stored("n")
                                 + std::string("\x00\x01", 2) + be32(0) + be32(5);
    EXPECT_EQ(frameOf("R", message), expected);

    // An empty receiver name is its length 0 and nothing else.
    FMessage empty("E");
    EXPECT_EQ(frameOf("", empty), be32(0) + be32(0) + stored("E") + be32(0));
}

TEST(NMessageTest, FrameCarriesNumbersTextsAndStringObjects)
{
    FMessage message("Data");
    message.setIntAttribute("i", -7);
    message.setFloatAttribute("f", 2.5);
    message.setStringAttribute("t", "text");
    message.setObjectAttribute("o", new CmString("object"), true);
    FString receiver;
    FMessage* read = readBack(frameOf("Probe", message), receiver);
    ASSERT_NE(read, nullptr);
    EXPECT_STREQ(receiver.text(), "Probe");
    EXPECT_TRUE(read->isNamed("Data"));
    EXPECT_EQ(read->getIntAttribute("i"), -7);
    EXPECT_EQ(read->getFloatAttribute("f"), 2.5);
    EXPECT_STREQ(read->getStringAttribute("t"), "text");
    // The cast gives null for another class, so this also checks that a real string object was
    // rebuilt.
    auto* object = cmCast<CmString>(read->getObjectAttribute("o"));
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(object->text(), "object");
    read->removeReference();
}

TEST(NMessageTest, FramesOutsideTheRulesAreRefused)
{
    FMessage plain("M");
    plain.setIntAttribute("n", 1);
    const std::string good = frameOf("R", plain);
    // Offset of the attribute count: 6 bytes of receiver, 4 reserved and 6 of message name make
    // 16.
    const size_t countAt = stored("R").size() + 4 + stored("M").size();

    FMessage withClass("M");
    withClass.setObjectAttribute("o", new Intruder, true);
    FMessage longText("M");
    longText.setStringAttribute("t", std::string(60000, 'a').c_str());

    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The patched frames differ from the good one in a single place. That frame has 36 bytes and
    // ends with the two-byte kind at offset 26 and the eight-byte value, hence size - 10 and size
    // - 8. The count 2^31 is negative as a signed number, while 2^31 - 1 is positive but far
    // beyond what the frame holds.
    const Case cases[] = {
        {"object of a class not allowed", frameOf("R", withClass)},
        {"60000-byte text", frameOf("R", longText)},
        {"60000-byte receiver name", stored(std::string(60000, 'r')) + good.substr(stored("R").size())},
        {"count 2^31", good.substr(0, countAt) + be32(0x80000000u) + good.substr(countAt + 4)},
        {"count 2^31 - 1", good.substr(0, countAt) + be32(0x7FFFFFFFu) + good.substr(countAt + 4)},
        {"reserved not 0", stored("R") + be32(1) + good.substr(stored("R").size() + 4)},
        {"cut short", good.substr(0, good.size() - 3)},
        {"pointer kind", good.substr(0, good.size() - 10) + std::string("\x01\x00", 2) + good.substr(good.size() - 8)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        FString receiver;
        FMessage* read = readBack(test.bytes, receiver);
        EXPECT_EQ(read, nullptr);
        if (read)
            read->removeReference();
    }
    // Refused before an instance exists, not after its load.
    EXPECT_EQ(Intruder::made(), 1);
    FString receiver;
    // The unchanged frame is still accepted, so the refusals above come from the changes and not
    // from the frame they started with.
    FMessage* read = readBack(good, receiver);
    ASSERT_NE(read, nullptr);
    read->removeReference();
}

TEST(NMessageTest, MessageCopiesShareTheAttachedObjectAndCloneOnConstruction)
{
    auto* object = new CmString("payload");
    NMessage message("M", object);
    ASSERT_NE(message.getObject(), nullptr);
    // The constructor attaches a clone, so the caller keeps its own object and has to release it
    // below. Copying the message clones nothing: both point to one object, whose count rises to 2.
    EXPECT_NE(message.getObject(), object);
    NMessage copy(message);
    EXPECT_EQ(copy.getObject(), message.getObject());
    EXPECT_EQ(message.getObject()->getRefCount(), 2);
    object->removeReference();
    EXPECT_TRUE(message.isTypeOf("FMessage"));
}

} // namespace NMessageTest

// With the class registered, its refusal in a frame cannot be put down to an unknown class name.
CM_REGISTER_CLASS(NMessageTest::Intruder);
