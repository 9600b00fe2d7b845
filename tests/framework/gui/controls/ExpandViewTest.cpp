// Sections that open to a content view built from a template and close back
// to their title band, alone, through their value and within a group.

#include <gtest/gtest.h>

#include "tests/framework/gui/controls/TemplateTestSupport.h"
#include "tests/framework/gui/value/ValueTestSupport.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

#include "framework/core/CmLinkedList.h"
#include "framework/gui/controls/UExpandView.h"
#include "framework/gui/value/UIntValue.h"

namespace expandview {

using templatetest::CountedView;

// A container that owns a group of sections.
class GroupOwner : public UView
{
public:
    // Any view can stand in here, because ownership of a group is decided by the answer to a
    // message and not by the class.
    explicit GroupOwner(const URect& r) : UView(r, FString("owner")) {}
    // Returning 1 for "UExpandViewAware" is what makes findExpandViewAware() stop at this view; 0
    // leaves every other message unanswered.
    int32_t notify(FMessage& message) override { return message.isNamed("UExpandViewAware") ? 1 : 0; }
};

// Records the sizes its children ask for.
class RecordingParent : public UView
{
public:
    explicit RecordingParent(const URect& r) : UView(r, FString("parent")) {}
    // The request is recorded before the base class acts on it, so asked.back() is what the
    // section wanted, whatever the base then does.
    bool resizeChild(UView* child, const URect& r, bool invalidate) override
    {
        asked.push_back(r);
        return UView::resizeChild(child, r, invalidate);
    }
    std::vector<URect> asked;
};

// Shared set-up for the section tests: template sizes, a recording controller and a count of live
// content views that must be back at zero when each test ends.
class ExpandViews : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        CountedView::alive = 0;
        // Both heights add to a title band of 20 in these tests, so an open section is 140 high
        // with "content" and 50 with "small". The template widths don't survive, since content is
        // stretched or cut to the section's width.
        builder.sizes["content"] = UPoint(300, 120);
        builder.sizes["small"] = UPoint(100, 30);
    }
    void TearDown() override
    {
        // This runs before the controller goes, so a test has to release its sections in its own
        // body, or their content views are still counted here.
        EXPECT_EQ(CountedView::alive, 0) << "a content view was kept or freed twice";
        controllerView->release();
        ControllerFixture::TearDown();
    }
    templatetest::FakeBuilder builder;
    templatetest::RecordingController* controllerView = new templatetest::RecordingController;
};

