#include "framework/foundation/FDefaults.h"

#include "framework/core/CmString.h"
#include "framework/core/FArchive.h"
#include "framework/core/FAttrList.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "platform/Registry.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace fdefaultstest {

using platform::Registry;
using platform::RegistryKey;
using platform::RegistryRoot;

namespace {

// An object that keeps its own state in the pool.
class DefaultsSaver : public CmObject
{
    CM_DECLARE_CLASS(DefaultsSaver, CmObject)

public:
    bool storeAttributes(FAttributes& attributes) override
    {
        if (refuse)
            return false;
        attributes.setInt("width", width);
        return true;
    }
    bool restoreAttributes(FAttributes& attributes) override
    {
        return attributes.getInt32("width", width);
    }
    bool load(FArchive& archive) override
    {
        return archive.stream->readInt32(&width);
    }

    int32_t width = 0;
    bool refuse = false;
};

// An interface that is no framework object.
class ForeignUnknown : public FUnknown
{
public:
    tresult queryInterface(const FUID&, void** object) override
    {
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return ++count; }
    uint32_t release() override { return --count; }
    uint32_t count = 1;
};

class OtherSaver : public DefaultsSaver
{
    CM_DECLARE_CLASS(OtherSaver, DefaultsSaver)
};

std::vector<std::string> groupNames(const FDefaultPool& pool)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < pool.getGroups().count(); ++i)
        names.emplace_back(static_cast<FDefaults*>(pool.getGroups().at(i))->getName().text());
    return names;
}

// Stands in for the object file layer: keeps the "file" as an attribute set.
FAttributes* storedFile = nullptr;
bool failWrites = false;
int32_t writes = 0;

bool fakeSave(const char*, const char*, CmObject& object)
{
    ++writes;
    if (failWrites)
        return false;
    auto* set = new FAttributes;
    object.storeAttributes(*set);
    if (storedFile)
        storedFile->removeReference();
    storedFile = set;
    return true;
}

bool fakeLoad(const char*, const char*, CmObject& object)
{
    return storedFile && object.restoreAttributes(*storedFile);
}

class FDefaultsFile : public testing::Test
{
protected:
    void SetUp() override { setDefaultsFileFunctions(&fakeLoad, &fakeSave); }
    void TearDown() override
    {
        setDefaultsFileFunctions(nullptr, nullptr);
        if (storedFile)
            storedFile->removeReference();
        storedFile = nullptr;
        failWrites = false;
        writes = 0;
    }
};

} // namespace

TEST(FDefaults, TypedValuesAndTheirConversions)
{
    FDefaults group("Window", 0);
    EXPECT_TRUE(group.isEmpty());
    EXPECT_EQ(group.getInt("missing"), 0);
    EXPECT_EQ(group.getFloat("missing"), 0.0);
    EXPECT_EQ(group.getString("missing"), nullptr);
    int32_t small = 7;
    EXPECT_FALSE(group.findInt("missing", small));
    EXPECT_EQ(small, 7);

    group.setInt("x", 12);
    group.setInt64("big", int64_t(1) << 40);
    group.setFloat("gain", -2.75);
    group.setString("name", "Piano");
    group.setString("number", "42");
    EXPECT_FALSE(group.isEmpty());

    EXPECT_EQ(group.getInt("x"), 12);
    EXPECT_EQ(group.getInt64("big"), int64_t(1) << 40);
    EXPECT_EQ(group.getInt("gain"), -2); // truncated toward zero
    EXPECT_EQ(group.getInt("number"), 42);
    EXPECT_EQ(group.getFloat("x"), 12.0);
    EXPECT_EQ(group.getFloat("gain"), -2.75);
    EXPECT_STREQ(group.getString("name"), "Piano");
    EXPECT_EQ(group.getString("x"), nullptr);
    int64_t wide = 0;
    EXPECT_TRUE(group.findInt64("big", wide));
    EXPECT_EQ(wide, int64_t(1) << 40);
    double real = 0;
    EXPECT_TRUE(group.findFloat("gain", real));
    EXPECT_EQ(real, -2.75);

    // init only fills what is absent.
    EXPECT_FALSE(group.initInt("x", 99));
    EXPECT_FALSE(group.initFloat("gain", 1.0));
    EXPECT_FALSE(group.initString("name", "Organ"));
    EXPECT_TRUE(group.initInt("y", 5));
    EXPECT_TRUE(group.initInt64("z", -5));
    EXPECT_TRUE(group.initFloat("pan", 0.5));
    EXPECT_TRUE(group.initString("title", "T"));
    EXPECT_EQ(group.getInt("x"), 12);
    EXPECT_EQ(group.getInt("y"), 5);
    EXPECT_EQ(group.getInt64("z"), -5);
    EXPECT_STREQ(group.getString("title"), "T");

    EXPECT_TRUE(group.removeValue("x"));
    EXPECT_FALSE(group.removeValue("x"));
    EXPECT_FALSE(group.findInt("x", small));
}

