// What the framework's static initialisers leave behind when the module is
// loaded: the class index, the alias, the host classes and the start-up hooks.

#include "framework/core/CmClassRecord.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributeList.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FFileType.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FComponentRegistry.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FPath.h"
#include "framework/persistence/FNFileSystem.h"

#include "platform/Module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Declared before the records they name: a record refers to its base by
// address, and an alias may come before its class, so the order in which
// source files run their initialisers does not matter.
CmObject* makeLateDerived()
{
    // Gives a CmString rather than a class of its own, since the tests below look at the record
    // and never create this object.
    return new CmString("late derived");
}
// Only a declaration: the object is built last, at its definition below. Until then its address
// may be taken but its members must not be read, so the constructors of the two records in between
// can do no more than keep the reference.
extern CmClassRecord lateBase;
CmClassRecord lateAlias(lateBase, "TestLateAlias");
// The last argument is the version, which a test below reads back as 2.
CmClassRecord lateDerived("TestLateDerived", &lateBase, &makeLateDerived, 8, 2);
// The null factory makes this a class that can be found by name but not created.
CmClassRecord lateBase("TestLateBase", &CmObject::classRecord, nullptr, 4, 0);

const CmClassRecord* record(const char* name)
{
    // A missing registry gives the same null as an unknown name, so callers need one check only.
    CmClassRegistry* registry = CmClassRegistry::getInstance();
    return registry ? registry->findClass(name) : nullptr;
}

// One expected entry of the class index. A new framework class needs a row here to be covered, as
// the test walks this table and not the registry.
struct ClassRow
{
    const char* name;
    const char* base; // null: none
    // Means that the class has no factory, so creating it by name must give null.
    bool abstract;
};

// The framework's classes, as the class index lists them.
const ClassRow kClasses[] = {
    // Object model and core containers
    {"CmObject", nullptr, false},
    {"CmContainer", "CmObject", true},
    {"CmLinkedList", "CmContainer", false},
    {"CmArray", "CmContainer", false},
    {"CmOrderedArray", "CmContainer", false},
    {"CmStack", "CmLinkedList", false},
    {"CmString", "CmObject", false},
    {"CmBitSet", "CmObject", false},
    {"CmTime", "CmObject", false},
    {"CmDelegatingUnknown", "CmObject", false},
    {"CmUID", "CmObject", false},
    {"FIndex", "CmObject", false},
    {"FPointer", "CmObject", false},
    {"FMessage", "CmObject", false},
    {"FMessenger", "CmObject", false},
    {"FReceiver", "CmObject", false},
    {"FInitializer", "CmObject", false},
    {"FTerminator", "CmObject", false},
    {"FViewComponent", "CmObject", false},
    {"FNPath", "FPath", false},
    // Foundation services
    {"CmILink", "CmObject", false},
    {"CmIDLink", "CmObject", false},
    {"CmAssociation", "CmObject", false},
    {"CmVariant", "CmObject", false},
    {"CmTokens", "CmObject", false},
    {"CmDate", "CmObject", false},
    {"CmRegularExpression", "CmObject", false},
    {"FAllocator", "CmObject", false},
    {"FRegistryBackup", "CmObject", false},
    {"FRegistryEntry", "CmObject", false},
    {"FDependencies", "CmObject", false},
    {"FVfsHandler", "CmObject", false},
    {"FFileIterator", "CmObject", false},
    {"FModuleBase", "CmObject", false},
    {"FFileSystem", "CmObject", true},
    {"CmILinkedList", "CmContainer", false},
    {"CmDLinkedList", "CmContainer", false},
    {"CmIDLinkedList", "CmContainer", false},
    {"CmBTree", "CmContainer", false},
    {"CmHashTable", "CmContainer", false},
    {"CmDictionary", "CmDLinkedList", false},
    {"CmQueue", "CmLinkedList", false},
    {"CmBTreeDictionary", "CmBTree", false},
    {"CmHashDictionary", "CmHashTable", false},
    {"FSharedAllocator", "FAllocator", false},
    {"FLockedAllocator", "FAllocator", false},
    {"FModule", "FModuleBase", false},
    {"FVFileSystem", "FFileSystem", false},
    {"FVFileIterator", "FFileIterator", false},
    {"FStreamProxy", "FStream", false},
    {"FFileStream", "FStream", false},
    {"FStreamCounter", "FStream", false},
    {"FBufferedStream", "FStream", false},
    {"FBlockStreamReader", "FStream", false},
    // Persistence, paths and file systems
    {"FStream", "CmObject", true},
    {"FPath", "CmObject", false},
    {"FFileType", "CmObject", false},
    {"FNFileIterator", "FFileIterator", false},
    {"CmBuffer", "CmObject", false},
    {"FAttributeValue", "CmObject", false},
    {"FAttributes", "CmObject", false},
    {"FMemoryStream", "FStream", false},
    {"FBufferStream", "FStream", false},
    {"FStringIDAttribute", "FAttributeValue", false},
    {"FIntIDAttribute", "FAttributeValue", false},
    {"FNFileSystem", "FFileSystem", false},
    // Presets and the preset pool
    {"FPreset", "CmObject", false},
    {"FPresetList", "CmObject", false},
    {"FPresetPointer", "CmObject", false},
    {"FPresetPointerList", "CmLinkedList", false},
    {"FMultiPreset", "CmObject", false},
    {"FPresetListOwnFile", "FPresetList", false},
    {"FFilePresetList", "FPresetList", false},
    {"FPresetPool", "CmObject", false},
};

