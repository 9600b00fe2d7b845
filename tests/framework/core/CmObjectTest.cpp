#include "framework/core/CmObject.h"

#include "framework/core/CmClassRecord.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// A small hierarchy: an abstract registered base, a registered concrete class
// and a class with a name of its own but no record.
class ObjShape : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(ObjShape, CmObject)

public:
    virtual int32_t corners() const = 0;
};

class ObjSquare : public ObjShape
{
    CM_DECLARE_REGISTERED_CLASS(ObjSquare, ObjShape)

public:
    ObjSquare() = default;
    explicit ObjSquare(int32_t side, bool* destroyed = nullptr) : side(side), destroyed(destroyed) {}
    ~ObjSquare() override
    {
        if (destroyed)
            *destroyed = true;
    }
    int32_t corners() const override { return 4; }

    int32_t side = 0;
    bool* destroyed = nullptr;
};

class ObjTile : public ObjSquare
{
    CM_DECLARE_CLASS(ObjTile, ObjSquare)
};

CM_REGISTER_ABSTRACT_CLASS(ObjShape);
CM_REGISTER_CLASS(ObjSquare);

class ChangeCounter : public CmObject
{
public:
    void onChanged() override { ++changes; }
    int32_t changes = 0;
};

const FUID kOtherIID(0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0);

} // namespace

TEST(CmObjectTest, QueryInterfaceByKindOfId)
{
    struct Case
    {
        const FUID* iid;
        tresult result;
        bool answersObject;
        int32_t countAfter;
    };
    const Case cases[] = {
        {&kNullIID, kResultOk, true, 1},
        {&kFUnknownIID, kResultOk, true, 2},
        {&kOtherIID, kNoInterface, false, 1},
    };
    for (const Case& c : cases) {
        ObjSquare square;
        void* out = reinterpret_cast<void*>(uintptr_t(1));
        EXPECT_EQ(square.queryInterface(*c.iid, &out), c.result);
        EXPECT_EQ(out, c.answersObject ? static_cast<FUnknown*>(&square) : nullptr);
        EXPECT_EQ(square.getRefCount(), c.countAfter);
    }
    ObjSquare square;
    EXPECT_EQ(square.queryInterface(kNullIID, nullptr), kInvalidArgument);
}

TEST(CmObjectTest, ObjectBehindAnInterfaceWithoutAReference)
{
    ObjSquare square(3);
    FUnknown* unknown = &square;
    EXPECT_EQ(cmObjectOf(unknown), &square);
    EXPECT_EQ(square.getRefCount(), 1);
    EXPECT_EQ(cmObjectOf(nullptr), nullptr);
}

TEST(CmObjectTest, ReferenceCountingDestroysAtZero)
{
    bool destroyed = false;
    auto* square = new ObjSquare(2, &destroyed);
    EXPECT_EQ(square->getRefCount(), 1);
    EXPECT_EQ(square->addReference(), 2);
    EXPECT_EQ(square->addRef(), 3u);
    EXPECT_EQ(square->release(), 2u);
    EXPECT_EQ(square->removeReference(), 1);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(square->removeReference(), 0);
    EXPECT_TRUE(destroyed);
}

TEST(CmObjectTest, ClassNamesCompareExactly)
{
    struct Case
    {
        const char* name;
        bool plainIsA, squareIsA, squareIsTypeOf, tileIsTypeOf;
    };
    const Case cases[] = {
        {"CmObject", true, false, true, true},
        {"ObjShape", false, false, true, true},
        {"ObjSquare", false, true, true, true},
        {"ObjTile", false, false, false, true},
        {"cmobject", false, false, false, false},
        {"CmObj", false, false, false, false},
        {"CmObjectX", false, false, false, false},
        {"ObjSquare ", false, false, false, false},
        {"", false, false, false, false},
        {nullptr, false, false, false, false},
    };
    CmObject plain;
    ObjSquare square;
    ObjTile tile;
    for (const Case& c : cases) {
        const char* shown = c.name ? c.name : "(null)";
        EXPECT_EQ(plain.isA(c.name), c.plainIsA) << shown;
        EXPECT_EQ(plain.isTypeOf(c.name), c.plainIsA) << shown;
        EXPECT_EQ(square.isA(c.name), c.squareIsA) << shown;
        EXPECT_EQ(square.isTypeOf(c.name), c.squareIsTypeOf) << shown;
        EXPECT_EQ(tile.isTypeOf(c.name), c.tileIsTypeOf) << shown;
        EXPECT_EQ(castByClassName(c.name, &square) != nullptr, c.squareIsTypeOf) << shown;
    }
    EXPECT_STREQ(plain.getClassName(), "CmObject");
    EXPECT_STREQ(square.getClassName(), "ObjSquare");
    EXPECT_STREQ(tile.getClassName(), "ObjTile");
    EXPECT_TRUE(tile.isA("ObjTile"));
    EXPECT_FALSE(tile.isA("ObjSquare"));
}

