// The host objects that modules create by class id: the list of interface
// pointers with its references, the menu bar face that puts a module's
// command items into the application's menus and takes them out, and the
// static host objects that no release destroys.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FHostService.h"
#include "framework/gui/controls/UHostList.h"
#include "framework/gui/controls/UHostMenuBar.h"
#include "framework/gui/window/IMenu.h"
#include "framework/gui/window/UMenu.h"
#include "framework/gui/window/UMenuBar.h"

namespace hostmenubartest {

// The answer expected from the menu bar face whenever it finds no application it can work with.
constexpr tresult kEFail = static_cast<tresult>(0x80004005);

// The cast is unchecked, so Face must be the interface that id names. A null result passes through
// as null, which the callers assert on, and the caller has to release what it gets.
template <class Face>
Face* createFace(const FUID& id)
{
    return static_cast<Face*>(createHostClassInstance(id));
}

TEST(HostList, EntriesHoldOneReferenceEachAndCopiesKeepThemAlive)
{
    IHostList* list = createFace<IHostList>(IHostList::kIID);
    ASSERT_NE(list, nullptr);
    // Compared as untyped pointers, the two match only if the query hands out the very same
    // interface pointer. A successful query adds a reference, hence the release that follows.
    void* same = nullptr;
    ASSERT_EQ(list->queryInterface(IHostList::kIID, &same), kResultOk);
    EXPECT_EQ(same, list);
    list->release();
    EXPECT_STREQ(cmObjectOf(list)->getClassName(), "UHostList");

    // Each object starts with one reference, which the test keeps to the end. Adding it to the
    // list makes two, and the refused null leaves the count at three entries.
    CmObject* objects[3] = {new CmObject, new CmObject, new CmObject};
    for (CmObject* o : objects)
        EXPECT_EQ(list->add(o), kResultOk);
    EXPECT_EQ(list->add(nullptr), kInvalidArgument);
    for (CmObject* o : objects)
        EXPECT_EQ(o->getRefCount(), 2);
    EXPECT_EQ(list->count(), 3);
    EXPECT_EQ(list->at(1), objects[1]);
    EXPECT_EQ(list->at(3), nullptr);
    EXPECT_EQ(list->at(-1), nullptr);

    CmObject* copy = cmObjectOf(list)->clone();
    ASSERT_NE(copy, nullptr);
    // One reference is the test's, one the first list's and one the copy's.
    EXPECT_EQ(objects[0]->getRefCount(), 3);
    list->release();
    for (CmObject* o : objects)
        EXPECT_EQ(o->getRefCount(), 2) << "the first list released each entry once";
    auto* copied = static_cast<UHostList*>(copy);
    EXPECT_EQ(copied->count(), 3);
    EXPECT_EQ(copied->at(2), objects[2]);

    // Removing gives the entry's reference back and answers the release's count.
    EXPECT_EQ(copied->remove(objects[0]), 1);
    EXPECT_EQ(copied->remove(objects[0]), kResultFalse) << "no longer held";
    EXPECT_EQ(copied->count(), 2);
    // The remaining entries close up, so the former second entry now has index 0.
    EXPECT_EQ(copied->at(0), objects[1]);
    // This gives back the references to the last two entries. The first was given back on removal,
    // so all three objects are down to the test's own reference.
    copy->release();
    for (CmObject* o : objects) {
        EXPECT_EQ(o->getRefCount(), 1);
        o->release();
    }
}

TEST(HostList, GrowsInStepsOfTen)
{
    UHostList list;
    // The entry lives on the stack and is destroyed before the list, so the list must have let go
    // of it by then.
    CmObject entry;
    // Eleven is one more than a step of ten. The same object is added each time: duplicates are
    // kept and each holds its own reference, giving 1 + 11 = 12.
    for (int32_t i = 0; i < 11; ++i)
        list.add(&entry);
    EXPECT_EQ(list.count(), 11);
    EXPECT_EQ(entry.getRefCount(), 12);
    while (list.count())
        list.remove(&entry);
    EXPECT_EQ(entry.getRefCount(), 1);
}

TEST(HostList, TheStaticHostObjectsAreNeverDestroyed)
{
    runInitFunctions(); // as the application does when it is made
    FUnknown* identity = createHostClassInstance(IObjectComparer::kIID);
    ASSERT_NE(identity, nullptr);
    FUnknown* service = FHostService::instance().getUnknown();
    // Each round releases both objects once more than it adds references, so ordinary counted
    // objects would be gone long before the queries below.
    for (int32_t i = 0; i < 5; ++i) {
        identity->addRef();
        identity->release();
        identity->release();
        service->release();
    }
    void* face = nullptr;
    EXPECT_EQ(identity->queryInterface(IObjectComparer::kIID, &face), kResultOk);
    EXPECT_EQ(face, identity);
    // Asking again by class id yields the same single object, not a new one.
    EXPECT_EQ(createHostClassInstance(IObjectComparer::kIID), identity);
    EXPECT_EQ(service->queryInterface(IHostServices::kIID, &face), kResultOk);
}

// The application object the menu bar face asks for.
class GApplication : public CmObject
{
    CM_DECLARE_CLASS(GApplication, CmObject)
};

// An application object of an unrelated class, which the menu bar face has to turn down.
class OtherApplication : public CmObject
{
    CM_DECLARE_CLASS(OtherApplication, CmObject)
};

// The application's command item insertion, recording where it was asked to insert.
class MenuApplication : public FHostApplication, public IHostMenuApplication
{
public:
    CmObject* getApplicationObject() override { return object; }
    // Records the request as "position category/name value" before inserting. The category goes
    // only into the record; the name becomes the item's title, and position -1 appends.
    UMenuItem* insertCommandItem(UMenu* menu, int32_t position, const char* category, const char* name,
                                 int32_t value) override
    {
        inserts.push_back(std::to_string(position) + " " + category + "/" + name + " " + std::to_string(value));
        return menu->insertItemAt(position, name, value);
    }
    CmObject* object = nullptr;
    std::vector<std::string> inserts;
};

class HostMenuBar : public controllertest::ControllerFixture
{
protected:
    // The base fixture comes first because it supplies the controller that takes the bar. The
    // application must be registered in both places before the tests add items through the face.
    void SetUp() override
    {
        ControllerFixture::SetUp();
        auto* bar = new UMenuBar;
        const char* editItems[] = {"Undo", UMenuItem::kSeparatorTitle, "Cut", UMenuItem::kSeparatorTitle, "Paste",
                                   nullptr};
        edit = UMenu::withItems("Edit", editItems);
        bar->addMenu(edit);
        const char* viewItems[] = {"Zoom", nullptr};
        view = UMenu::withItems("View", viewItems);
        bar->addMenu(view);
        controller->setMenuBar(bar);
        application.object = &gApplication;
        setHostApplication(&application);
        UHostMenuBar::setApplication(&application);
        face = createFace<IHostMenuBar>(IHostMenuBar::kIID);
        ASSERT_NE(face, nullptr);
    }
    // Both registrations point at a member of this fixture, so they are cleared before it goes
    // away.
    void TearDown() override
    {
        face->release();
        UHostMenuBar::setApplication(nullptr);
        setHostApplication(nullptr);
        ControllerFixture::TearDown();
    }
    // Lists the titles in menu order, separators included, so a test can check positions and
    // contents in one comparison.
    static std::vector<std::string> titles(UMenu* menu)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < menu->countEntries(); ++i)
            out.push_back(menu->getItem(i)->getTitle());
        return out;
    }

    GApplication gApplication;
    MenuApplication application;
    UMenu* edit = nullptr;
    UMenu* view = nullptr;
    IHostMenuBar* face = nullptr;
};

