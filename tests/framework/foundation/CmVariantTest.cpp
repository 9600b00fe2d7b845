#include "framework/foundation/CmVariant.h"

#include "framework/core/AttributeVariant.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FString.h"
#include "framework/foundation/CmDate.h"
#include "framework/foundation/CmDelegatingUnknown.h"
#include "framework/foundation/CmTime.h"
#include "tests/framework/foundation/TimeZoneScope.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace {

std::string printed(const CmVariant& v)
{
    FString text("<none>");
    v.toString(text);
    return text.text();
}

CmVariant ownedText(const char* text)
{
    CmVariant v;
    v.setString(text, true);
    return v;
}

// An interface that is no framework object.
class ForeignUnknown : public FUnknown
{
public:
    tresult queryInterface(const FUID& iid, void** object) override
    {
        *object = nullptr;
        if (iid == kFUnknownIID) {
            addRef();
            *object = this;
            return kResultOk;
        }
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override { return uint32_t(--count); }
    std::atomic<int32_t> count{1};
};

} // namespace

TEST(CmVariant, Conversions)
{
    struct Case
    {
        CmVariant value;
        int64_t integer;
        double number;
        const char* text; // "<none>": does not print
    };
    const Case cases[] = {
        {CmVariant(), 0, 0.0, "<none>"},
        {CmVariant(int64_t(-42)), -42, -42.0, "-42"},
        {CmVariant(2.5), 2, 2.5, "2.50"},
        {CmVariant(-2.999), -2, -2.999, "-3.00"},
        {CmVariant("17 apples"), 17, 17.0, "17 apples"},
        {CmVariant(" 1.5e1"), 1, 15.0, " 1.5e1"},
        {CmVariant("pears"), 0, 0.0, "pears"},
        {CmVariant(static_cast<const char*>(nullptr)), 0, 0.0, ""},
        // Out of range and not-a-number never reach an undefined conversion.
        {CmVariant(1e300), std::numeric_limits<int64_t>::max(), 1e300, nullptr},
        {CmVariant(std::nan("")), 0, std::nan(""), nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.integer, c.value.getInt());
        if (!std::isnan(c.number)) {
            EXPECT_DOUBLE_EQ(c.number, c.value.getFloat());
        }
        if (c.text) {
            EXPECT_EQ(c.text, printed(c.value));
        }
    }
    EXPECT_TRUE(CmVariant(int32_t(3)).isTrue());
    EXPECT_FALSE(CmVariant("0").isTrue());
}

TEST(CmVariant, NumbersIgnoreTheProcessLocale)
{
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no German locale installed";
    EXPECT_EQ("1.50", printed(CmVariant(1.5)));
    EXPECT_DOUBLE_EQ(1.25, CmVariant("1.25").getFloat());
    std::setlocale(LC_ALL, previous.c_str());
}

TEST(CmVariant, PrintsObjects)
{
    CmString* string = new CmString("held");
    CmVariant v;
    v.setObject(string, true);
    EXPECT_EQ("held", printed(v));

    timetest::TimeZoneScope zone("Europe/Berlin");
    timetest::LanguageScope language(1);
    v.setObject(new CmTime(CmTimeFromDate(CmDate(24, 12, 2010), 18, 5, 0)), true);
    EXPECT_EQ("24.12.2010 18:05", printed(v));

    v.setObject(new CmDate(1, 1, 2000), true); // no printed form
    EXPECT_EQ("<none>", printed(v));
    v.setObject(nullptr, false);
    EXPECT_EQ("<none>", printed(v));
}