TEST(CmObjectTest, ClassRecordsOfRegisteredAndUnregisteredClasses)
{
    CmObject plain;
    ObjSquare square;
    ObjTile tile;
    EXPECT_EQ(plain.getClassRecord(), &CmObject::classRecord);
    EXPECT_EQ(square.getClassRecord(), &ObjSquare::classRecord);
    // A class without a record of its own answers its base's record.
    EXPECT_EQ(tile.getClassRecord(), &ObjSquare::classRecord);
    EXPECT_STREQ(square.getClassRecord()->getName(), square.getClassName());
}

TEST(CmObjectTest, CloneIsANewObjectWithItsOwnCount)
{
    ObjSquare square(5);
    square.addReference();
    square.addReference();
    CmObject* copy = square.clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &square);
    EXPECT_EQ(copy->getRefCount(), 1);
    ASSERT_TRUE(copy->isA("ObjSquare"));
    EXPECT_EQ(cmCast<ObjSquare>(copy)->side, 5);
    copy->removeReference();

    CmObject plain;
    CmObject* plainCopy = plain.clone();
    ASSERT_NE(plainCopy, nullptr);
    EXPECT_TRUE(plainCopy->isA("CmObject"));
    plainCopy->removeReference();

    CmObject* made = CmObject::newInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getRefCount(), 1);
    EXPECT_STREQ(made->getClassName(), "CmObject");
    made->removeReference();
}

TEST(CmObjectTest, IdentityOrderAndHash)
{
    CmObject objects[3];
    for (CmObject& a : objects) {
        EXPECT_EQ(a.compare(&a), 0);
        EXPECT_TRUE(a.isEqual(&a));
        EXPECT_EQ(a.hash(1), 0u);
        for (CmObject& b : objects) {
            EXPECT_EQ(a.compare(&b), -b.compare(&a));
            EXPECT_EQ(a.isEqual(&b), &a == &b);
        }
        EXPECT_LT(a.hash(7), 7u);
    }
    EXPECT_EQ(objects[0].compare(&objects[1]), -1);
    EXPECT_EQ(objects[1].compare(&objects[0]), 1);
}

TEST(CmObjectTest, CastsOfNullAndOfOtherClasses)
{
    EXPECT_EQ(castByClassName("CmObject", static_cast<CmObject*>(nullptr)), nullptr);
    EXPECT_EQ(cmCast<ObjSquare>(static_cast<CmObject*>(nullptr)), nullptr);
    CmObject plain;
    ObjTile tile;
    EXPECT_EQ(cmCast<ObjSquare>(&plain), nullptr);
    EXPECT_EQ(cmCast<ObjSquare>(&tile), &tile);
    EXPECT_EQ(cmCast<ObjShape>(static_cast<const CmObject*>(&tile)), &tile);
}

TEST(CmObjectTest, ChangedAlwaysRunsOnChangedOnce)
{
    ChangeCounter counter;
    counter.changed();
    EXPECT_EQ(counter.changes, 1);
    counter.changed(1000);
    EXPECT_EQ(counter.changes, 2);
}

TEST(CmObjectTest, EmptyText)
{
    EXPECT_TRUE(isEmptyText(nullptr));
    EXPECT_TRUE(isEmptyText(""));
    EXPECT_FALSE(isEmptyText(" "));
}
