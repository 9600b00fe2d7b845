/*
 * Checks how class records register by name, create objects, answer type questions and stand in as
 * aliases. The records are static objects constructed in the order they are written here, so their
 * placement around the registration macros is part of the test setup. The tests then reach them by
 * name through the shared registry and compare what comes back with the static records. The last
 * test tears the registry down in a child process, so the other tests keep theirs.
 */
#include "framework/core/CmClassRecord.h"

#include "framework/core/CmObject.h"
#include "tests/framework/core/CmTBTreeTestAccess.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

class RecAnimal : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(RecAnimal, CmObject)

public:
    virtual const char* sound() const = 0;
};

class RecDog : public RecAnimal
{
    CM_DECLARE_REGISTERED_CLASS(RecDog, RecAnimal)

public:
    const char* sound() const override { return "woof"; }
    int32_t legs = 4;
};

// Registered with a version; its factory cannot allocate.
class RecStone : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(RecStone, CmObject)
};

// Two classes reached under a second name. The first alias is constructed
// before its class record, the second after it: both orders must work.
class RecEarly : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(RecEarly, CmObject)
};

class RecLate : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(RecLate, CmObject)
};

// Statics of one translation unit are initialised in the order of their definitions, so this alias
// is constructed while RecEarly::classRecord is still waiting for its own constructor. Moved below
// the registration macros, it would only repeat the case of lateAlias.
CmClassRecord earlyAlias(RecEarly::classRecord, "RecEarlyOld");

} // namespace

CM_REGISTER_ABSTRACT_CLASS(RecAnimal);
CM_REGISTER_CLASS_VERSION(RecDog, 3);
// Written out instead of using a registration macro, because the factory has to return null: a
// concrete class whose creation fails must give null from createObject, as an abstract class does.
CmClassRecord RecStone::classRecord("RecStone", &CmObject::classRecord, []() -> CmObject* { return nullptr; },
                                    cmRecordSize(sizeof(RecStone)), 0);
CM_REGISTER_CLASS(RecEarly);
CM_REGISTER_CLASS(RecLate);

namespace {

CmClassRecord lateAlias(RecLate::classRecord, "RecLateOld");

// Records made directly: the same name twice, and names that differ only
// beyond ASCII, where signed bytes would order them the other way round.
CmClassRecord twinA("RecTwin", nullptr, nullptr, 0, 0);
CmClassRecord twinB("RecTwin", nullptr, nullptr, 0, 0);
CmClassRecord asciiName("RecZ", nullptr, nullptr, 0, 0);
// After the shared "Rec", the byte 0xC3 is 195 unsigned but -61 as a signed char, while 'Z' is 90.
// Unsigned comparison puts this name after RecZ; signed comparison would put it before.
CmClassRecord latinName("Rec\xC3\xA9", nullptr, nullptr, 0, 0);

CmClassRegistry& registry()
{
    return *CmClassRegistry::getInstance();
}

} // namespace

TEST(CmClassRecordTest, RegistryExistsAfterStaticInitialisation)
{
    ASSERT_NE(CmClassRegistry::getInstance(), nullptr);
    const CmClassRecord* root = registry().findClass("CmObject");
    ASSERT_EQ(root, &CmObject::classRecord);
    EXPECT_EQ(root->base, nullptr);
    EXPECT_STREQ(root->getArchiveName(), "CmObject");
}

TEST(CmClassRecordTest, FieldsOfARegisteredClass)
{
    const CmClassRecord* dog = registry().findClass("RecDog");
    ASSERT_EQ(dog, &RecDog::classRecord);
    EXPECT_STREQ(dog->getName(), "RecDog");
    EXPECT_STREQ(dog->getArchiveName(), "RecDog");
    EXPECT_EQ(dog->base, &RecAnimal::classRecord);
    EXPECT_EQ(dog->base->base, &CmObject::classRecord);
    EXPECT_EQ(dog->version, 3);
    EXPECT_EQ(dog->size, int16_t(sizeof(RecDog)));
    EXPECT_EQ(RecAnimal::classRecord.factory, nullptr);
    // A size too large for the 16-bit field is capped at the largest int16_t. A plain cast would
    // turn 40000 into -25536.
    EXPECT_EQ(cmRecordSize(40000), 32767);
}