TEST(StaticRegistrations, EveryFrameworkClassHasItsRecordBaseAndFactory)
{
    for (const ClassRow& row : kClasses) {
        // Adds the class name to each failure message; without it a failing row could not be told
        // from the others.
        SCOPED_TRACE(row.name);
        const CmClassRecord* found = record(row.name);
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->getName(), row.name);
        if (row.base) {
            // Stops the test before the next line would read a name through a null base.
            ASSERT_NE(found->base, nullptr);
            EXPECT_STREQ(found->base->getName(), row.base);
        } else {
            EXPECT_EQ(found->base, nullptr);
        }
        // CmTime keeps its own version for its 64-bit stored count.
        if (std::strcmp(row.name, "CmTime") != 0) {
            EXPECT_EQ(found->version, 0);
        }
        EXPECT_GT(found->size, 0);

        // Creation goes by name through the registry, the same way for abstract classes, whose
        // record exists but yields no object.
        CmObject* made = CmClassRegistry::getInstance()->createObject(row.name);
        if (row.abstract) {
            EXPECT_EQ(made, nullptr);
            continue;
        }
        ASSERT_NE(made, nullptr);
        // Asks the object itself, so a factory that was registered under the wrong name is caught
        // here.
        EXPECT_TRUE(made->isTypeOf(row.name));
        if (row.base) {
            EXPECT_TRUE(made->isTypeOf(row.base));
        }
        // Compares addresses, not names: the object's class and the registry must share one
        // record, and a second record of the same name would fail.
        EXPECT_EQ(made->getClassRecord(), found);
        // Gives up the reference that came with creation, so the object does not leak.
        made->removeReference();
    }
}

TEST(StaticRegistrations, AttributesAreArchivedUnderTheirAlias)
{
    // The class is written under the short name, so reading an archive must turn "Attributes" back
    // into an FAttributes; the lines below check that way round.
    EXPECT_STREQ(FAttributes::classRecord.getArchiveName(), "Attributes");
    CmObject* made = CmClassRegistry::getInstance()->createObject("Attributes");
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTypeOf("FAttributes"));
    made->removeReference();

    const CmClassRecord* alias = record("Attributes");
    ASSERT_NE(alias, nullptr);
    // The alias must not take the place of the real name, which still leads to the class's own
    // record.
    EXPECT_EQ(record("FAttributes"), &FAttributes::classRecord);
}

