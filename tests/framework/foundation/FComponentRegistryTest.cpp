/*
 * The tests drive the one registry of the process: each registers components under categories of
 * its own, then finds, counts or creates them and checks which description was picked. The
 * factories registered here return text objects and note their arguments in file-wide variables,
 * so an assertion can tell who was called and with what. Objects that a create call returns belong
 * to the test, which drops their reference. State that outlives a test, such as serial numbers,
 * plug-in wrappers and live-object counts, is compared against a value read beforehand, so the
 * tests do not depend on their order.
 */
#include "framework/foundation/FComponentRegistry.h"

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributeValue.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/CmDelegatingUnknown.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FNPath.h"
#include "tests/framework/foundation/ComponentTestObjects.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fcomponentregistrytest {

namespace {

using componenttest::ForeignComponent;

// Every test uses categories of its own: the registry lives as long as the
// test program and only grows.
FComponentRegistry& registry()
{
    return *FComponentRegistry::getInstance();
}

// Written by makeNamed and not cleared between tests, so it is meaningful only right after a
// create call that reached that factory.
CmObject* lastOuter = nullptr;
FComponentDescription* lastDescription = nullptr;

// Makes a string holding the description's name and notes its arguments.
CmObject* makeNamed(CmObject* outer, FComponentDescription* description)
{
    lastOuter = outer;
    lastDescription = description;
    // The new string starts with one reference, which passes through the registry to the caller;
    // the caller's removeReference then returns 0.
    return new CmString(description->getName());
}

// Plays a factory that is found and called but yields no object; the create call has to pass the
// null on.
CmObject* makeNothing(CmObject*, FComponentDescription*)
{
    return nullptr;
}

std::string nameOf(const CmObject* object)
{
    const auto* string = cmCast<CmString>(object);
    return string ? string->text() : "<none>";
}

// Beta is registered before Alpha, with Gamma of another category in between, yet index 0 gives
// Alpha and index 1 Beta. An index is therefore a position in name order within one category, not
// in order of registration, and it can shift when a component is added.
TEST(FComponentRegistry, FindsAndCreatesByCategoryIndexNameAndId)
{
    const FUID alphaId(0xA1, 1, 2, 3), betaId(0xB1, 1, 2, 3), gammaId(0xC1, 1, 2, 3);
    ASSERT_TRUE(registry().registerComponent("Test Lookup A", "Beta", 3, &makeNamed, &betaId));
    ASSERT_TRUE(registry().registerComponent("Test Lookup B", "Gamma", kUnlimitedCardinality, &makeNamed, &gammaId));
    ASSERT_TRUE(registry().registerComponent("Test Lookup A", "Alpha", kUnlimitedCardinality, &makeNamed, &alphaId));

    EXPECT_EQ(registry().countComponentsInCategory("Test Lookup A"), 2);
    EXPECT_STREQ(registry().getNameInCategory("Test Lookup A", 0), "Alpha");
    EXPECT_STREQ(registry().getNameInCategory("Test Lookup A", 1), "Beta");
    // With two components the valid indices are 0 and 1; one past the end and a negative index
    // both give null.
    EXPECT_EQ(registry().getNameInCategory("Test Lookup A", 2), nullptr);
    EXPECT_EQ(registry().getNameInCategory("Test Lookup A", -1), nullptr);
    EXPECT_EQ(registry().getCardinalityInCategory("Test Lookup A", 1), 3);
    // An index out of range answers cardinality 1, so this call alone cannot tell an absent
    // component from one registered with 1. Index 1 is Beta, registered with 3.
    EXPECT_EQ(registry().getCardinalityInCategory("Test Lookup A", 7), 1);

    // Names are found without regard to case, within their own category only.
    ASSERT_NE(registry().findByKeys("Test Lookup A", "bETA"), nullptr);
    EXPECT_EQ(registry().findByKeys("Test Lookup A", "bETA")->getClassId(), betaId);
    EXPECT_EQ(registry().findByKeys("Test Lookup B", "Beta"), nullptr);
    EXPECT_STREQ(registry().getNameById(gammaId), "Gamma");
    EXPECT_EQ(registry().findById(FUID(0xDEAD, 0, 0, 0)), nullptr);
    EXPECT_EQ(registry().getNameById(FUID(0xDEAD, 0, 0, 0)), nullptr);

    CmString outer("outer");
    CmObject* byIndex = registry().createComponentInCategory(&outer, "Test Lookup A", 1);
    EXPECT_EQ(nameOf(byIndex), "Beta");
    EXPECT_EQ(lastOuter, &outer);
    // The factory receives the registry's own description, the same pointer that findById returns,
    // not a copy.
    EXPECT_EQ(lastDescription, registry().findById(betaId));
    CmObject* byKeys = registry().createComponentByKeys(nullptr, "Test Lookup B", "gamma");
    EXPECT_EQ(nameOf(byKeys), "Gamma");
    CmObject* byId = registry().createComponentById(nullptr, alphaId);
    EXPECT_EQ(nameOf(byId), "Alpha");
    // The checks above do not end the test on failure, so a null may arrive here and is skipped.
    for (CmObject* made : {byIndex, byKeys, byId}) {
        if (made) {
            EXPECT_EQ(made->removeReference(), 0);
        }
    }
}

// The index counts the components of one name across categories. B is registered first, but index
// 0 gives the one in category A, because the list is ordered by category before name.
TEST(FComponentRegistry, ByNameCountsTheComponentsOfThatNameInListOrder)
{
    ASSERT_TRUE(registry().registerComponent("Test Named B", "Test Named Twin", 1, &makeNamed));
    ASSERT_TRUE(registry().registerComponent("Test Named A", "Test Named Twin", 1, &makeNamed));
    struct Case
    {
        const char* name;
        int32_t index;
        const char* category; // null: nothing made
    } cases[] = {
        {"Test Named Twin", 0, "Test Named A"},
        {"Test Named Twin", 1, "Test Named B"},
        {"Test Named Twin", 2, nullptr},
        {"Test Named Twin", -1, nullptr},
        {"test named twin", 0, nullptr},
        {nullptr, 0, nullptr},
    };
    // Unlike findByKeys, which accepts "bETA" for Beta, this lookup compares case: "test named
    // twin" makes nothing. A null name and indices outside 0 to 1 make nothing either.
    for (const Case& c : cases) {
        // Cleared so that the category compared below comes from this case's factory call and not
        // from an earlier one.
        lastDescription = nullptr;
        CmObject* made = registry().createComponentByName(nullptr, c.name, c.index);
        EXPECT_EQ(made != nullptr, c.category != nullptr) << c.index;
        if (made) {
            EXPECT_STREQ(lastDescription->getCategory(), c.category);
            made->removeReference();
        }
    }
}

// Counting answers 0 and finding or creating answers null for a category or id that nobody
// registered; a null category is accepted when counting.
TEST(FComponentRegistry, UnknownCategoryGivesNothing)
{
    EXPECT_EQ(registry().countComponentsInCategory("Test Nowhere"), 0);
    EXPECT_EQ(registry().countComponentsInCategory(nullptr), 0);
    EXPECT_EQ(registry().findComponentInCategory("Test Nowhere", 0), nullptr);
    EXPECT_EQ(registry().createComponentInCategory(nullptr, "Test Nowhere", 0), nullptr);
    EXPECT_EQ(registry().createComponentByKeys(nullptr, "Test Nowhere", "x"), nullptr);
    EXPECT_EQ(registry().createComponentById(nullptr, FUID(0xDEAD, 1, 1, 1)), nullptr);
    EXPECT_EQ(registry().createPluginObjectById(FUID(0xDEAD, 1, 1, 1), true), nullptr);
}

// A second registration with equal category and name neither fails nor replaces the first; the
// class ids keep the two apart.
TEST(FComponentRegistry, SameKeysAreBothKeptAndCategoriesCompareInDefaultMode)
{
    const FUID first(0xD1, 0, 0, 1), second(0xD1, 0, 0, 2);
    ASSERT_TRUE(registry().registerComponent("Test Twice", "Same", 1, &makeNamed, &first));
    ASSERT_TRUE(registry().registerComponent("Test Twice", "Same", 1, &makeNamed, &second));
    ASSERT_EQ(registry().countComponentsInCategory("Test Twice"), 2);
    FComponentDescription* atZero = registry().findComponentInCategory("Test Twice", 0);
    FComponentDescription* atOne = registry().findComponentInCategory("Test Twice", 1);
    ASSERT_TRUE(atZero && atOne);
    // Which twin comes first is left open: the ids must only differ, and findByKeys must return
    // whichever stands at index 0.
    EXPECT_NE(atZero->getClassId(), atOne->getClassId());
    EXPECT_EQ(registry().findByKeys("Test Twice", "same"), atZero);

    // The default comparison mode is exact while the global flag is set.
    EXPECT_EQ(registry().countComponentsInCategory("TEST TWICE"), 0);
}

// In name order the category holds "Nothing" at 0, "String" at 1 and "Z Persistent" at 2; the
// index-based calls below rely on these positions.
TEST(FComponentRegistry, FactoryWithoutResultAndTypeChecks)
{
    const FUID nothingId(0xE1, 0, 0, 1), stringId(0xE1, 0, 0, 2), persistentId(0xE1, 0, 0, 3);
    ASSERT_TRUE(registry().registerComponent("Test Typed", "Nothing", 1, &makeNothing, &nothingId));
    ASSERT_TRUE(registry().registerComponent("Test Typed", "String", 1, &makeNamed, &stringId));
    ASSERT_TRUE(registry().registerComponent("Test Typed", "Z Persistent", 1, &componenttest::makePersistent,
                                             &persistentId));

    EXPECT_EQ(registry().createComponentById(nullptr, nothingId), nullptr);

    CmObject* typed = registry().createComponentByIdOfType("CmString", nullptr, stringId);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->removeReference(), 0);

