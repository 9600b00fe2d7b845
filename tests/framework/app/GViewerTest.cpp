// The viewer base: which Edit commands it offers, the action a drop of its
// own drag becomes, what it accepts from other viewers, the edit unit an
// inner viewer shares, and copies that hold their own references.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/app/GAction.h"
#include "framework/app/GEditController.h"
#include "framework/app/GSelection.h"
#include "framework/app/GViewer.h"
#include "framework/core/CmString.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/UDataPackage.h"
#include "framework/gui/controls/UDragPack.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UWindow.h"

namespace gviewertest {

// A viewer that records the Interpret actions it receives and accepts
// dropped strings whose text starts with "ok".
class RecordingViewer : public GViewer
{
public:
    explicit RecordingViewer(const URect& r, CmObject* model = nullptr) : GViewer(r, model) {}
    RecordingViewer(const RecordingViewer& other) = default;
    // Runs the defaulted copy constructor, so the base decides how model and selection are copied.
    // The caller owns the new object and releases it.
    CmObject* clone() const override { return new RecordingViewer(*this); }

    // "Interpret" is answered here and does not reach the base, so a test sees the action a drop
    // produced and settles its outcome through answer. "CanInterpret" and the rest go on to
    // GViewer, whose answers are under test.
    int32_t notify(FMessage& message) override
    {
        if (message.isNamed("Interpret")) {
            auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
            if (!action)
                return 0;
            std::string line = std::string(action->getName().text());
            if (action->getInt("LightCopy"))
                line += " light";
            for (const char* name : {"Origin", "Destination"})
                if (auto* p = cmCast<UPoint>(action->getObject(name)))
                    line += std::string(" ") + name + "=" + std::to_string(p->x) + "," + std::to_string(p->y);
            trace.push_back(line);
            return answer;
        }
        return GViewer::notify(message);
    }
    // Each object is recorded before the verdict, so tried shows the order of the questions,
    // refused objects included. What is not a string is noted as ? and refused.
    bool canDropObject(const UPoint&, CmObject* object) override
    {
        auto* s = cmCast<CmString>(object);
        tried.push_back(s ? s->text() : "?");
        return s && std::string(s->text()).rfind("ok", 0) == 0;
    }
    // The rectangle is fixed whatever is selected, so the drop tests can count on left 20 and top
    // 30; only the answer depends on the selection.
    bool getSelectionRect(GSelection* s, URect& out) override
    {
        out = URect(20, 30, 80, 46);
        return s && s->count() > 0;
    }
    using GViewer::getSelectionRect;

