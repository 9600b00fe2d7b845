#include "framework/foundation/FMessage.h"

#include "framework/core/FArchive.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>

namespace {

// Counts its live instances, so tests see what a message holds and gives back.
class Payload : public CmObject
{
public:
    Payload() { ++live(); }
    Payload(const Payload& other) : CmObject(other) { ++live(); }
    ~Payload() override { --live(); }
    CmObject* clone() const override { return new Payload(*this); }
    static int& live()
    {
        static int count = 0;
        return count;
    }
};

std::string bytesOf(const FMemoryStream& stream)
{
    if (!stream.getData())
        return {};
    return std::string(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
}

std::string saved(FMessage& message)
{
    FMemoryStream stream;
    FObjectArchive archive(&stream, true);
    EXPECT_TRUE(message.save(archive));
    return bytesOf(stream);
}

struct Loaded
{
    bool ok;
    int32_t status;
};

Loaded loadInto(FMessage& message, const std::string& bytes)
{
    FMemoryStream stream;
    stream.write(bytes.data(), int64_t(bytes.size()));
    stream.rewind();
    FObjectArchive archive(&stream, false);
    const bool ok = message.load(archive);
    return {ok, archive.getStatus()};
}

std::string int32Bytes(int32_t value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

} // namespace

TEST(FMessageTest, NameTestsUseTheDefaultComparison)
{
    FMessage unnamed;
    EXPECT_STREQ(unnamed.getName(), "");
    EXPECT_TRUE(unnamed.isNamed(""));
    EXPECT_TRUE(unnamed.isNamed(nullptr));
    EXPECT_FALSE(unnamed.isNamed("Idle"));

    FMessage idle("Idle");
    EXPECT_TRUE(idle.isNamed("Idle"));
    EXPECT_FALSE(idle.isNamed("idle")) << "exact while the library-wide case flag is set";
    EXPECT_FALSE(idle.isNamed(""));
    EXPECT_EQ(idle.setName("Other"), kResultOk);
    EXPECT_TRUE(idle.isNamed("Other"));
}

TEST(FMessageTest, NameTestsWithoutCaseFoldEveryLetter)
{
    const bool before = isDefaultCaseSensitive();
    setDefaultCaseSensitive(false);
    struct Case
    {
        const char* name;
        const char* asked;
        bool same;
    };
    for (const Case& c : {Case{"Idle", "idle", true}, Case{"Idle", "IDLE", true}, Case{"idle", "Idle", true},
                          Case{"Idle", "Jdle", false}, Case{"Idle", "Idler", false}, Case{"@x", "`x", false},
                          Case{"\xc3\x89lan", "\xc3\xa9lan", platform::compareNoCase("\xc3\x89lan", "\xc3\xa9lan") == 0},
                          Case{"", "", true}, Case{"", "a", false}, Case{"a", "", false}}) {
        SCOPED_TRACE(std::string(c.name) + " / " + c.asked);
        EXPECT_EQ(FMessage(c.name).isNamed(c.asked), c.same);
    }
    setDefaultCaseSensitive(before);
}

TEST(FMessageTest, AbsentAttributesAnswerEmptyValues)
{
    FMessage message("Tagged");
    EXPECT_EQ(message.getIntAttribute("Tag"), 0);
    EXPECT_EQ(message.getFloatAttribute("Tag"), 0.0);
    EXPECT_EQ(message.getStringAttribute("Tag"), nullptr);
    EXPECT_EQ(message.getObjectAttribute("Tag"), nullptr);
    EXPECT_EQ(message.getPointerAttribute("Tag"), nullptr);
    EXPECT_FALSE(message.hasAttribute("Tag"));
    EXPECT_FALSE(message.removeAttribute("Tag"));

    IMessage& face = message;
    int64_t i = 99;
    double d = 9.5;
    EXPECT_EQ(face.getInt("Tag", &i), kResultFalse);
    EXPECT_EQ(i, 0);
    EXPECT_EQ(face.getFloat("Tag", &d), kResultFalse);
    EXPECT_EQ(d, 0.0);
    EXPECT_EQ(face.getString("Tag"), nullptr);
}

TEST(FMessageTest, AttributesKeepTheLastValueUnderOneName)
{
    FMessage message("Edit");
    IMessage& face = message;
    EXPECT_TRUE(message.setIntAttribute("Tag", 1));
    EXPECT_TRUE(message.setIntAttribute("Tag", 2));
    EXPECT_EQ(message.getAttributes().count(), 1);
    EXPECT_EQ(message.getIntAttribute("Tag"), 2);

    EXPECT_EQ(face.setFloat("Gain", 0.25), kResultOk);
    double gain = 0;
    EXPECT_EQ(face.getFloat("Gain", &gain), kResultOk);
    EXPECT_EQ(gain, 0.25);

    char buffer[] = "name";
    EXPECT_TRUE(message.setStringAttribute("Action", buffer));
    std::strcpy(buffer, "xxxx");
    EXPECT_STREQ(message.getStringAttribute("Action"), "name") << "the text is copied";
    EXPECT_STREQ(face.getString("Action"), "name");
    int64_t parsed = 0;
    EXPECT_EQ(face.setString("Count", "42"), kResultOk);
    EXPECT_EQ(face.getInt("Count", &parsed), kResultOk);
    EXPECT_EQ(parsed, 42) << "texts read as integers are parsed";

    // A value of another kind replaces the old one.
    EXPECT_TRUE(message.setIntAttribute("Action", 5));
    EXPECT_EQ(message.getStringAttribute("Action"), nullptr);
    EXPECT_TRUE(message.removeAttribute("Action"));
    EXPECT_FALSE(message.hasAttribute("Action"));
}

TEST(FMessageTest, ObjectAttributesOwnOrReferAsAsked)
{
    Payload::live() = 0;
    {
        auto* borrowed = new Payload;
        auto* owned = new Payload;
        FString answer;
        {
            FMessage message("Fill");
            EXPECT_TRUE(message.setObjectAttribute("Borrowed", borrowed, false));
            EXPECT_TRUE(message.setObjectAttribute("Owned", owned, true));
            EXPECT_TRUE(message.setPointerAttribute("Answer", &answer));
            EXPECT_EQ(borrowed->getRefCount(), 1) << "referred to only";
            EXPECT_EQ(message.getObjectAttribute("Owned"), owned);
            EXPECT_EQ(message.getPointerAttribute("Answer"), &answer);
            EXPECT_EQ(message.getObjectAttribute("Answer"), nullptr);

            // A copy has its own list: a clone of the owned object, the same
            // borrowed one, the same pointer.
            releaseObjectPointer copyHolder(message.clone());
            auto* copy = static_cast<FMessage*>(copyHolder.get());
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(copy->getRefCount(), 1);
            EXPECT_TRUE(copy->isNamed("Fill"));
            EXPECT_NE(copy->getObjectAttribute("Owned"), owned);
            EXPECT_EQ(Payload::live(), 3);
            EXPECT_EQ(copy->getObjectAttribute("Borrowed"), borrowed);
            EXPECT_EQ(copy->getPointerAttribute("Answer"), &answer);
            copy->setIntAttribute("Extra", 1);
            EXPECT_FALSE(message.hasAttribute("Extra"));

            EXPECT_TRUE(message.setObjectAttribute("Borrowed", nullptr, false));
            EXPECT_FALSE(message.hasAttribute("Borrowed")) << "a null object removes the attribute";
            EXPECT_TRUE(copy->hasAttribute("Borrowed"));
        }
        EXPECT_EQ(Payload::live(), 1) << "the owned object and its clone went with the messages";
        borrowed->removeReference();
    }
    EXPECT_EQ(Payload::live(), 0);
}

TEST(FMessageTest, InterfaceFaceAndHostClass)
{
    FMessage message("Face");
    void* face = nullptr;
    ASSERT_EQ(message.queryInterface(IMessage::kIID, &face), kResultOk);
    EXPECT_EQ(message.getRefCount(), 2) << "the face comes with a reference";
    auto* iface = static_cast<IMessage*>(face);
    EXPECT_EQ(cmObjectOf(iface), &message);
    EXPECT_TRUE(iface->isNamed("Face"));
    iface->release();
    EXPECT_EQ(message.getRefCount(), 1);
    EXPECT_TRUE(message.isTypeOf("FMessage"));
    EXPECT_TRUE(message.isTypeOf("CmObject"));

    runInitFunctions();
    FUnknown* made = createHostClassInstance(IMessage::kIID);
    ASSERT_NE(made, nullptr);
    CmObject* object = cmObjectOf(made);
    ASSERT_TRUE(object && object->isTypeOf("FMessage"));
    EXPECT_EQ(object->getRefCount(), 1);
    EXPECT_STREQ(static_cast<FMessage*>(object)->getName(), "");
    made->release();
}

TEST(FMessageTest, StoredFormLeavesPointersOutAndReadsBack)
{
    FString answer;
    FMessage message("Go");
    message.setIntAttribute("Tag", 7);
    message.setPointerAttribute("Answer", &answer);
    message.setStringAttribute("Action", "run");

    const std::string bytes = saved(message);
    ASSERT_GE(bytes.size(), 11u);
    EXPECT_EQ(bytes.substr(0, 7), int32Bytes(3) + std::string("Go\0", 3));
    EXPECT_EQ(bytes.substr(7, 4), int32Bytes(2)) << "the pointer value is not counted";

    // Loading replaces what was there: five old attributes, three read.
    FMessage other;
    for (const char* name : {"a", "b", "c", "d", "e"})
        other.setIntAttribute(name, 1);
    FMessage three("Three");
    three.setIntAttribute("x", 1);
    three.setFloatAttribute("y", 2.5);
    three.setStringAttribute("z", "text");
    Loaded result = loadInto(other, saved(three));
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(other.isNamed("Three"));
    EXPECT_EQ(other.getAttributes().count(), 3);
    EXPECT_EQ(other.getIntAttribute("x"), 1);
    EXPECT_EQ(other.getFloatAttribute("y"), 2.5);
    EXPECT_STREQ(other.getStringAttribute("z"), "text");

    result = loadInto(other, bytes);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(other.getAttributes().count(), 2);
    EXPECT_EQ(other.getIntAttribute("Tag"), 7);
    EXPECT_STREQ(other.getStringAttribute("Action"), "run");
}

TEST(FMessageTest, LoadingBadInputFailsWithoutHanging)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        bool ok;
        size_t attributes;
    };
    const std::string name = int32Bytes(2) + std::string("M\0", 2);
    const Case cases[] = {
        {"no name", int32Bytes(100), false, 5},
        {"no count", name, false, 5},
        {"zero count keeps what was there", name + int32Bytes(0), true, 5},
        {"negative count keeps what was there", name + int32Bytes(-3), true, 5},
        {"huge count over a short stream", name + int32Bytes(0x7fffffff), false, 0},
        {"count beyond the records", name + int32Bytes(3) + int32Bytes(2) + std::string("k\0", 2), false, 0},
    };
    for (const Case& c : cases) {
        FMessage message;
        for (const char* key : {"a", "b", "c", "d", "e"})
            message.setIntAttribute(key, 1);
        const auto start = std::chrono::steady_clock::now();
        const Loaded result = loadInto(message, c.bytes);
        EXPECT_EQ(result.ok, c.ok) << c.what;
        EXPECT_EQ(size_t(message.getAttributes().count()), c.attributes) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.what;
    }
}

TEST(FMessageTest, WholeMessageTravelsThroughTheObjectArchive)
{
    FMessage message("Net");
    message.setIntAttribute("id", 12);
    FMemoryStream stream;
    {
        FObjectArchive writer(&stream, true);
        EXPECT_TRUE(writer.writeObject(&message));
        EXPECT_EQ(writer.getStatus(), FArchive::kOk);
    }
    stream.rewind();
    FObjectArchive reader(&stream, false);
    releaseObjectPointer read(reader.readObject("FMessage"));
    auto* copy = cmCast<FMessage>(read.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isNamed("Net"));
    EXPECT_EQ(copy->getIntAttribute("id"), 12);
}

TEST(FMessageTest, NotifyObjectHandsTheMessageOver)
{
    struct Target : CmObject
    {
        int32_t notify(FMessage& message) override { return message.isNamed("Ping") ? 1 : 0; }
    } target;
    FMessage ping("Ping"), pong("Pong");
    EXPECT_EQ(notifyObject(&target, ping), 1);
    EXPECT_EQ(notifyObject(&target, pong), 0);
    EXPECT_EQ(notifyObject(nullptr, ping), 0);
}