    // A wrong type: the instance is released and nothing comes back.
    using componenttest::PersistentComponent;
    // The counters are static and shared with other tests, so they are read first and compared as
    // differences.
    const int32_t made = PersistentComponent::made, live = PersistentComponent::live;
    EXPECT_EQ(registry().createComponentByIdOfType("FAttributes", nullptr, persistentId), nullptr);
    EXPECT_EQ(registry().createComponentByKeysOfType("FAttributes", nullptr, "Test Typed", "z persistent"), nullptr);
    EXPECT_EQ(registry().createComponentInCategoryOfType("FAttributes", nullptr, "Test Typed", 2), nullptr);
    // Each of the three mismatching calls did build an instance, so made rises by 3, while live
    // returns to its old value because each was released again. The type is checked on the
    // finished object, not before the factory runs.
    EXPECT_EQ(PersistentComponent::made, made + 3);
    EXPECT_EQ(PersistentComponent::live, live);
    // A base class name is accepted as well: index 1 makes a CmString, which passes as a CmObject.
    CmObject* inCategory = registry().createComponentInCategoryOfType("CmObject", nullptr, "Test Typed", 1);
    ASSERT_NE(inCategory, nullptr);
    inCategory->removeReference();
}

TEST(FComponentRegistry, SerialNumbersAreGivenOnFirstRequest)
{
    ASSERT_TRUE(registry().registerComponent("Test Serial", "One", 1, &makeNamed));
    ASSERT_TRUE(registry().registerComponent("Test Serial", "Two", 1, &makeNamed));
    FComponentDescription* one = registry().findComponentInCategory("Test Serial", 0);
    FComponentDescription* two = registry().findComponentInCategory("Test Serial", 1);
    ASSERT_TRUE(one && two);
    // Peeking reads the number without giving one out; -1 means that none has been requested yet.
    EXPECT_EQ(one->peekSerialNumber(), -1);

    // The second component in the list asks first and so gets the lower number: if it receives 5,
    // the other receives 6. Numbers follow the order of requests, not the list.
    const int32_t first = two->getSerialNumber();
    // The exact value depends on how many numbers this process has handed out before, so only the
    // lower bound is checked.
    EXPECT_GE(first, 1);
    EXPECT_EQ(one->getSerialNumber(), first + 1);
    // A repeated request returns the number already held and uses up no new one.
    EXPECT_EQ(two->getSerialNumber(), first);
    EXPECT_EQ(registry().findInCategoryBySerial("Test Serial", first), two);
    EXPECT_EQ(registry().findInCategoryBySerial("Test Serial", first + 1), one);
    EXPECT_EQ(registry().findInCategoryBySerial("Test Serial", first + 2), nullptr);
}