TEST(FDefaults, OwnedObjectsAndCopies)
{
    auto* group = new FDefaults("Browser", 3);
    auto* first = new CmString("first");
    first->addReference(); // watch it
    ASSERT_TRUE(group->setObject("path", first));
    EXPECT_EQ(first->getRefCount(), 2);
    EXPECT_EQ(group->getObject("path"), first);
    EXPECT_EQ(group->getObject("path", "CmString"), first);
    EXPECT_EQ(group->getObject("path", "FAttributes"), nullptr);

    // Replacing gives the old object back; a null object removes the key.
    ASSERT_TRUE(group->setObject("path", new CmString("second")));
    EXPECT_EQ(first->getRefCount(), 1);
    first->removeReference();

    group->setInt("kept", 1);
    group->getValues().setInt("scratch", 2, 2); // marked "not copied"

    auto* copy = static_cast<FDefaults*>(group->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->getName().text(), "Browser");
    EXPECT_EQ(copy->getVersion(), 3);
    EXPECT_EQ(copy->getInt("kept"), 1);
    EXPECT_FALSE(hasAttribute(copy->getValues(), "scratch"));
    CmObject* original = group->getObject("path");
    CmObject* cloned = copy->getObject("path");
    ASSERT_NE(cloned, nullptr);
    EXPECT_NE(cloned, original);
    EXPECT_STREQ(static_cast<CmString*>(cloned)->text(), "second");

    EXPECT_TRUE(group->setObject("path", nullptr));
    EXPECT_EQ(group->getObject("path"), nullptr);
    copy->removeReference();
    group->removeReference();
}

TEST(FDefaults, GroupsCompareByNameIgnoringCase)
{
    FDefaults a("Alpha"), upper("ALPHA"), b("beta");
    EXPECT_TRUE(a.isEqual(&upper));
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_EQ(a.compare(&upper), 0);
    EXPECT_LT(a.compare(&b), 0);
    EXPECT_GT(b.compare(&upper), 0);
}

TEST(FDefaults, AttributeFormWritesOnlyWhatIsNeeded)
{
    FDefaults plain("Plain", 0);
    plain.setInt("n", 1);
    plain.getValues().setInt("hidden", 2, 1); // transient
    FAttributes set;
    ASSERT_TRUE(plain.storeAttributes(set));
    EXPECT_STREQ(set.getCString(FDefaults::kGroup), "Plain");
    EXPECT_FALSE(set.contains(FDefaults::kVersion));
    FAttributes* values = set.getAttributes(FDefaults::kValues);
    ASSERT_NE(values, nullptr);
    EXPECT_EQ(values->countValues(), 1);

    FDefaults onlyTransient("T", 4);
    onlyTransient.getValues().setInt("hidden", 2, 1);
    FAttributes second;
    onlyTransient.storeAttributes(second);
    EXPECT_EQ(second.getInt64Value(FDefaults::kVersion), 4);
    EXPECT_FALSE(second.contains(FDefaults::kValues));

    FDefaults back;
    ASSERT_TRUE(back.restoreAttributes(set));
    EXPECT_STREQ(back.getName().text(), "Plain");
    EXPECT_EQ(back.getVersion(), 0);
    EXPECT_EQ(back.getInt("n"), 1);
    EXPECT_FALSE(hasAttribute(back.getValues(), "hidden"));
}