TEST_F(HostMenuBar, ItemsGoBeforeTheNumberedSeparatorOrAtTheEnd)
{
    // Separators count from 0. Separator 0 is at index 1, so "First" goes there and pushes the
    // rest down; separator 1 is then at index 4, where "Second" goes. There is no separator 5, so
    // "Last" gets -1, the end. The menu title matches regardless of case.
    EXPECT_EQ(face->addCommandItem(7, "Edit", 11, 0, "Module", "First"), kResultOk);
    EXPECT_EQ(face->addCommandItem(7, "edit", 12, 1, "Module", "Second"), kResultOk);
    EXPECT_EQ(face->addCommandItem(7, "Edit", 13, 5, "Module", "Last"), kResultOk);
    EXPECT_EQ(application.inserts, (std::vector<std::string>{"1 Module/First 11", "4 Module/Second 12",
                                                               "-1 Module/Last 13"}));
    EXPECT_EQ(titles(edit), (std::vector<std::string>{"Undo", "First", "~-~", "Cut", "Second", "~-~", "Paste",
                                                       "Last"}));
    // The item's name carries the owner's id as decimal text, which tells the owners' items apart.
    EXPECT_STREQ(edit->getItem(1)->getName(), "7");
    // An unknown menu is refused before the application is asked, so no fourth insertion is
    // recorded.
    EXPECT_EQ(face->addCommandItem(7, "Tools", 1, 0, "Module", "Nowhere"), kInvalidArgument);
    EXPECT_EQ(application.inserts.size(), 3u);
}