TEST(FComponentRegistry, AvailabilityComesFromDefaultsAndIsSavedBack)
{
    // The group path contains the category name, and the keys inside it are component names.
    const char* group = "Components\\Category Test Avail\\Available";
    FDefaults* defaults = getDefaults(group, 0, true);
    ASSERT_NE(defaults, nullptr);
    // Stored before "Off" is registered, so the 0 is in place whenever the registry consults the
    // defaults. For "On" this test stores nothing, and it counts as available.
    ASSERT_TRUE(defaults->setInt("Off", 0));

    const FUID offId(0xF1, 0, 0, 1), onId(0xF1, 0, 0, 2);
    ASSERT_TRUE(registry().registerComponent("Test Avail", "Off", 1, &makeNamed, &offId));
    ASSERT_TRUE(registry().registerComponent("Test Avail", "On", 1, &makeNamed, &onId));
    EXPECT_FALSE(registry().isAvailableById(offId));
    EXPECT_TRUE(registry().isAvailableById(onId));
    // An id that was never registered is reported as not available.
    EXPECT_FALSE(registry().isAvailableById(FUID(0xF1, 0, 0, 9)));

    // Creating an instance makes a switched-off component available again.
    CmObject* made = registry().createComponentById(nullptr, offId);
    ASSERT_NE(made, nullptr);
    made->removeReference();
    EXPECT_TRUE(registry().isAvailableById(offId));

    // This changes the description in memory; saveAvailability then writes the category's state to
    // the defaults. "On" ends as 0, and "Off" ends as 1 because the creation above switched it on
    // again.
    registry().findById(onId)->setAvailable(false);
    registry().saveAvailability("Test Avail");
    // Starts at -1 so that a lookup that writes nothing cannot pass for a stored 0.
    int32_t value = -1;
    EXPECT_TRUE(defaults->findInt("On", value));
    EXPECT_EQ(value, 0);
    EXPECT_TRUE(defaults->findInt("Off", value));
    EXPECT_EQ(value, 1);
}