TEST(FDefaultsHelpers, ValueListHelpers)
{
    FAttributeList list(FAttributeList::kSorted);
    int64_t number = 5;
    double real = 5;
    EXPECT_TRUE(isAttributeListEmpty(list));
    EXPECT_FALSE(hasAttribute(list, "a"));
    EXPECT_FALSE(findInt64Attribute(list, "a", number));
    EXPECT_FALSE(getFloatAttribute(list, "a", real));
    EXPECT_EQ(findInterfaceAttribute(list, "a"), nullptr);
    EXPECT_EQ(number, 5);

    auto* object = new CmString("s");
    ASSERT_TRUE(setInterfaceAttribute(list, "obj", object, kAttributeOwned, 0));
    EXPECT_EQ(object->getRefCount(), 1); // the caller's reference went to the entry
    EXPECT_EQ(findInterfaceAttribute(list, "obj"), static_cast<FUnknown*>(object));
    EXPECT_FALSE(isStorableValue(*list.findAttributeValue("obj"))); // interfaces are never stored
    ASSERT_TRUE(setInterfaceAttribute(list, "obj", nullptr, 0, 0));
    EXPECT_FALSE(hasAttribute(list, "obj"));

    ASSERT_TRUE(setInterfaceAttribute(list, "flagged", new CmString("f"), kAttributeOwned, 2));
    EXPECT_TRUE(list.findAttributeValue("flagged")->isNotCopied());

    list.setFloat("f", 2.5);
    EXPECT_TRUE(findInt64Attribute(list, "f", number));
    EXPECT_EQ(number, 2);
    EXPECT_TRUE(isStorableValue(*list.findAttributeValue("f")));
}

TEST(FDefaultPool, GroupsByNameAndVersion)
{
    FDefaultPool pool;
    FDefaults* window = pool.getDefaults("Window", 1, true);
    ASSERT_NE(window, nullptr);
    window->setInt("x", 10);
    EXPECT_EQ(pool.getDefaults("Window", 1, false), window);

    // Another version drops the stored values, once.
    FDefaults* newer = pool.getDefaults("Window", 2, true);
    ASSERT_NE(newer, nullptr);
    EXPECT_EQ(newer->getVersion(), 2);
    EXPECT_TRUE(newer->isEmpty());
    EXPECT_EQ(pool.getGroups().count(), 1);
    // Asking without create for another version still drops the group.
    EXPECT_EQ(pool.getDefaults("Window", 3, false), nullptr);
    EXPECT_EQ(pool.getGroups().count(), 0);

    for (const char* name : {"", static_cast<const char*>(nullptr)})
        EXPECT_EQ(pool.getDefaults(name, 0, true), nullptr);
    EXPECT_EQ(pool.getGroups().count(), 0);

    // Kept in ascending order ignoring case; with the exact default
    // comparison, names that differ in case are two groups side by side.
    for (const char* name : {"delta", "Bravo", "alpha", "Charlie", "bravo"})
        ASSERT_NE(pool.getDefaults(name), nullptr);
    const std::vector<std::string> names = groupNames(pool);
    ASSERT_EQ(names.size(), 5u);
    EXPECT_EQ(names[0], "alpha");
    EXPECT_TRUE((names[1] == "Bravo" && names[2] == "bravo") || (names[1] == "bravo" && names[2] == "Bravo"));
    EXPECT_EQ(names[3], "Charlie");
    EXPECT_EQ(names[4], "delta");

    EXPECT_FALSE(pool.removeDefaults("delta", 1));
    EXPECT_TRUE(pool.removeDefaults("delta", 0));
    EXPECT_FALSE(pool.removeDefaults("", 0));
    EXPECT_EQ(pool.getGroups().count(), 4);

    // The pool shortcuts work on version 0.
    EXPECT_TRUE(pool.setInt("Mixer", "level", -6));
    int32_t level = 0;
    EXPECT_TRUE(pool.findInt("Mixer", "level", level));
    EXPECT_EQ(level, -6);
    ASSERT_TRUE(pool.setObject("Mixer", "label", new CmString("Main")));
    EXPECT_NE(pool.getObject("Mixer", "label", "CmString"), nullptr);

    pool.clear();
    EXPECT_TRUE(pool.isClosed());
    EXPECT_EQ(pool.getGroups().count(), 0);
    EXPECT_EQ(pool.getDefaults("Window", 1, true), nullptr);
    EXPECT_FALSE(pool.setInt("Mixer", "level", 1));
}

