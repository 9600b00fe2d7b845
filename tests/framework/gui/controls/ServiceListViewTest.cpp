// The services list over test service components: the check box starts and
// stops a service as X shows it, a failing start alerts once and leaves the
// box unchecked, a failing stop keeps it checked, and addresses are links
// only when valid.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/framework/gui/window/XScreenshot.h"
#include "tests/support/TempHome.h"

#include "framework/foundation/FComponentRegistry.h"
#include "framework/foundation/FServiceManager.h"
#include "framework/gui/controls/UColumnList.h"
#include "framework/gui/controls/UMatrixClient.h"
#include "framework/gui/controls/UServiceListView.h"
#include "framework/gui/draw/UOffscreen.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FAlertHook.h"

namespace servicelistviewtest {

struct Behaviour
{
    bool failInit = false, failTerm = false;
    int32_t initialized = 0, terminated = 0;
};

// A service whose start and stop do what its behaviour says.
class TestService : public CmObject
{
public:
    explicit TestService(Behaviour& b) : face(*this), behaviour(b) {}
    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (iid == IServiceComponent::kIID) {
            addReference();
            *object = static_cast<IServiceComponent*>(&face);
            return kResultOk;
        }
        return CmObject::queryInterface(iid, object);
    }

private:
    class Face final : public IServiceComponent
    {
    public:
        explicit Face(TestService& owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner.queryInterface(iid, object); }
        uint32_t addRef() override { return owner.addRef(); }
        uint32_t release() override { return owner.release(); }
        tresult initialize(FUnknown*) override
        {
            ++owner.behaviour.initialized;
            return owner.behaviour.failInit ? kResultFalse : kResultOk;
        }
        tresult terminate() override
        {
            ++owner.behaviour.terminated;
            return owner.behaviour.failTerm ? kResultFalse : kResultOk;
        }

    private:
        TestService& owner;
    };
    Face face;
    Behaviour& behaviour;
};

// What each of the registered components does, by row name.
std::vector<std::pair<std::string, Behaviour*>>& behaviours()
{
    static std::vector<std::pair<std::string, Behaviour*>> all;
    return all;
}

CmObject* makeService(CmObject*, FComponentDescription* description)
{
    for (auto& [name, b] : behaviours())
        if (name == description->getName())
            return new TestService(*b);
    return nullptr;
}

class Description : public FComponentDescription
{
public:
    Description(const char* name, const FUID& id, const char* url, const char* email)
        : FComponentDescription(FServiceManager::kServiceCategory, name, 1, &makeService, &id), url(url),
          email(email)
    {
    }
    const char* getVendor() const override { return "Tessel Tests"; }
    const char* getUrl() const override { return url; }
    const char* getEmail() const override { return email; }

private:
    const char* url;
    const char* email;
};

std::vector<std::pair<const char*, int32_t>> alerts;

int32_t recordAlert(const char* message, const char*, const char*, const char*, bool*)
{
    alerts.emplace_back(message, 1);
    return 1;
}

class ServiceLists : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        ASSERT_TRUE(UOffscreen::createSharedOffscreenBitmap(512, 512));
        auto* scheme = new UScheme;
        scheme->loadSystemMetrics();
        UScheme::setDefault(scheme);
        scheme->release();
        alerts.clear();
        setQuestionAlertFunction(&recordAlert);
        createServiceManager();
        static int32_t serial = 0;
        ++serial;
        const std::string stem = "List service " + std::to_string(serial);
        goodName = stem + " good";
        badName = stem + " failing";
        behaviours().emplace_back(goodName, &good);
        behaviours().emplace_back(badName, &bad);
        bad.failInit = true;
        FComponentRegistry* registry = FComponentRegistry::getInstance();
        goodId = FUID(0x51A7E000u + uint32_t(serial), 1, 2, 3);
        badId = FUID(0x51A7E000u + uint32_t(serial), 4, 5, 6);
        registry->registerDescription(new Description(goodName.c_str(), goodId, "http://tessel.test/list",
                                                      "mailto:list@tessel.test"));
        registry->registerDescription(new Description(badName.c_str(), badId, "tessel.test", "nobody"));
        registry->findById(goodId)->setAvailable(false);
        registry->findById(badId)->setAvailable(false);
        window = new UWindow(URect(40, 40, 640, 280), 0, FString("services"));
        window->show();
        view = makeServicesListView(getServiceManager(), window);
        ASSERT_NE(nullptr, view);
        def = cmCast<UServiceListDef>(view->getDefinition());
        ASSERT_NE(nullptr, def);
        pump();
    }
    void TearDown() override
    {
        if (FServiceManager* manager = getServiceManager()) {
            manager->stopServiceById(goodId);
            manager->stopServiceById(badId);
        }
        setQuestionAlertFunction(nullptr);
        window->close();
        pump();
        behaviours().clear();
        UScheme::setDefault(nullptr);
        UOffscreen::releaseSharedOffscreenBitmap();
        ControllerFixture::TearDown();
    }
    int32_t rowOf(const std::string& name)
    {
        for (int32_t r = 0; r < def->getCount(); ++r)
            if (name == def->getDescription(r)->getName())
                return r;
        return -1;
    }
    // A press on the cell of the column id in the row.
    void click(int32_t column, int32_t row)
    {
        URect cell;
        ASSERT_TRUE(view->getCellRect(view->getColumnList()->getVisibleIndexOfId(column), row, cell));
        view->getMatrixClient()->onMouseDown(UPoint(cell.left + 4, cell.top + 4));
    }
    // The check box cell as X shows it.
    platform::Bitmap boxShown(int32_t row)
    {
        URect cell;
        EXPECT_TRUE(view->getCellRect(0, row, cell));
        UPoint tl(cell.left, cell.top);
        view->getMatrixClient()->localToWindow(tl);
        return xscreenshot::shown(window->getHandle(),
                                  {tl.x, tl.y, tl.x + cell.getWidth(), tl.y + cell.getHeight()}, [this] { pump(); });
    }

    testsupport::TempHome home;
    Behaviour good, bad;
    std::string goodName, badName;
    FUID goodId, badId;
    UWindow* window = nullptr;
    UMatrixView* view = nullptr;
    UServiceListDef* def = nullptr;
};