TEST(FComponentRegistry, BuiltInDescriptionsTellTheLibraryAndCopyEveryMember)
{
    const FUID id(0x1A, 0, 0, 1);
    FComponentDescription description("Test Describe", "Thing", kUnlimitedCardinality, &makeNamed, &id);
    EXPECT_STRNE(description.getVendor(), "");
    EXPECT_STRNE(description.getUrl(), "");
    EXPECT_STRNE(description.getEmail(), "");

    // On Linux this link names the running executable. The components here are linked into the
    // test program, so its file name is the module name expected.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    EXPECT_EQ(std::string(description.getModuleName().text()), program);
    ASSERT_NE(description.getModulePath(), nullptr);
    EXPECT_EQ(std::string(description.getModulePath()->getName().text()), program);
    // Compares pointers: a second built-in description shares the same path object instead of
    // holding its own.
    EXPECT_EQ(description.getModulePath(), FComponentDescription().getModulePath());

    description.setVersion("1.2");
    description.setRelativeLocation("sub");
    description.setAvailable(false);
    // Requested before cloning, so that there is a number to copy; the clone keeps that number and
    // is not given a fresh one.
    const int32_t serial = description.getSerialNumber();
    CmObject* copy = description.clone();
    auto* twin = cmCast<FComponentDescription>(copy);
    ASSERT_NE(twin, nullptr);
    EXPECT_STREQ(twin->getName(), "Thing");
    EXPECT_STREQ(twin->getCategory(), "Test Describe");
    EXPECT_EQ(twin->getClassId(), id);
    EXPECT_EQ(twin->getCardinality(), kUnlimitedCardinality);
    EXPECT_STREQ(twin->getVersion().text(), "1.2");
    EXPECT_STREQ(twin->getRelativeLocation().text(), "sub");
    EXPECT_EQ(twin->peekSerialNumber(), serial);
    EXPECT_FALSE(twin->isAvailable());
    EXPECT_EQ(twin->getFactory(), &makeNamed);
    EXPECT_EQ(twin->compare(&description), 0);
    EXPECT_TRUE(twin->isTypeOf("FComponentDescription"));
    EXPECT_STREQ(twin->getClassName(), "FComponentDescription");
    copy->removeReference();

    // Category first, then name.
    FComponentDescription a("A", "Z"), b("B", "A"), c("B", "B");
    EXPECT_EQ(a.compare(&b), -1);
    EXPECT_EQ(c.compare(&b), 1);
    EXPECT_EQ(description.createPluginObject(true), nullptr);
}