    std::vector<std::string> trace;
    std::vector<std::string> tried;
    int32_t answer = 1;
};

// The action and the message live only for this call, so the viewer has to answer before notify
// returns: 1 for available, 0 for unavailable.
int32_t ask(GViewer& viewer, const char* name, const char* category = "Edit")
{
    GAction action(category, name);
    FMessage message("CanInterpret");
    message.setObjectAttribute("Action", &action, false);
    return viewer.notify(message);
}

TEST(GViewerCommands, EditCommandsFollowTheSelectionAndTheClipboard)
{
    RecordingViewer viewer(URect(0, 0, 100, 100));
    // The clipboard package is static and shared by the viewers; something left in it would make
    // Paste answer 1 in both passes.
    GViewer::getClipboardPackage().removeAll();
    struct Case
    {
        const char* name;
        int32_t empty, selected;
    } cases[] = {{"Select All", 1, 1}, {"Delete", 0, 1}, {"Cut", 0, 1},   {"Copy", 0, 1},
                 {"Select None", 0, 1}, {"Paste", 0, 0}, {"Rename", 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ask(viewer, c.name), c.empty) << c.name;
    // No getSelection call has run yet, so a selection that exists here was made by the queries
    // themselves.
    ASSERT_NE(viewer.peekSelection(), nullptr) << "Select All makes the selection";
    auto* object = new CmString("a");
    viewer.getSelection()->add(object);
    for (const Case& c : cases)
        EXPECT_EQ(ask(viewer, c.name), c.selected) << c.name;
    // The object leaves the selection before its last reference is given up, because a selection
    // does not hold its objects.
    viewer.getSelection()->removeAll();
    object->release();

    auto* clip = new CmString("clip");
    GViewer::getClipboardPackage().add(clip);
    clip->release();
    EXPECT_EQ(ask(viewer, "Paste"), 1);
    GViewer::getClipboardPackage().removeAll();

    EXPECT_EQ(ask(viewer, "Delete", "File"), 0);
    FMessage bare("CanInterpret");
    EXPECT_EQ(viewer.notify(bare), -1);
    FMessage other("Interpret");
    // The qualified call goes past the override in RecordingViewer, which would take "Interpret"
    // itself, so this 0 is the base's own answer.
    EXPECT_EQ(static_cast<GViewer&>(viewer).GViewer::notify(other), 0);
}

TEST(GViewerCopies, ACopyHoldsItsOwnModelReferenceAndSelection)
{
    auto* model = new CmString("model");
    {
        RecordingViewer viewer(URect(0, 0, 10, 10), model);
        EXPECT_EQ(model->getRefCount(), 2);
        auto* item = new CmString("item");
        viewer.getSelection()->add(item);
        auto* copy = static_cast<GViewer*>(viewer.clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getModel(), model);
        EXPECT_EQ(model->getRefCount(), 3);
        ASSERT_NE(copy->peekSelection(), nullptr);
        EXPECT_NE(copy->peekSelection(), viewer.peekSelection());
        // The copied selection is a separate object that names the copy as its owner, while its
        // one entry is carried over.
        EXPECT_EQ(copy->peekSelection()->getOwner(), copy);
        EXPECT_EQ(copy->peekSelection()->count(), 1);
        copy->release();
        EXPECT_EQ(model->getRefCount(), 2);
        viewer.setModel(nullptr);
        EXPECT_EQ(model->getRefCount(), 1);
        viewer.getSelection()->removeAll();
        item->release();
    }
    EXPECT_EQ(model->getRefCount(), 1);
    model->release();
}

// Two viewers, one above the other, so that a drag can start in either and be dropped on itself or
// on its neighbour.
class GViewerWindow : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        window = new UWindow(URect(40, 40, 280, 200), 0, FString("viewer"));
        viewer = new RecordingViewer(URect(10, 10, 210, 150));
        window->addView(viewer);
        other = new RecordingViewer(URect(10, 150, 210, 160));
        window->addView(other);
        ASSERT_TRUE(window->show());
        pump();
    }
    void TearDown() override
    {
        if (pack)
            pack->release();
        window->close();
        pump();
        ControllerFixture::TearDown();
    }
    UPoint screen(GViewer* v, int32_t x, int32_t y)
    {
        UPoint p(x, y);
        v->getScreenPosition(p);
        return p;
    }
    // A drag of the viewer's selection pressed at a viewer point.
    void pressDrag(GViewer* source, int32_t x, int32_t y)
    {
        // No mouse is injected: the drop takes the pressed point from the controller, as a screen
        // point. Call this once per test, since TearDown releases just one package.
        UController::setLastClickPosition(screen(source, x, y));
        pack = new UDragPack(nullptr, source, 0);
    }
    UWindow* window = nullptr;
    RecordingViewer* viewer = nullptr;
    RecordingViewer* other = nullptr;
    UDragPack* pack = nullptr;
};

TEST_F(GViewerWindow, ADropOfTheOwnDragBecomesMoveOrDuplicateByTheModifiers)
{
    CmString item("item");
    viewer->getSelection()->add(&item);
    struct Case
    {
        // 2 turns the move into a duplicate and 1 makes that duplicate light; 1 without 2 changes
        // nothing, and neither does 4, alone or with 2.
        int32_t modifiers;
        int32_t result;
        const char* line;
    } cases[] = {
        {0, 1, "Move Origin=20,35 Destination=40,95"},
        {2, 2, "Duplicate Origin=20,35 Destination=40,95"},
        {3, 2, "Duplicate light Origin=20,35 Destination=40,95"},
        {4, 1, "Move Origin=20,35 Destination=40,95"},
        {6, 2, "Duplicate Origin=20,35 Destination=40,95"},
        {1, 1, "Move Origin=20,35 Destination=40,95"},
    };
    // Pressed 5 pixels right of the selection's left edge: the grab offset.
    pressDrag(viewer, 25, 35);
    for (const Case& c : cases) {
        viewer->trace.clear();
        controller->setModifiers(c.modifiers);
        // Pressed x 25 less the selection's left 20 is a grab offset of 5, so a drop at x 45 gives
        // 40. Without kDragVertical y is taken as it is: 35 pressed, 95 dropped.
        EXPECT_EQ(viewer->onDrop(UPoint(45, 95), pack), c.result) << c.modifiers;
        ASSERT_EQ(viewer->trace.size(), 1u);
        EXPECT_EQ(viewer->trace[0], c.line);
    }
    controller->setModifiers(0);

    viewer->trace.clear();
    viewer->answer = 0;
    EXPECT_EQ(viewer->onDrop(UPoint(45, 95), pack), 0) << "a refused action takes nothing";
    viewer->answer = 1;
    EXPECT_EQ(other->onDrop(UPoint(45, 5), pack), 0) << "another viewer's package";
    EXPECT_TRUE(other->trace.empty());
}