TEST(FDefaultPool, AttributeFormAndAutoSavers)
{
    FDefaultPool pool;
    DefaultsSaver saver;
    OtherSaver refusing;
    refusing.refuse = true;
    saver.width = 640;
    pool.addAutoSaver(&saver);
    pool.addAutoSaver(&refusing);
    pool.getDefaults("Empty", 0, true);
    FDefaults* paths = pool.getDefaults("Paths", 2, true);
    paths->setString("last", "/home/me");

    FAttributes set;
    ASSERT_TRUE(pool.storeAttributes(set));
    EXPECT_EQ(set.countListItems(FDefaultPool::kEntries), 1); // the empty group is left out
    FAttributes* savers = set.getAttributes(FDefaultPool::kAutoSavers);
    ASSERT_NE(savers, nullptr);
    EXPECT_NE(savers->getAttributes("DefaultsSaver"), nullptr);
    EXPECT_FALSE(savers->contains("OtherSaver"));

    // A second pool gets the groups at once and the auto-savers' state at load.
    FDefaultPool other;
    other.getDefaults("Stale", 0, true)->setInt("n", 1);
    DefaultsSaver restored;
    other.addAutoSaver(&restored);
    ASSERT_TRUE(other.restoreAttributes(set));
    EXPECT_EQ(groupNames(other), std::vector<std::string>{"Paths"});
    EXPECT_EQ(restored.width, 0);
    EXPECT_TRUE(other.load());
    EXPECT_EQ(restored.width, 640);
    FDefaults* back = other.getDefaults("Paths", 2, false);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->getString("last"), "/home/me");

    // No auto-savers: no "AutoSavers" set.
    FDefaultPool bare;
    bare.getDefaults("G")->setInt("v", 1);
    FAttributes plain;
    bare.storeAttributes(plain);
    EXPECT_FALSE(plain.contains(FDefaultPool::kAutoSavers));

    // The copy has its own groups and shares the auto-savers.
    auto* copy = static_cast<FDefaultPool*>(other.clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->getDefaults("Paths", 2, false), back);
    EXPECT_EQ(copy->getAutoSavers().at(0), &restored);
    EXPECT_TRUE(copy->isLoaded());
    delete copy;
}

namespace {
int32_t firstCalls = 0;
int32_t lateCalls = 0;
int32_t loadCalls = 0;
void lateCallback() { ++lateCalls; }
void firstCallback()
{
    if (firstCalls++ == 0)
        FDefaultPool::addSaveCallback(&lateCallback);
}
void loadCallback() { ++loadCalls; }
} // namespace

TEST_F(FDefaultsFile, SaveNeedsLoadAndReportsAFailedWrite)
{
    FDefaultPool pool;
    pool.getDefaults("Keys")->setInt("octave", 3);
    EXPECT_FALSE(pool.save());
    EXPECT_EQ(writes, 0);

    ASSERT_TRUE(FDefaultPool::addSaveCallback(&firstCallback));
    ASSERT_TRUE(FDefaultPool::addLoadCallback(&loadCallback));
    EXPECT_FALSE(FDefaultPool::addSaveCallback(nullptr));
    EXPECT_TRUE(pool.load());
    EXPECT_EQ(loadCalls, 1);
    // A callback registered during the run runs in the same save.
    EXPECT_TRUE(pool.save());
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(lateCalls, 1);
    EXPECT_TRUE(pool.save(false));
    EXPECT_EQ(firstCalls, 1);

    failWrites = true;
    EXPECT_FALSE(pool.save(false));
    failWrites = false;

    FDefaultPool fresh;
    ASSERT_TRUE(fresh.loadFromFile());
    FDefaults* keys = fresh.getDefaults("Keys", 0, false);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->getInt("octave"), 3);

    // A cleared pool still writes, an empty file.
    pool.clear();
    EXPECT_TRUE(pool.save(false));
    EXPECT_EQ(storedFile->countValues(), 0);
}

TEST(FDefaultPool, WithoutFileFunctionsNothingIsReadOrWritten)
{
    FDefaultPool pool;
    pool.load();
    EXPECT_FALSE(pool.loadFromFile());
    EXPECT_FALSE(pool.save(false));
}