TEST(CmClassRecordTest, CreateObjectByName)
{
    struct Case
    {
        const char* name;
        const char* madeClass; // null: nothing is made
    };
    const Case cases[] = {
        {"CmObject", "CmObject"},
        {"RecDog", "RecDog"},
        {"RecAnimal", nullptr},   // abstract
        {"RecStone", nullptr},    // factory out of memory
        {"recdog", nullptr},      // letter case
        {"RecDo", nullptr},       // prefix
        {"RecDogs", nullptr},
        {"NoSuchClass", nullptr},
        {"", nullptr},
        {nullptr, nullptr},
        {"RecEarlyOld", "RecEarly"}, // alias
    };
    for (const Case& c : cases) {
        const char* shown = c.name ? c.name : "(null)";
        CmObject* made = registry().createObject(c.name);
        if (!c.madeClass) {
            EXPECT_EQ(made, nullptr) << shown;
            continue;
        }
        ASSERT_NE(made, nullptr) << shown;
        EXPECT_STREQ(made->getClassName(), c.madeClass) << shown;
        // The one reference of a new object belongs to the caller, so the test has to drop it.
        EXPECT_EQ(made->getRefCount(), 1) << shown;
        made->removeReference();
    }
    CmObject* dog = RecDog::classRecord.createInstance();
    ASSERT_NE(dog, nullptr);
    EXPECT_STREQ(cmCast<RecAnimal>(dog)->sound(), "woof");
    dog->removeReference();
    EXPECT_EQ(RecAnimal::classRecord.createInstance(), nullptr);
}

TEST(CmClassRecordTest, RecordTypeTestsWalkTheBaseChain)
{
    struct Case
    {
        const CmClassRecord* record;
        const char* name;
        bool isType;
        bool hasName;
    };
    // An alias has no base, so its chain ends at once: it answers to its own name, but neither to
    // the class it stands for nor to CmObject.
    const CmClassRecord* earlyAliasRecord = registry().findClass("RecEarlyOld");
    ASSERT_NE(earlyAliasRecord, nullptr);
    const Case cases[] = {
        {&RecDog::classRecord, "RecDog", true, true},
        {&RecDog::classRecord, "RecAnimal", true, false},
        {&RecDog::classRecord, "CmObject", true, false},
        {&RecDog::classRecord, "RecStone", false, false},
        {&RecDog::classRecord, "CMOBJECT", false, false},
        {&RecDog::classRecord, nullptr, false, false},
        {&CmObject::classRecord, "CmObject", true, true},
        {earlyAliasRecord, "RecEarlyOld", true, true},
        {earlyAliasRecord, "CmObject", false, false},
        {earlyAliasRecord, "RecEarly", false, false},
    };
    for (const Case& c : cases) {
        const char* shown = c.name ? c.name : "(null)";
        EXPECT_EQ(c.record->isTypeOf(c.name), c.isType) << c.record->getName() << " / " << shown;
        EXPECT_EQ(c.record->hasName(c.name), c.hasName) << c.record->getName() << " / " << shown;
    }
}