TEST(FComponentRegistry, FindsTheDescriptionNamedAfterAnObjectsClass)
{
    // The component names are class names here, which is what findForObject matches an object
    // against.
    for (const char* name : {"CmObject", "FAttributeValue", "FStringIDAttribute"})
        ASSERT_TRUE(registry().registerComponent("Test ForObject", name, 1, &makeNamed));

    FStringIDAttribute own("key");
    FIntIDAttribute derived(1);
    FAttributes other;
    // An exact match wins even though "CmObject", also a base of this object, stands earlier in
    // the list.
    EXPECT_STREQ(registry().findForObject(&own, "Test ForObject")->getName(), "FStringIDAttribute");
    // No description of its own class: the first one of a class it derives from.
    EXPECT_STREQ(registry().findForObject(&derived, "Test ForObject")->getName(), "CmObject");
    EXPECT_STREQ(registry().findForObject(&other, "Test ForObject")->getName(), "CmObject");
    EXPECT_EQ(registry().findForObject(&other, "Test Nowhere"), nullptr);

    CmObject* made = registry().createForObject(&own, "Test ForObject");
    EXPECT_EQ(nameOf(made), "FStringIDAttribute");
    // createForObject passes the object it was asked about to the factory as the outer object.
    EXPECT_EQ(lastOuter, &own);
    if (made)
        made->removeReference();
}

// Takes the place of the plug-in side in the registry and records what reaches it: the number of
// scans requested and the last factory handed over.
struct CountingModules final : FComponentModules
{
    int32_t load() override
    {
        ++loads;
        return 0;
    }
    tresult registerFactoryClasses(IModuleFactory* factory, FUnknown*) override
    {
        // The pointer is only stored and never called through, which lets the test pass an address
        // that is no real factory.
        lastFactory = factory;
        return kResultOk;
    }
    int32_t loads = 0;
    IModuleFactory* lastFactory = nullptr;
};