TEST_F(HostMenuBar, RemovingTakesOnlyTheOwnersItemsFromEveryMenu)
{
    // The top bit is set, so an id printed as signed would come out negative and fail the name
    // check.
    const uint64_t owner = 0x8000000000000001ull; // printed unsigned: 9223372036854775809
    face->addCommandItem(owner, "Edit", 0, 0, "Module", "A");
    // This menu has no separator, so number 0 also means the end: Zoom, B, Other.
    face->addCommandItem(owner, "View", 0, 0, "Module", "B");
    face->addCommandItem(2, "View", 0, 0, "Module", "Other");
    EXPECT_STREQ(view->getItem(1)->getName(), "9223372036854775809");

    EXPECT_EQ(face->removeCommandItems(owner, 0, 0), kResultOk);
    EXPECT_EQ(titles(edit), (std::vector<std::string>{"Undo", "~-~", "Cut", "~-~", "Paste"}));
    EXPECT_EQ(titles(view), (std::vector<std::string>{"Zoom", "Other"}));

    face->addCommandItem(owner, "View", 0, 0, "Module", "B");
    controller->requestQuit();
    // The call still reports success while quitting, although the item stays.
    EXPECT_EQ(face->removeCommandItems(owner, 0, 0), kResultOk);
    EXPECT_EQ(titles(view), (std::vector<std::string>{"Zoom", "Other", "B"}))
        << "nothing is removed while the application quits";
}

TEST_F(HostMenuBar, WithoutTheApplicationNothingIsAdded)
{
    OtherApplication other;
    // Three cases follow: an object of the wrong class, no object at all, and no application
    // registered with the face.
    application.object = &other;
    EXPECT_EQ(face->addCommandItem(1, "Edit", 0, 0, "Module", "A"), kEFail);
    EXPECT_EQ(face->removeCommandItems(1, 0, 0), kEFail);
    application.object = nullptr;
    EXPECT_EQ(face->addCommandItem(1, "Edit", 0, 0, "Module", "A"), kEFail);
    // The right object is put back so that only the missing registration can cause the next
    // failure.
    application.object = &gApplication;
    UHostMenuBar::setApplication(nullptr);
    EXPECT_EQ(face->addCommandItem(1, "Edit", 0, 0, "Module", "A"), kEFail);
    EXPECT_TRUE(application.inserts.empty());
    EXPECT_EQ(edit->countEntries(), 5);

    // The application menu id reaches the controller's menu bar.
    void* barFace = nullptr;
    ASSERT_EQ(face->queryInterface(kIMenuBarIID, &barFace), kResultOk);
    EXPECT_EQ(static_cast<IMenuBar*>(barFace)->countMenus(), 2);
    static_cast<IMenuBar*>(barFace)->release();
    // The pointer is fetched before the controller lets go of the bar, because the test releases
    // it itself at the end.
    UMenuBar* bar = controller->getMenuBar();
    controller->setMenuBar(nullptr);
    EXPECT_EQ(face->queryInterface(kIMenuBarIID, &barFace), kNoInterface);
    // The variable still held the earlier pointer, so this shows that a failed query clears it.
    EXPECT_EQ(barFace, nullptr);
    bar->release();
}

} // namespace hostmenubartest