TEST(FDefaultPool, AccessFace)
{
    FDefaultPool pool;
    IDefaults* face = nullptr;
    ASSERT_EQ(pool.queryInterface(IDefaults::kIID2, reinterpret_cast<void**>(&face)), kResultOk);
    ASSERT_EQ(face, pool.getIDefaults());
    EXPECT_EQ(face->addRef(), 1u);
    EXPECT_EQ(face->release(), 1u);
    void* none = nullptr;
    EXPECT_EQ(pool.queryInterface(IDefaultsFile::kIID, &none), kNoInterface);

    EXPECT_EQ(face->setInt("Face", "i", 4), kResultOk);
    int32_t i = 0;
    EXPECT_TRUE(face->findInt("Face", "i", &i));
    EXPECT_EQ(i, 4);
    EXPECT_EQ(face->setFloat("Face", "f", 0.25), kResultOk);
    double f = 0;
    EXPECT_TRUE(face->findFloat("Face", "f", &f));
    EXPECT_EQ(f, 0.25);
    EXPECT_EQ(face->setString("Face", "s", "text"), kResultOk);
    EXPECT_STREQ(face->getString("Face", "s"), "text");
    EXPECT_EQ(face->setInt("", "i", 4), kResultFalse);

    // A framework object becomes an object value of the group's own ...
    auto* object = new CmString("o");
    EXPECT_EQ(face->setObject("Face", "o", object), kResultOk);
    EXPECT_EQ(object->getRefCount(), 2);
    EXPECT_EQ(face->getObject("Face", "o"), static_cast<FUnknown*>(object));
    EXPECT_EQ(pool.getDefaults("Face")->getObject("o"), object);
    // ... any other interface an interface value with a reference.
    ForeignUnknown foreign;
    EXPECT_EQ(face->setObject("Face", "foreign", &foreign), kResultOk);
    EXPECT_EQ(foreign.count, 2u);
    EXPECT_EQ(face->getObject("Face", "foreign"), static_cast<FUnknown*>(&foreign));
    EXPECT_EQ(face->setObject("Face", "foreign", nullptr), kResultOk);
    EXPECT_EQ(foreign.count, 1u);
    EXPECT_EQ(face->setObject("Face", "o", nullptr), kResultOk);
    EXPECT_EQ(face->getObject("Face", "o"), nullptr);
    EXPECT_EQ(object->getRefCount(), 1);
    object->removeReference();
}

TEST(FDefaultPool, HostClasses)
{
    runInitFunctions();
    FUnknown* global = createHostClassInstance(IDefaults::kIID);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global, static_cast<FUnknown*>(getDefaultPool()->getIDefaults()));
    EXPECT_EQ(createHostClassInstance(IDefaults::kIID2), global);

    auto* file = static_cast<IDefaultsFile*>(createHostClassInstance(IDefaultsFile::kIID));
    ASSERT_NE(file, nullptr);
    IDefaults* access = nullptr;
    ASSERT_EQ(file->queryInterface(IDefaults::kIID, reinterpret_cast<void**>(&access)), kResultOk);
    EXPECT_NE(access, global);
    EXPECT_EQ(access->setInt("G", "k", 1), kResultOk);
    EXPECT_EQ(file->saveFile("", "Root"), kResultFalse);
    access->release();
    file->release(); // the last reference: the pool goes
}

// ---- The older registry layout ----

namespace {

class FDefaultsRegistry : public testing::Test
{
protected:
    void SetUp() override { FDefaultPool::setRegistryNames("Quillmark", "DefaultsTest"); }
    void TearDown() override { FDefaultPool::setRegistryNames("Quillmark", ""); }

    static void set(const std::string& key, const char* name, uint32_t type, const void* data, uint32_t size)
    {
        RegistryKey handle;
        ASSERT_EQ(Registry::createKey(RegistryRoot::CurrentUser, key, platform::kKeyAllAccess, handle),
                  platform::kRegSuccess);
        ASSERT_EQ(Registry::setValue(handle, name, type, data, size), platform::kRegSuccess);
    }
    static void setText(const std::string& key, const char* name, const char* text)
    {
        set(key, name, platform::kRegSz, text, uint32_t(std::strlen(text) + 1));
    }
    // A typed value record: a name, the kind and the value.
    static std::vector<uint8_t> record(int32_t kind, CmObject* object = nullptr)
    {
        auto* stream = new FMemoryStream;
        {
            FObjectArchive archive(stream, true);
            FString("ignored").writeToArchive(archive);
            stream->writeInt32(kind);
            if (kind == 0)
                stream->writeInt32(5);
            else if (kind == 2)
                stream->writeDouble(1.5);
            else if (object)
                archive.writeObject(object);
        }
        std::vector<uint8_t> bytes(stream->getData(), stream->getData() + stream->getSize());
        stream->removeReference();
        return bytes;
    }