TEST(FComponentRegistry, HostFaceAndPluginSide)
{
    void* answer = nullptr;
    ASSERT_EQ(registry().queryInterface(IComponentRegistry::kIID, &answer), kResultOk);
    auto* face = static_cast<IComponentRegistry*>(answer);
    EXPECT_EQ(face, static_cast<IComponentRegistry*>(&registry()));
    // Both calls answer 1: the registry's lifetime does not follow its count, so the reference
    // from queryInterface needs no matching release.
    EXPECT_EQ(face->addRef(), 1u);
    EXPECT_EQ(face->release(), 1u);
    EXPECT_EQ(registry().queryInterface(FUID(1, 2, 3, 4), &answer), kNoInterface);
    // A refused query also sets the output pointer to null, replacing the valid pointer left by
    // the first query.
    EXPECT_EQ(answer, nullptr);

    // Run before the host class is requested; creating one by interface id then yields the
    // existing registry, not a second one.
    runInitFunctions();
    EXPECT_EQ(createHostClassInstance(IComponentRegistry::kIID), face);

    ASSERT_TRUE(registry().registerComponent("Test Face", "Only", 1, &makeNamed));
    EXPECT_EQ(face->countComponents("Test Face"), 1);
    EXPECT_STREQ(face->getComponentName("Test Face", 0), "Only");
    // A built-in component has no raw module object.
    EXPECT_EQ(face->createPluginObjectByKeys("Test Face", "Only"), nullptr);

    CmString* released = new CmString("x");
    // Raises the count to two, so that releaseObject leaves 1 and the object is still there for
    // the last removeReference.
    released->addReference();
    EXPECT_EQ(face->releaseObject(released), 1u);
    released->removeReference();

    // The plug-in side is shared by the whole process, so the previous one is kept and put back at
    // the end.
    FComponentModules* previous = registry().getModules();
    registry().setModules(nullptr);
    EXPECT_EQ(face->registerFactoryClasses(nullptr, nullptr), kInvalidArgument);

    // This object lives on the stack while the registry points to it. The checks that follow are
    // all of the non-aborting kind, so the line restoring the previous pointer is reached even
    // when one fails.
    CountingModules modules;
    registry().setModules(&modules);
    registry().findByKeys("Test Face", "Only");
    registry().createComponentByKeys(nullptr, "Test Face", "Nobody");
    EXPECT_EQ(modules.loads, 0); // lookups and creations see what is registered so far
    face->countComponents("Test Face");
    registry().saveAvailability("Test Face");
    EXPECT_EQ(modules.loads, 2); // counting and saving ask the plug-in side to scan
    // Serves purely as a recognisable address to compare; calling a method through it would be
    // undefined.
    auto* factory = reinterpret_cast<IModuleFactory*>(&modules);
    EXPECT_EQ(face->registerFactoryClasses(factory, nullptr), kResultOk);
    EXPECT_EQ(modules.lastFactory, factory);
    registry().setModules(previous);
}

// Returns null without an argument, so getting "own" back also proves that the caller's argument
// was passed through.
CmObject* ownView(CmObject*, void* argument)
{
    return argument ? new CmString("own") : nullptr;
}

CmObject* baseView(CmObject*, void*)
{
    return new CmString("base");
}