TEST(CmClassRecordTest, AliasesInEitherOrderOfConstruction)
{
    struct Case
    {
        const char* className;
        const char* aliasName;
        CmClassRecord* classRecord;
    };
    const Case cases[] = {
        {"RecEarly", "RecEarlyOld", &RecEarly::classRecord},
        {"RecLate", "RecLateOld", &RecLate::classRecord},
    };
    for (const Case& c : cases) {
        const CmClassRecord* record = registry().findClass(c.className);
        ASSERT_EQ(record, c.classRecord) << c.className;
        EXPECT_STREQ(record->getName(), c.className);
        // The class keeps its own name but takes the alias as its archive name. For RecLate the
        // alias found a finished record; for RecEarly it came first, and the record's later
        // constructor must not undo the change.
        EXPECT_STREQ(record->getArchiveName(), c.aliasName);

        const CmClassRecord* alias = registry().findClass(c.aliasName);
        ASSERT_NE(alias, nullptr) << c.aliasName;
        EXPECT_STREQ(alias->getName(), c.aliasName);
        EXPECT_STREQ(alias->getArchiveName(), c.aliasName);
        EXPECT_EQ(alias->base, nullptr);
        EXPECT_EQ(alias->size, 0);
        EXPECT_EQ(alias->version, 0);
        EXPECT_EQ(alias->factory, record->factory);
        CmObject* made = registry().createObject(c.aliasName);
        ASSERT_NE(made, nullptr);
        // The alias only shares the factory, so the object reports the real class record and not
        // the alias.
        EXPECT_EQ(made->getClassRecord(), record);
        made->removeReference();
    }
}

TEST(CmClassRecordTest, EqualNamesAreBothKept)
{
    const CmClassRecord* found = registry().findClass("RecTwin");
    // With equal names a lookup may return either twin. Counting by one twin's pointer still gives
    // 2 below, so records are compared by name and not by address.
    EXPECT_TRUE(found == &twinA || found == &twinB);
    CmClassRecord* key = &twinA;
    EXPECT_EQ(registry().getRecords().countOf(key), 2);
}

TEST(CmClassRecordTest, RecordsIterateInUnsignedByteOrder)
{
    const CmClassRegistry::Records& records = registry().getRecords();
    EXPECT_TRUE(CmTBTreeTestAccess::valid(records));
    EXPECT_EQ(records.getOrder(), 3);

    CmTIterator<CmClassRecord*>* it = records.newIterator();
    // Starts empty, which sorts before any other string. The check in the loop allows equal
    // neighbours because of the two RecTwin records.
    std::string previous;
    int32_t seen = 0;
    int32_t asciiAt = -1, latinAt = -1;
    while (!it->atEnd()) {
        CmClassRecord* record = *it->next();
        std::string name = record->getName();
        // std::string compares as unsigned char.
        EXPECT_LE(previous, name);
        previous = name;
        if (record == &asciiName)
            asciiAt = seen;
        if (record == &latinName)
            latinAt = seen;
        ++seen;
    }
    delete it;
    EXPECT_EQ(seen, records.count());
    // A position of -1 means the record was not met. Without this check the next comparison would
    // pass even if RecZ were missing.
    ASSERT_GE(asciiAt, 0);
    EXPECT_GT(latinAt, asciiAt);
    EXPECT_EQ(registry().findClass("Rec\xC3\xA9"), &latinName);
}

TEST(CmClassRecordTest, TeardownFreesTheRegistryAndFirstUseRemakesIt)
{
    // In this style the child process starts the test program afresh, so the static records
    // register again there before the statement runs.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Exit code 1 means the registry outlived its teardown, 2 that the new one does not hold just
    // RecFresh, 3 that CmObject came back. The static record in the block is constructed when
    // control reaches it, after both teardowns, and its constructor creates the new registry.
    EXPECT_EXIT(
        {
            CmClassRegistry::deleteInstance();
            if (CmClassRegistry::getInstance())
                std::exit(1);
            CmClassRegistry::deleteInstance(); // a second teardown does nothing
            static CmClassRecord fresh("RecFresh", nullptr, nullptr, 0, 0);
            CmClassRegistry* remade = CmClassRegistry::getInstance();
            if (!remade || remade->getRecords().count() != 1 || remade->findClass("RecFresh") != &fresh)
                std::exit(2);
            std::exit(remade->findClass("CmObject") ? 3 : 0);
        },
        testing::ExitedWithCode(0), "");
}