    testsupport::TempHome home;
    const std::string tree = "Software\\Quillmark\\DefaultsTest\\Defaults(2)";
};

} // namespace

TEST_F(FDefaultsRegistry, ImportsGroupsValuesAndAutoSavers)
{
    setText(tree, "", "2");
    setText(tree + "\\Window", "", "3");
    setText(tree + "\\Window", "title", "Main");
    auto* label = new CmString("label text");
    const std::vector<uint8_t> objectRecord = record(1, label);
    label->removeReference();
    set(tree + "\\Window", "label", platform::kRegBinary, objectRecord.data(), uint32_t(objectRecord.size()));
    // An integer record makes the group but no value.
    const std::vector<uint8_t> integer = record(0);
    set(tree + "\\Numbers", "n", platform::kRegBinary, integer.data(), uint32_t(integer.size()));
    const std::vector<uint8_t> bad = {1, 2, 3};
    set(tree + "\\Numbers", "broken", platform::kRegBinary, bad.data(), uint32_t(bad.size()));
    // Only sub-keys: no group of its own; the sub-key is named with its parent.
    setText(tree + "\\Parent\\Child", "v", "x");
    // The auto-savers' binary state.
    auto* state = new FMemoryStream;
    state->writeInt32(800);
    set(tree + "\\AutoSavers", "DefaultsSaver", platform::kRegBinary, state->getData(), uint32_t(state->getSize()));
    state->removeReference();

    FDefaultPool pool;
    EXPECT_FALSE(pool.importFromRegistry(1)); // no such tree
    EXPECT_EQ(pool.getRegistryNumber(), -1);
    ASSERT_TRUE(pool.importFromRegistry(2));
    EXPECT_EQ(pool.getRegistryNumber(), 2);
    EXPECT_EQ(groupNames(pool), (std::vector<std::string>{"Numbers", "Parent\\Child", "Window"}));

    FDefaults* window = pool.getDefaults("Window", 3, false);
    ASSERT_NE(window, nullptr);
    EXPECT_STREQ(window->getString("title"), "Main");
    CmObject* object = window->getObject("label", "CmString");
    ASSERT_NE(object, nullptr);
    EXPECT_STREQ(static_cast<CmString*>(object)->text(), "label text");
    FDefaults* numbers = pool.getDefaults("Numbers", 0, false);
    ASSERT_NE(numbers, nullptr);
    EXPECT_TRUE(numbers->isEmpty());
    EXPECT_STREQ(pool.getDefaults("Parent\\Child", 0, false)->getString("v"), "x");

    DefaultsSaver saver;
    pool.addAutoSaver(&saver);
    pool.load();
    EXPECT_EQ(saver.width, 800);

    // Once accepted, a later mismatch still answers true.
    EXPECT_TRUE(pool.importFromRegistry(7));
    EXPECT_EQ(pool.getRegistryNumber(), 2);
}

TEST_F(FDefaultsRegistry, ATreeWithAnotherNumberIsIgnored)
{
    setText(tree, "", "5");
    setText(tree + "\\Window", "title", "Main");
    FDefaultPool pool;
    EXPECT_FALSE(pool.importFromRegistry(2));
    EXPECT_EQ(pool.getGroups().count(), 0);
}

TEST(FDefaultsThreadTest, CopiesAreTakenWhileAnotherThreadChangesTheGroup)
{
    // The URL handlers read their settings on their own thread while the GUI
    // thread may change them.
    FDefaultPool pool;
    pool.getDefaults("Net", 0, true)->setString("Host", "short");
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::thread reader([&] {
        while (!stop) {
            FDefaults* copy = pool.copyDefaults("Net");
            const char* host = copy ? copy->getString("Host") : nullptr;
            if (!host || (std::strcmp(host, "short") != 0 && std::strlen(host) != 200))
                ++bad;
            if (copy)
                copy->removeReference();
        }
    });
    const std::string longer(200, 'h');
    for (int i = 0; i < 20000; ++i) {
        FDefaults* group = pool.getDefaults("Net", 0, true);
        group->setString("Host", i % 2 ? longer.c_str() : "short");
        group->setInt("Port", i);
    }
    stop = true;
    reader.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(pool.copyDefaults("None"), nullptr);
}

} // namespace fdefaultstest