TEST(FComponentRegistry, ClassHandlersPreferTheObjectsOwnClass)
{
    ASSERT_TRUE(registry().registerViewComponent("CmObject", "Test View", "Base view", &baseView));
    ASSERT_TRUE(registry().registerViewComponent("FAttributes", "Test View", "Own view", &ownView));
    ASSERT_TRUE(registry().registerViewComponent("FAttributes", "Test Other View", "Other", &ownView));

    FAttributes attributes;
    int marker = 0;
    // Both handlers apply, since FAttributes is also a CmObject. "Test Other View" is a separate
    // category and does not add to the count.
    EXPECT_EQ(registry().countClassHandlers(&attributes, "Test View"), 2);
    EXPECT_STREQ(registry().getClassHandlerTitle(&attributes, "Test View", 0), "Base view");
    EXPECT_STREQ(registry().getClassHandlerTitle(&attributes, "Test View", 1), "Own view");
    EXPECT_EQ(registry().getClassHandlerTitle(&attributes, "Test View", 2), nullptr);

    // Title indices and call indices run differently: title 0 is "Base view", while call 0 prefers
    // the handler of the object's own class. A title's index must not be reused to call that
    // handler.
    CmObject* first = registry().callClassHandler(&attributes, &marker, "Test View", 0);
    EXPECT_EQ(nameOf(first), "own");
    // The count goes on past the own-class handlers over every matching one.
    CmObject* second = registry().callClassHandler(&attributes, &marker, "Test View", 1);
    EXPECT_EQ(nameOf(second), "base");
    EXPECT_EQ(registry().callClassHandler(&attributes, &marker, "Test View", 9), nullptr);
    for (CmObject* made : {first, second})
        if (made)
            made->removeReference();

    CmString plain("x");
    // A CmString matches the CmObject handler but not the FAttributes ones, hence 1 in the first
    // category and 0 in the second.
    EXPECT_EQ(registry().countClassHandlers(&plain, "Test View"), 1);
    EXPECT_EQ(registry().countClassHandlers(&plain, "Test Other View"), 0);
}

// Compared with null but not followed after the call, because the temporary wrapper it points to
// has been given up by then.
CmDelegatingUnknown* wrappedSeen = nullptr;
FUnknown* innerSeen = nullptr;

// Expects the foreign object inside a CmDelegatingUnknown and a null description. Given a
// description it returns null, so the text "wrapped" proves that none was passed.
CmObject* wrapWithText(CmObject* object, FComponentDescription* description)
{
    wrappedSeen = cmCast<CmDelegatingUnknown>(object);
    innerSeen = wrappedSeen ? wrappedSeen->getInner() : nullptr;
    return description ? nullptr : new CmString("wrapped");
}

// Shows whether the registry called a wrapper whose category or id the foreign object does not
// answer.
int32_t neverWrapCalls = 0;

CmObject* neverWrap(CmObject*, FComponentDescription*)
{
    ++neverWrapCalls;
    return nullptr;
}

TEST(FComponentRegistry, ForeignObjectsAreWrappedByTheFirstWrapperTheyAnswer)
{
    // Wrappers registered elsewhere stay in the list, so only the increase of 3 is checked.
    const int32_t before = getPluginWrappers().count();
    ASSERT_TRUE(registerPluginWrapper("Test Wrap Category", &neverWrap));
    ASSERT_TRUE(registerPluginWrapperById(FUID(0x7E57, 0x7E57, 0x7E57, 0x7E57), &neverWrap));
    const FUID answered(0x7E57, 0x7E57, 0x7E57, 0x0001);
    ASSERT_TRUE(registerPluginWrapperById(answered, &wrapWithText));
    EXPECT_EQ(getPluginWrappers().count(), before + 3);

    ForeignComponent foreign;
    // Makes the foreign object answer the id of the third wrapper; the two registered before it
    // must be passed over without being called.
    foreign.extraInterface = answered;
    neverWrapCalls = 0;
    CmObject* wrapped = wrapForeignObject(&foreign);
    EXPECT_EQ(neverWrapCalls, 0);
    EXPECT_EQ(nameOf(wrapped), "wrapped");
    EXPECT_NE(wrappedSeen, nullptr);
    EXPECT_EQ(innerSeen, &foreign);
    EXPECT_EQ(foreign.references(), 1); // the temporary wrapper and the query gave their references back
    if (wrapped)
        wrapped->removeReference();

    ForeignComponent plain;
    // Without that extra interface no wrapper fits: the result is null and the object's count
    // stays at 1.
    EXPECT_EQ(wrapForeignObject(&plain), nullptr);
    EXPECT_EQ(plain.references(), 1);
    EXPECT_EQ(wrapForeignObject(nullptr), nullptr);
}

} // namespace

} // namespace fcomponentregistrytest