TEST_F(ServiceLists, TheCheckBoxStartsAndStopsTheService)
{
    const int32_t row = rowOf(goodName);
    ASSERT_GE(row, 0);
    EXPECT_EQ(def->getCount(), view->getRowCount());
    const platform::Bitmap unchecked = boxShown(row);

    click(UServiceListDef::kActive, row);
    EXPECT_EQ(1, good.initialized);
    EXPECT_TRUE(def->getDescription(row)->isAvailable());
    EXPECT_NE(nullptr, getServiceManager()->getServiceById(goodId));
    const platform::Bitmap checked = boxShown(row);
    EXPECT_FALSE(checked == unchecked) << "the check mark shows";

    click(UServiceListDef::kActive, row);
    EXPECT_EQ(1, good.terminated);
    EXPECT_FALSE(def->getDescription(row)->isAvailable());
    EXPECT_EQ(nullptr, getServiceManager()->getServiceById(goodId));
    EXPECT_TRUE(boxShown(row) == unchecked);
    EXPECT_TRUE(alerts.empty());
}

TEST_F(ServiceLists, AFailingStartAlertsOnceAndAFailingStopKeepsTheBoxChecked)
{
    const int32_t row = rowOf(badName);
    ASSERT_GE(row, 0);
    click(UServiceListDef::kActive, row);
    ASSERT_EQ(1u, alerts.size());
    EXPECT_STREQ("The Component failed to initialize!", alerts[0].first);
    EXPECT_FALSE(def->getDescription(row)->isAvailable());

    const int32_t goodRow = rowOf(goodName);
    good.failTerm = true;
    click(UServiceListDef::kActive, goodRow);
    click(UServiceListDef::kActive, goodRow);
    EXPECT_EQ(1, good.terminated);
    EXPECT_TRUE(def->getDescription(goodRow)->isAvailable());
    EXPECT_EQ(1u, alerts.size());
    good.failTerm = false;
}

TEST_F(ServiceLists, AddressesShowWithoutTheirSchemeAndOnlyValidOnesAreLinks)
{
    const int32_t goodRow = rowOf(goodName), badRow = rowOf(badName);
    EXPECT_STREQ("http://tessel.test/list",
                 getServiceCellText(def->getDescription(goodRow), UServiceListDef::kWebsite));
    EXPECT_STREQ("Tessel Tests", getServiceCellText(def->getDescription(badRow), UServiceListDef::kVendor));
    EXPECT_STREQ("", getServiceCellText(def->getDescription(badRow), 42));
    // The link cursor over a valid address only; anything else resets the cursor.
    EXPECT_TRUE(def->onMouseOverCell(UServiceListDef::kWebsite, goodRow));
    EXPECT_NE(nullptr, controller->getCursorObject());
    EXPECT_TRUE(def->onMouseOverCell(UServiceListDef::kWebsite, badRow));
    EXPECT_EQ(nullptr, controller->getCursorObject());
    // A click on an invalid address does nothing (the column may lie beyond the window).
    EXPECT_FALSE(def->editCell(URect(), UServiceListDef::kWebsite, badRow, false));
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(0, bad.initialized);
}

} // namespace servicelistviewtest