TEST_F(GViewerWindow, VerticalDragsAndLockedAxesShapeTheDestination)
{
    CmString item("item");
    viewer->getSelection()->add(&item);
    // With this flag y is treated like x: the origin becomes the rectangle's top 30 instead of the
    // pressed 35, and the destination loses the offset, 2 - 5 = -3 before the clamp.
    viewer->setViewerFlag(GViewer::kDragVertical, true);
    pressDrag(viewer, 25, 35);
    // Grab offset (5, 5): a destination above the top is clamped to 0.
    EXPECT_EQ(viewer->onDrop(UPoint(45, 2), pack), 1);
    ASSERT_EQ(viewer->trace.size(), 1u);
    EXPECT_EQ(viewer->trace[0], "Move Origin=20,30 Destination=40,0");
    viewer->trace.clear();
    // A locked axis keeps the origin's value, so y stays 30 although the drop is at 95, while x
    // still moves to 40.
    pack->setYLocked(true);
    EXPECT_EQ(viewer->onDrop(UPoint(45, 95), pack), 1);
    EXPECT_EQ(viewer->trace[0], "Move Origin=20,30 Destination=40,30");
}

TEST_F(GViewerWindow, ForeignPackagesAreTriedFromTheLastObject)
{
    pressDrag(other, 5, 5);
    EXPECT_TRUE(viewer->canAcceptDrop(UPoint(5, 5), pack)) << "an empty package";
    for (const char* text : {"ok-first", "no", "no-last"}) {
        auto* s = new CmString(text);
        pack->add(s);
        s->release();
    }
    EXPECT_TRUE(viewer->canAcceptDrop(UPoint(5, 5), pack));
    // One acceptable object is enough: the two refused before it do not spoil the answer. The
    // empty package added nothing here.
    EXPECT_EQ(viewer->tried, (std::vector<std::string>{"no-last", "no", "ok-first"}));
    EXPECT_TRUE(other->canAcceptDrop(UPoint(5, 5), pack)) << "its own package";
}

TEST_F(GViewerWindow, AnotherViewersSelectionIsResolvedIntoItsObjects)
{
    // The selection does not hold its objects.
    CmString no("no"), ok("ok");
    other->getSelection()->add(&no);
    other->getSelection()->add(&ok);
    pressDrag(other, 5, 5);
    pack->add(other->getSelection());
    EXPECT_TRUE(viewer->canAcceptDrop(UPoint(5, 5), pack));
    // Inside a selection the order runs forward, unlike a package's own objects: from the last,
    // "ok" would stand before "no".
    EXPECT_EQ(viewer->tried, (std::vector<std::string>{"no", "ok"}));

    // A selection without owner viewer is refused.
    GSelectionList orphan;
    UDragPack foreign;
    foreign.add(&orphan);
    EXPECT_FALSE(viewer->canAcceptDrop(UPoint(5, 5), &foreign));
    foreign.removeAll();

    EXPECT_TRUE(viewer->resolveDraggedSelection(pack));
    ASSERT_EQ(pack->count(), 2);
    EXPECT_STREQ(static_cast<CmString*>(pack->get(0, nullptr))->text(), "no");
    EXPECT_STREQ(static_cast<CmString*>(pack->get(1, nullptr))->text(), "ok");
    EXPECT_FALSE(other->resolveDraggedSelection(pack)) << "the source's own package stays";
    // Both strings live on the stack, and package and selection outlast this test body, so neither
    // may keep pointing at them.
    pack->removeAll();
    other->getSelection()->removeAll();
}

TEST_F(GViewerWindow, AnInnerViewerSharesTheOuterEditUnit)
{
    auto* unit = new GEditUnitController;
    viewer->setEditUnit(unit);
    auto* inner = new RecordingViewer(URect(0, 0, 20, 20));
    auto* plain = new UView(URect(0, 0, 40, 40), FString("box"));
    // The plain view is attached first, so inner already has a path up to the viewer when it is
    // added and can take over its unit.
    viewer->addView(plain);
    plain->addView(inner);
    EXPECT_EQ(inner->getEditUnit(), unit);
    EXPECT_EQ(inner->findEnclosingViewer(), viewer);
    // Passed on to the direct sub-views that are viewers.
    auto* direct = new RecordingViewer(URect(0, 0, 20, 20));
    viewer->addView(direct);
    viewer->setEditUnit(nullptr);
    EXPECT_EQ(direct->getEditUnit(), nullptr);
    EXPECT_EQ(inner->getEditUnit(), unit) << "only direct sub-views";
    // Clearing the outer viewer's unit did not reach inner, which sits inside the plain view, so
    // it is cleared by hand before the test's reference goes.
    inner->setEditUnit(nullptr);
    unit->release();
}

} // namespace gviewertest