TEST(CmVariant, EqualityAndOrder)
{
    CmVariant nullText(static_cast<const char*>(nullptr));
    CmVariant emptyObjectA, emptyObjectB;
    emptyObjectA.setObject(nullptr, false);
    emptyObjectB.setObject(nullptr, false);
    struct Case
    {
        const CmVariant& a;
        const CmVariant& b;
        bool equal;
        int32_t order;
    };
    const CmVariant empty, one(int64_t(1)), oneFloat(1.0), oneText("1"), emptyText(""), abc("abc"), abd("abd"),
        high("\xC3\xA9"), ten("10"), nine("9");
    const Case cases[] = {
        {empty, empty, true, 0},
        {empty, one, false, -1},
        {one, empty, false, 1},
        {one, oneFloat, true, 0},
        {oneText, one, true, 0},
        {abc, abd, false, -1},
        {high, abc, false, 1}, // bytes compare unsigned
        {ten, nine, false, -1}, // texts compare byte-wise
        {emptyObjectA, emptyObjectB, false, 0},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(c.equal, c.a.equals(c.b)) << "case " << i;
        EXPECT_EQ(c.order, c.a.compareValues(c.b)) << "case " << i;
    }
    // A null text and the empty text are the same nothing.
    EXPECT_TRUE(emptyText.equals(nullText));
    EXPECT_TRUE(nullText.equals(emptyText));
    EXPECT_FALSE(abc.equals(nullText));

    // CmObject slots: another variant by value, anything else by identity.
    EXPECT_TRUE(one.isEqual(&oneFloat));
    CmString other("1");
    EXPECT_FALSE(oneText.isEqual(&other));
    EXPECT_EQ(-1, ten.compare(&nine));

    // Expression operands: texts that are numbers compare as numbers.
    EXPECT_EQ(1, compareOperands(ten, nine));
    EXPECT_TRUE(operandsEqual(CmVariant("10"), CmVariant("10.0")));
    EXPECT_EQ(-1, compareOperands(abc, abd));
    EXPECT_FALSE(operandsEqual(CmVariant("10"), CmVariant("10 apples")));
}

TEST(CmVariant, OwnershipAndCopies)
{
    const char* literal = "lent";
    CmVariant lent(literal);
    EXPECT_EQ(CmVariant::kText, lent.getKindAndFlags());
    EXPECT_EQ(literal, lent.getText());
    lent.makeOwnedString();
    EXPECT_TRUE(lent.isOwned());
    EXPECT_NE(literal, lent.getText());
    EXPECT_STREQ("lent", lent.getText());

    CmString* string = new CmString("object");
    CmVariant holder;
    holder.setObject(string, true);
    CmVariant copy(holder);
    ASSERT_NE(nullptr, copy.getObject());
    EXPECT_NE(string, copy.getObject());
    EXPECT_TRUE(copy.getObject()->isEqual(string));
    EXPECT_TRUE(copy.isOwned());
    EXPECT_EQ(copy.getObject(), copy.getObjectOfClass("CmString"));
    EXPECT_EQ(nullptr, copy.getObjectOfClass("CmTime"));

    CmVariant textCopy;
    textCopy = ownedText("copied");
    CmVariant second(textCopy);
    EXPECT_NE(textCopy.getText(), second.getText());
    EXPECT_STREQ("copied", second.getText());

    // Assigning a variant its own contents keeps them.
    CmVariant& same = second;
    second = same;
    EXPECT_STREQ("copied", second.getText());

    CmObject* clone = second.clone();
    ASSERT_NE(nullptr, clone);
    EXPECT_TRUE(clone->isEqual(&second));
    clone->removeReference();

    CmObject* made = CmVariant::classRecord.createInstance();
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(cmCast<CmVariant>(made)->isEmpty());
    made->removeReference();
}

TEST(CmVariant, StoredInAttributes)
{
    CmString* string = new CmString("obj");
    CmVariant object;
    object.setObject(string, true);
    const CmVariant values[] = {CmVariant(), CmVariant(int64_t(1) << 40), CmVariant(0.25), ownedText("owned text"),
                                object};
    for (const CmVariant& original : values) {
        FAttributes attributes;
        ASSERT_TRUE(const_cast<CmVariant&>(original).storeAttributes(attributes));
        CmVariant restored(int64_t(99));
        ASSERT_TRUE(restored.restoreAttributes(attributes));
        EXPECT_EQ(original.getType(), restored.getType());
        EXPECT_TRUE(restored.equals(original)) << printed(original);
        if (original.getType() == CmVariant::kText || original.getType() == CmVariant::kObject) {
            EXPECT_TRUE(restored.isOwned());
        }
    }
    int64_t type = 0;
    FAttributes withText;
    CmVariant text = ownedText("t");
    text.storeAttributes(withText);
    ASSERT_TRUE(withText.getInt64("type", type));
    EXPECT_EQ(CmVariant::kText | CmVariant::kOwned, type);

    FAttributes missing;
    CmVariant untouched(int64_t(5));
    EXPECT_FALSE(untouched.restoreAttributes(missing));
    EXPECT_TRUE(untouched.isEmpty());

    // A stored kind that is no kind (sets come from files) is refused.
    for (int64_t bad : {3, 0x28, 0x100, -1}) {
        FAttributes broken;
        broken.setInt("type", bad);
        broken.setInt("lValue", 7);
        CmVariant v;
        EXPECT_FALSE(v.restoreAttributes(broken)) << bad;
        EXPECT_TRUE(v.isEmpty());
    }
}

