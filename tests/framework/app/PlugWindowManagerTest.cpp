// The plug-in window manager: made through the host-class registry under its
// class id, it registers factory interfaces of another module with the window
// manager and takes them out again by their ids.

#include <gtest/gtest.h>

#include <string>

#include "framework/app/UPlugWindowManager.h"
#include "framework/core/FHostClassEntry.h"
#include "tests/framework/app/WindowManagerTestSupport.h"

namespace plugwindowmanagertest {

// Another module's factory: counted, answering what the test sets.
class OutsideFactory : public IPlugWindowFactory
{
public:
    explicit OutsideFactory(const char* id) : id(id) {}
    // Offers no interface at all, so the code under test has to manage with the IPlugWindowFactory
    // pointer it was given.
    tresult queryInterface(const FUID&, void** object) override
    {
        if (object)
            *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    // Deletes nothing at zero: the factories are locals, and the tests read the count to see who
    // still holds a reference.
    uint32_t release() override { return uint32_t(--count); }
    const char* getFactoryId() override { return id.c_str(); }
    tresult isLayoutWindow(FUnknown* window, FUnknown*) override
    {
        asked = window;
        // 1 is the answer for a window that stays out of the layout.
        return takesPart ? kResultOk : 1;
    }
    // Hands out the test's own pointer without adding a reference; null stands for a factory that
    // made nothing.
    FUnknown* createWindow(FUnknown*) override { return made; }

    std::string id;
    int32_t count = 1;
    bool takesPart = true;
    FUnknown* asked = nullptr;
    FUnknown* made = nullptr;
};

class PlugWindowManager : public windowmanagertest::ManagerFixture
{
protected:
    void SetUp() override
    {
        ManagerFixture::SetUp();
        FUnknown* made = createHostClassInstance(UPlugWindowManager::kClassId);
        ASSERT_NE(made, nullptr);
        void* face = nullptr;
        ASSERT_EQ(made->queryInterface(UPlugWindowManager::kClassId, &face), kResultOk);
        plug = static_cast<IPlugWindowManager*>(face);
        // The query added a reference for the face, so the one from the creation is given back and
        // plug alone keeps the object alive.
        made->release();
    }
    void TearDown() override
    {
        // An assertion that fails in SetUp leaves plug null, and TearDown runs all the same.
        if (plug)
            plug->release();
        ManagerFixture::TearDown();
    }
    IPlugWindowManager* plug = nullptr;
};

TEST_F(PlugWindowManager, TheClassIdIsTheInterfaceAndTheNullIdTheObject)
{
    EXPECT_EQ(UPlugWindowManager::kClassId, FUID::FUIDFromLongs(0x23F569F3, 0x6EBE44D6, 0x9C0364CE, 0x6908C3E8));
    void* object = nullptr;
    ASSERT_EQ(plug->queryInterface(kNullIID, &object), kResultOk);
    // The void pointer is read as a CmObject, so the null id has to hand out exactly that base for
    // the type checks to work.
    auto* behind = static_cast<CmObject*>(object);
    EXPECT_TRUE(behind->isTypeOf("UPlugWindowManager"));
    EXPECT_TRUE(behind->isTypeOf("CmObject"));
    void* again = nullptr;
    ASSERT_EQ(plug->queryInterface(UPlugWindowManager::kClassId, &again), kResultOk);
    EXPECT_EQ(again, plug);
    // Gives back the reference the second query added; the pointer itself is the same.
    plug->release();
    // Every creation gives a new one.
    FUnknown* second = createHostClassInstance(UPlugWindowManager::kClassId);
    EXPECT_NE(second, static_cast<FUnknown*>(plug));
    second->release();
}

TEST_F(PlugWindowManager, FactoriesAreRegisteredAndTheFirstOfAnIdUnregistered)
{
    OutsideFactory first("Outside"), second("Outside"), other("Else");
    // Counts are compared with this start value, so factories that are registered already do not
    // matter.
    const int32_t before = manager->countFactories();
    EXPECT_EQ(plug->registerFactory(&first), kResultOk);
    EXPECT_EQ(plug->registerFactory(&second), kResultOk);
    EXPECT_EQ(manager->countFactories(), before + 2);
    EXPECT_EQ(first.count, 2); // the plug-in factory's reference
    auto* wrapper = cmCast<UPlugWindowFactory>(manager->findFactory("Outside"));
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->getInterface(), &first);

    // Nothing is registered under "Else", so the answer is 1 and the count stays.
    EXPECT_EQ(plug->unregisterFactory(&other), 1);
    EXPECT_EQ(manager->countFactories(), before + 2);
    EXPECT_EQ(plug->unregisterFactory(&second), kResultOk); // the same id: the first registered goes
    EXPECT_EQ(first.count, 1);
    EXPECT_EQ(second.count, 2);
    // With the first one gone, the same id now leads to the second factory, which still has its
    // wrapper's reference.
    EXPECT_EQ(cmCast<UPlugWindowFactory>(manager->findFactory("Outside"))->getInterface(), &second);
    EXPECT_EQ(plug->unregisterFactory(&second), kResultOk);
    EXPECT_EQ(second.count, 1);
    EXPECT_EQ(plug->unregisterFactory(&second), 1);
}

TEST_F(PlugWindowManager, PlugInWindowsAreCapturedAndMadeThroughTheInterface)
{
    OutsideFactory outside("Outside");
    plug->registerFactory(&outside);
    UWindow* window = openDoc("outside window", URect(20, 20, 220, 170));
    // The identifier ties a window to the factory of the same id. The stranger's matches no
    // factory, so only one of the two windows is stored.
    window->setIdentifier(FString("Outside"));
    UWindow* stranger = openDoc("stranger", URect(40, 40, 240, 190));
    stranger->setIdentifier(FString("Nobody"));

    UWindowLayout layout;
    layout.capture(nullptr);
    ASSERT_EQ(layout.countStates(), 1);
    EXPECT_EQ(layout.getState(0)->getFactoryId().compare("Outside"), 0);
    // The factory is asked about the window object itself, passed as its FUnknown.
    EXPECT_EQ(outside.asked, static_cast<FUnknown*>(window));

    // A window that does not take part is not stored.
    outside.takesPart = false;
    UWindowLayout none;
    none.capture(nullptr);
    EXPECT_EQ(none.countStates(), 0);

    // The maker's object counts only when it is a window.
    UWindowFactory* wrapper = manager->findFactory("Outside");
    CmObject notAWindow;
    // A plain CmObject is a valid FUnknown but no window, so the wrapper answers null, just as it
    // does when the factory makes nothing.
    outside.made = &notAWindow;
    EXPECT_EQ(wrapper->createWindow(nullptr), nullptr);
    outside.made = nullptr;
    EXPECT_EQ(wrapper->createWindow(nullptr), nullptr);
    UWindow* made = docs->make(URect(0, 0, 100, 100));
    outside.made = made;
    EXPECT_EQ(wrapper->createWindow(nullptr), made);
    made->destroy();
    // The wrapper points to a local factory and has to go before that leaves the stack.
    plug->unregisterFactory(&outside);
}

} // namespace plugwindowmanagertest