TEST_F(ExpandViews, OpeningAndClosingSizeTheSectionAndTellTheController)
{
    struct Case
    {
        int32_t style;
        // The controller's messages joined into one string; empty means that closing told it
        // nothing.
        const char* messagesOnClose;
        bool contentKept;
        // Counts both openings together: 2 when closing dropped the content and it had to be built
        // again, 1 when the first view was reused.
        int32_t buildsAfterReopening;
    };
    const Case cases[] = {
        {0, "Reset State", false, 2},
        {UExpandView::kStaticExpand, "", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        // The builder and the controller outlive a row, so both records are emptied to keep the
        // first row's builds and messages out of the second row's counts.
        builder.built.clear();
        controllerView->clear();
        auto* parent = new RecordingParent(URect(0, 0, 400, 400));
        auto* section = new UExpandView(URect(10, 30, 210, 50), c.style);
        parent->addView(section);
        section->setTemplate(FString("content"), controllerView);
        EXPECT_FALSE(section->isExpanded()) << "opens only with start-expand";

        ASSERT_TRUE(section->setExpanded(true));
        // The top stays at 30 and the bottom moves to 30 + 20 + 120 = 170; the width stays 200
        // although the template is 300 wide.
        EXPECT_EQ(section->getSize(), URect(10, 30, 210, 170));
        UView* content = section->getContentView();
        ASSERT_TRUE(content);
        EXPECT_EQ(content->getSize(), URect(0, 20, 200, 140)) << "below the title band, as wide as the section";
        EXPECT_EQ(content->getParent(), section);
        EXPECT_EQ(builder.lastController, controllerView);
        EXPECT_EQ(parent->asked.back(), URect(10, 30, 210, 170)) << "the parent makes room";
        EXPECT_TRUE(section->setExpanded(true)) << "already open";

        ASSERT_TRUE(section->setExpanded(false));
        EXPECT_EQ(section->getSize(), URect(10, 30, 210, 50));
        EXPECT_EQ(parent->asked.back(), URect(10, 30, 210, 50));
        EXPECT_EQ(controllerView->joined(), c.messagesOnClose);
        // The static row expects no messages, so there may be no recorded parent, and indexing an
        // empty vector is undefined.
        if (!controllerView->parents.empty())
            EXPECT_EQ(controllerView->parents[0], section);
        // In the first row the content is already freed here, so the content pointer dangles and
        // may be used only under contentKept.
        EXPECT_EQ(CountedView::alive, c.contentKept ? 1 : 0);
        EXPECT_EQ(section->getContentView() != nullptr, c.contentKept);
        if (c.contentKept) {
            EXPECT_EQ(content->getParent(), nullptr);
            EXPECT_TRUE(section->containsView(content)) << "kept while closed, still the section's";
        }

        ASSERT_TRUE(section->setExpanded(true));
        EXPECT_EQ(section->getSize().getHeight(), 140);
        EXPECT_EQ(builder.built["content"], c.buildsAfterReopening);
        if (c.contentKept)
            EXPECT_EQ(section->getContentView(), content);
        // The parent holds the section, which holds its content, so this one release ends the row
        // with nothing alive.
        parent->release();
    }
}

TEST_F(ExpandViews, OpeningFailsWithoutSomethingToShow)
{
    auto* value = new UIntValue(0, 1);
    auto* alone = new UExpandView(URect(0, 0, 100, 20), 0, FString(), value);
    EXPECT_FALSE(alone->setExpanded(true)) << "no controller, no content";
    EXPECT_TRUE(alone->setExpanded(false)) << "closed already";

    // The builder has no size entry for "missing", so having both a template name and a controller
    // is still not enough to open.
    alone->setTemplate(FString("missing"), controllerView);
    EXPECT_FALSE(alone->setExpanded(true)) << "the template builds nothing";
    EXPECT_FALSE(alone->isExpanded());
    EXPECT_EQ(alone->getSize(), URect(0, 0, 100, 20));
    // A failed opening must leave the value alone too, or it would read 1 while the section is
    // closed.
    EXPECT_EQ(value->getValue(), 0);

    // A second template or controller is ignored.
    alone->setTemplate(FString("content"), controllerView);
    EXPECT_STREQ(alone->getTemplateName().text(), "missing");
    alone->release();
    value->release();
}

TEST_F(ExpandViews, TheValueOpensAndClosesTheSectionAndHearsOfClicks)
{
    auto* target = new valuetest::RecordingTarget;
    auto* value = new UIntValue(0, 1);
    value->setTarget(target, 7, false);
    auto* section = new UExpandView(URect(0, 0, 200, 20), UExpandView::kTitleExpand, FString(), value);
    section->setTemplate(FString("small"), controllerView);

    // The section is changed only through its value here; flushChanges() delivers the pending
    // change before the state is checked.
    value->getIValue2()->setValue(1);
    valuetest::flushChanges();
    EXPECT_TRUE(section->isExpanded());
    EXPECT_EQ(section->getSize().getHeight(), 50);

    // A title click closes it and sets the value, which tells its target.
    target->events.clear();
    // y = 5 lies inside the 20 high title band, and kTitleExpand lets a click there toggle the
    // section.
    EXPECT_TRUE(section->onMouseDown(UPoint(5, 5)));
    valuetest::flushChanges();
    EXPECT_FALSE(section->isExpanded());
    EXPECT_EQ(value->getValue(), 0);
    // The events from opening were cleared, so a single "update" shows that one click reports one
    // change.
    EXPECT_EQ(target->joined(), "update");

    // Below the title band a click is the content's, not a toggle.
    section->setExpanded(true);
    // y = 25 falls in the content's band from 20 to 50, and false means that the section did not
    // take the click.
    EXPECT_FALSE(section->onMouseDown(UPoint(5, 25)));
    EXPECT_TRUE(section->isExpanded());

    value->getIValue2()->setValue(0);
    valuetest::flushChanges();
    EXPECT_FALSE(section->isExpanded());
    EXPECT_EQ(section->getSize().getHeight(), 20);

    // A copy starts closed on the same value.
    const int32_t refs = value->getRefCount();
    section->setExpanded(true);
    // The source is open and 50 high when it is cloned, so a copy 20 high proves that the open
    // state and its size are not carried over. The copy adds exactly one reference to the shared
    // value.
    auto* copy = static_cast<UExpandView*>(section->clone());
    EXPECT_EQ(value->getRefCount(), refs + 1);
    EXPECT_FALSE(copy->isExpanded());
    EXPECT_EQ(copy->getSize().getHeight(), 20);
    copy->release();

    section->release();
    value->release();
    target->release();
}

TEST_F(ExpandViews, ClicksInAGroupFollowTheModifiers)
{
    struct Case
    {
        bool withOwner;
        int32_t modifiers;
        // Index of the section that gets the click.
        int32_t clicked;
        // One character per section in order, '1' for open: "010" has only the middle one open.
        const char* before;
        const char* after;
    };
    // Alt gives the whole group the clicked section's new state: with "110", clicking section 1
    // closes it, so all end at "000". Without a modifier, clicking section 0 in "010" opens it and
    // closes section 1, giving "100".
    const Case cases[] = {
        {true, 0, 0, "010", "100"},             // opening is exclusive
        {true, kModifierAlt, 0, "010", "111"},  // Alt: the whole group
        {true, kModifierCtrl, 0, "010", "110"}, // Ctrl: this one only
        {true, 0, 1, "011", "001"},             // closing closes only this one
        {true, kModifierAlt, 1, "110", "000"},
        {false, 0, 0, "010", "110"},            // no owner: no group
        {false, kModifierAlt, 0, "010", "110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.withOwner << " " << c.modifiers << " " << c.clicked << " " << c.before);
        UView* owner = c.withOwner ? new GroupOwner(URect(0, 0, 300, 600)) : new UView(URect(0, 0, 300, 600), FString());
        // One level down, as in a rack's column.
        auto* column = new UView(URect(0, 0, 300, 600), FString("column"));
        // The owner is the sections' grandparent, so finding it means climbing past the column,
        // and collecting the group means searching below the owner's direct children.
        owner->addView(column);
        UExpandView* sections[3];
        for (int32_t i = 0; i < 3; ++i) {
            // The tops are 100 apart and an open section is 50 high, so no section grows into the
            // next.
            sections[i] = new UExpandView(URect(0, i * 100, 300, i * 100 + 20), UExpandView::kTitleExpand);
            column->addView(sections[i]);
            sections[i]->setTemplate(FString("small"), controllerView);
            // Opening by setExpanded() is not exclusive, unlike a click; otherwise a row such as
            // "011" could not be set up with two sections open.
            if (c.before[i] == '1')
                sections[i]->setExpanded(true);
        }
        if (c.withOwner) {
            CmLinkedList group;
            EXPECT_TRUE(sections[2]->hasGroup(&group));
            // The section that is asked counts as a member of its own group.
            EXPECT_EQ(group.count(), 3);
            EXPECT_EQ(sections[0]->findExpandViewAware(), owner);
        }
        // The modifiers are set for the click alone and cleared after it, so they can't reach the
        // next row.
        controller->setModifiers(c.modifiers);
        // The point is relative to the section: (10, 5) hits the title of section 1 as well,
        // although that one starts at y = 100 in the column.
        EXPECT_TRUE(sections[c.clicked]->onMouseDown(UPoint(10, 5)));
        controller->setModifiers(0);
        std::string states;
        for (UExpandView* s : sections)
            states += s->isExpanded() ? '1' : '0';
        EXPECT_EQ(states, c.after);
        for (UExpandView* s : sections)
            EXPECT_EQ(s->getSize().getHeight(), s->isExpanded() ? 50 : 20);
        owner->release();
    }
}

TEST_F(ExpandViews, ASectionFollowsItsContentsSize)
{
    auto* parent = new RecordingParent(URect(0, 0, 400, 400));
    auto* section = new UExpandView(URect(0, 0, 200, 20));
    parent->addView(section);
    section->setTemplate(FString("small"), controllerView);
    section->setExpanded(true);
    UView* content = section->getContentView();

    // The content asks its section for more room: the section grows with it.
    section->resizeChild(content, URect(0, 20, 200, 90), true);
    EXPECT_EQ(content->getSize(), URect(0, 20, 200, 90));
    EXPECT_EQ(section->getSize(), URect(0, 0, 200, 90));
    EXPECT_EQ(parent->asked.back(), URect(0, 0, 200, 90));

    // Another child changes nothing of the section's height.
    auto* other = new UView(URect(150, 0, 190, 10), FString());
    section->addView(other);
    // The section must tell its content view from other children, since only the content's size
    // drives its height.
    section->resizeChild(other, URect(150, 0, 190, 15), true);
    EXPECT_EQ(section->getSize().getHeight(), 90);
    parent->release();
}

TEST_F(ExpandViews, StartExpandOpensAsSoonAsThereIsSomethingToShow)
{
    // With no template yet there is nothing to open, so the flag takes effect in setTemplate(), or
    // in setContentView() for the section below.
    auto* fromTemplate = new UExpandView(URect(0, 0, 200, 20), UExpandView::kStartExpand);
    fromTemplate->setTemplate(FString("small"), controllerView);
    EXPECT_TRUE(fromTemplate->isExpanded());
    EXPECT_EQ(fromTemplate->getSize().getHeight(), 50);

    auto* given = new UExpandView(URect(0, 0, 200, 20), UExpandView::kStartExpand | UExpandView::kStaticExpand);
    auto* content = new CountedView(URect(0, 0, 50, 60));
    // On success the section takes over the caller's reference, so content is not released here; a
    // refused view stays the caller's, which is why second is released below.
    EXPECT_TRUE(given->setContentView(content));
    EXPECT_TRUE(given->isExpanded());
    EXPECT_EQ(given->getSize().getHeight(), 80);
    EXPECT_EQ(content->getSize(), URect(0, 20, 200, 80));

    auto* second = new CountedView(URect(0, 0, 10, 10));
    EXPECT_FALSE(given->setContentView(second)) << "one content view per section";
    second->release();

    // Closed without a controller, a static section keeps its content and frees it at the end.
    EXPECT_TRUE(given->setExpanded(false));
    // The two are the closed section's kept content and the view still open in fromTemplate;
    // second is already gone.
    EXPECT_EQ(CountedView::alive, 2);
    given->release();
    fromTemplate->release();

    // Without a controller nothing could rebuild the content: closing keeps it.
    auto* uncontrolled = new UExpandView(URect(0, 0, 200, 20));
    auto* kept = new CountedView(URect(0, 0, 50, 60));
    uncontrolled->setContentView(kept);
    EXPECT_TRUE(uncontrolled->setExpanded(true));
    EXPECT_TRUE(uncontrolled->setExpanded(false));
    // The style is 0 here, which with a controller would have dropped the content on closing and
    // left this null.
    EXPECT_EQ(uncontrolled->getContentView(), kept);
    EXPECT_TRUE(uncontrolled->setExpanded(true));
    // Reopening attaches the same view again instead of needing a template.
    EXPECT_EQ(kept->getParent(), uncontrolled);
    uncontrolled->release();
}

} // namespace expandview