TEST(StaticRegistrations, RecordsMadeInAnyOrderGiveTheSameChains)
{
    // Both names are looked up first, because the later checks mean little if the records never
    // reached the registry.
    ASSERT_EQ(record("TestLateBase"), &lateBase);
    ASSERT_EQ(record("TestLateDerived"), &lateDerived);
    EXPECT_EQ(lateDerived.base, &lateBase);
    EXPECT_TRUE(lateDerived.isTypeOf("TestLateBase"));
    // Two steps up: TestLateDerived to TestLateBase to CmObject. It holds although the middle
    // record was constructed after the derived one.
    EXPECT_TRUE(lateDerived.isTypeOf("CmObject"));
    EXPECT_EQ(lateDerived.version, 2);
    // The name is known here, so null comes from the missing factory and not from a failed search.
    EXPECT_EQ(CmClassRegistry::getInstance()->createObject("TestLateBase"), nullptr);

    // The alias was made before its class: it still takes the class's factory
    // and gives the class its archive name.
    EXPECT_STREQ(lateBase.getArchiveName(), "TestLateAlias");
    // The alias keeps a record of its own, distinct from the one of its class.
    EXPECT_EQ(record("TestLateAlias"), &lateAlias);
}

TEST(StaticRegistrations, HostClassesOfTheFrameworkAreCreatedById)
{
    // Must come before the first createHostClassInstance, as the host classes are looked up by id
    // after these functions have run.
    runInitFunctions();
    // Some interfaces appear with two ids, and each id must lead to an object by itself.
    const FUID ids[] = {IComponentRegistry::kIID, IAttributes::kIID, IAttributeList::kIID,
                        IAttributeList::kIIDAlternate, IDefaults::kIID, IDefaults::kIID2,
                        IDefaultsFile::kIID, IPath::kIID, IPath::kIID2};
    for (const FUID& id : ids) {
        // Room for 32 characters and the closing zero.
        char text[33];
        id.toString(text);
        SCOPED_TRACE(text);
        FUnknown* made = createHostClassInstance(id);
        ASSERT_NE(made, nullptr);
        // Each answers its own id.
        void* face = nullptr;
        ASSERT_EQ(made->queryInterface(id, &face), kResultOk);
        // A successful queryInterface adds a reference, so there are two to give back: this one
        // and the one from creation.
        static_cast<FUnknown*>(face)->release();
        made->release();
    }
    // The registry is a single shared object: asking for it by id must give the very instance that
    // getInstance returns, not a new one.
    EXPECT_EQ(createHostClassInstance(IComponentRegistry::kIID),
              static_cast<FUnknown*>(FComponentRegistry::getInstance()));
}

TEST(StaticRegistrations, PreInitializersRegisterTheFrameworkFileTypes)
{
    // Run here and not left to another test, so that this test also passes when it is run alone.
    FPreInitializer::runAll();
    const FFileType* module = findFileType(platform::kModuleExtension);
    ASSERT_NE(module, nullptr);
    EXPECT_STREQ(module->getDescription().text(), "Module");
    // Both sides go through the same conversion from text, so the check does not depend on how the
    // four characters are packed.
    EXPECT_EQ(module->getMacType(), FFileType::macTypeFromText("shlb"));
    const FFileType* xml = findFileType("xml");
    ASSERT_NE(xml, nullptr);
    EXPECT_STREQ(xml->getDescription().text(), "XML File");
}

TEST(StaticRegistrations, NativeFileSystemStartUpReadsTheDefaultFolderFromTheSettings)
{
    // The order of the steps matters: the initialisers run first, then the setting is stored, and
    // only then does a load let the start-up code read it.
    EXPECT_TRUE(FInitializer::runAll());
    FDefaults* paths = getDefaults("Default Paths", 0, true);
    ASSERT_NE(paths, nullptr);
    // Must be stored before the load below, because the callbacks pick up the value that is there
    // when they run.
    ASSERT_TRUE(paths->setString("Global Default", "/srv/samples/drums"));

    // Loading any pool runs the load callbacks.
    FDefaultPool pool;
    EXPECT_TRUE(pool.load());
    // The folder is asked of the file system, not of the settings, which shows that the callback
    // carried the value over.
    FNPath* folder = FNFileSystem::instance()->getGlobalDefaultFolder();
    ASSERT_NE(folder, nullptr);
    EXPECT_STREQ(folder->getFullPathText().text(), "/srv/samples/drums");
}

} // namespace