TEST(CmVariant, AttributeVariantRecords)
{
    AttributeVariant record;
    CmVariant(int64_t(7)).toAttributeVariant(record);
    EXPECT_EQ(AttributeVariant::kInteger, record.type);
    EXPECT_EQ(7, record.intValue);
    CmVariant(0.5).toAttributeVariant(record);
    EXPECT_EQ(AttributeVariant::kFloat, record.type);
    const CmVariant text("lent");
    text.toAttributeVariant(record);
    EXPECT_EQ(AttributeVariant::kString, record.type);
    EXPECT_EQ(text.getText(), record.string);
    CmVariant noObject;
    noObject.setObject(nullptr, false);
    noObject.toAttributeVariant(record);
    EXPECT_EQ(0, record.type);

    CmVariant back;
    char buffer[] = "from record";
    back.fromAttributeVariant(AttributeVariant::fromString(buffer));
    EXPECT_NE(static_cast<const char*>(buffer), back.getText());
    EXPECT_STREQ("from record", back.getText());
    EXPECT_TRUE(back.isOwned());
    back.fromAttributeVariant(AttributeVariant::fromFloat(1.5));
    EXPECT_EQ(CmVariant::kFloat, back.getType());

    // A framework object is held as it is, not owned.
    CmString string("framework");
    back.fromAttributeVariant(AttributeVariant::fromObject(&string));
    EXPECT_EQ(&string, back.getObject());
    EXPECT_FALSE(back.isOwned());
    EXPECT_EQ(1, string.getRefCount());

    // A foreign interface is wrapped, with a reference of the wrapper's own.
    ForeignUnknown foreign;
    back.fromAttributeVariant(AttributeVariant::fromObject(&foreign));
    EXPECT_EQ(2, foreign.count.load());
    auto* wrapper = cmCast<CmDelegatingUnknown>(back.getObject());
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(&foreign, wrapper->getInner());
    back.clear();
    EXPECT_EQ(1, foreign.count.load());
}

namespace {

struct ValueLog
{
    std::string calls;
};
ValueLog valueLog;

void logInt(CmObject*, int32_t number)
{
    valueLog.calls += "int " + std::to_string(number) + ";";
}
void logFloat(CmObject*, double number)
{
    valueLog.calls += "float " + std::to_string(number) + ";";
}
void logString(CmObject*, const char* text)
{
    valueLog.calls += std::string("string ") + text + ";";
}

class UFloatValue : public CmObject
{
    CM_DECLARE_CLASS(UFloatValue, CmObject)
};

} // namespace

TEST(CmVariant, AppliedToGuiValues)
{
    CmString plainValue;
    UFloatValue floatValue;
    EXPECT_FALSE(CmVariant(int64_t(1)).applyToValue(&plainValue)); // no setters yet

    static const FVariantValueSetters setters{&logInt, &logFloat, &logString};
    setVariantValueSetters(&setters);
    valueLog.calls.clear();
    CmVariant(int64_t(0x100000005)).applyToValue(&plainValue);
    CmVariant(2.75).applyToValue(&plainValue);
    CmVariant(2.75).applyToValue(&floatValue);
    CmVariant(static_cast<const char*>(nullptr)).applyToValue(&plainValue);
    CmVariant().applyToValue(&plainValue);
    setVariantValueSetters(nullptr);
    EXPECT_EQ("int 5;int 2;float 2.750000;string ;string ;", valueLog.calls);
}
