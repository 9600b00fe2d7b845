#include <gtest/gtest.h>

#include <string>

#include "framework/gui/draw/URect.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UITagTable.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UView.h"

namespace uiwizardconditionstest {

// Answers "C" as a condition and knows the sub-controller "sub".
class TestController : public IController
{
public:
    UValue* getParameter(const char*) override { return nullptr; }
    bool checkCondition(const char* name) override { return std::string(name) == "C"; }
    IController* getController(const char* name) override
    {
        return std::string(name) == "sub" ? sub : nullptr;
    }
    IController* sub = nullptr;
};

struct ConditionCase
{
    const char* expression;
    bool withController;
    bool expected;
};

TEST(UIWizardConditions, ExpressionsEvaluateLeftToRight)
{
    UIWizard wizard;
    wizard.addCondition("A");
    wizard.addCondition("B");
    TestController controller;
    const ConditionCase cases[] = {
        {"", false, false},
        {"   ", false, false},
        {"A", false, true},
        {"X", false, false},
        {"NOT A", false, false},
        {"NOT NOT A", false, true},
        {"NOT X", false, true},
        {"A AND", false, true},  // a trailing operator changes nothing
        {"AND A", false, false}, // and-ed with the false start
        {"OR A", false, true},
        {"AND OR NOT", false, false},
        {"A AND B", false, true},
        {"A AND X", false, false},
        {"X OR A AND B", false, true},
        {"A OR X AND Y", false, false}, // (A or X) and Y
        {"X AND Y OR A", false, true},  // (X and Y) or A
        {" \tA \n AND  B ", false, true},
        {"WINDOWS", false, true},
        {"NOT WINDOWS", false, false},
        {"windows", false, false},
        {"C", false, false},
        {"C", true, true},
        {"C AND A", true, true},
        {"NOT C", true, false},
    };
    for (const ConditionCase& c : cases)
        EXPECT_EQ(wizard.evaluateCondition(c.expression, c.withController ? &controller : nullptr), c.expected)
            << '"' << c.expression << '"' << (c.withController ? " with controller" : "");
    EXPECT_FALSE(wizard.evaluateCondition(nullptr, nullptr));
}

TEST(UIWizardConditions, NamesAreListedOnceAndWindowsNever)
{
    UIWizard wizard;
    EXPECT_TRUE(wizard.hasCondition("WINDOWS"));
    wizard.addCondition("WINDOWS");
    EXPECT_EQ(wizard.countConditions(), 0);
    wizard.addCondition("Windows");
    wizard.addCondition("Windows");
    EXPECT_EQ(wizard.countConditions(), 1);
    EXPECT_TRUE(wizard.hasCondition("Windows"));
    wizard.removeCondition("Windows");
    wizard.removeCondition("Missing");
    EXPECT_FALSE(wizard.hasCondition("Windows"));
    EXPECT_EQ(wizard.countConditions(), 0);
    EXPECT_TRUE(wizard.testCondition("WINDOWS"));
}

TEST(UIWizardConditions, VariablesReplaceTheirNamesTopFirst)
{
    UIWizard wizard;
    const char* plain = "no variables";
    EXPECT_EQ(wizard.substituteVariables(plain), plain);

    auto* outer = new UIWizardVariable("$i");
    outer->getValue().setInt(7);
    wizard.pushVariable(outer);
    auto* inner = new UIWizardVariable("$ii");
    inner->getValue().setString("x", true);
    wizard.pushVariable(inner);
    auto* real = new UIWizardVariable("$f");
    real->getValue().setFloat(1.5);
    wizard.pushVariable(real);
    auto* empty = new UIWizardVariable("");
    empty->getValue().setString("EMPTY", true);
    wizard.pushVariable(empty);

    // "$ii" is on top of "$i", so it is replaced first.
    EXPECT_STREQ(wizard.substituteVariables("a$ii-$i-$f$i$i"), "ax-7-1.5077");
    // A value that holds a name is not scanned again.
    auto* self = new UIWizardVariable("n");
    self->getValue().setString("nn", true);
    wizard.pushVariable(self);
    EXPECT_STREQ(wizard.substituteVariables("n-n"), "nn-nn");
    EXPECT_EQ(wizard.countVariables(), 5);
    for (int i = 0; i < 5; ++i)
        wizard.popVariable();
    EXPECT_EQ(wizard.countVariables(), 0);
}

// Builds a plain view for every view element: its rectangle, and its name
// with the variables replaced.
class TestWizard : public UIWizard
{
public:
    UView* createView(UView* parent, UIElement* element, IController*) override
    {
        if (!element->isTag(UITag::kView))
            return nullptr;
        FTypes::Rect r;
        static_cast<UIViewElement*>(element)->getRect(r);
        auto* view = new UView(URect(r.left, r.top, r.right, r.bottom),
                               FString(substituteVariables(element->getName().text())));
        // The parent takes over the view's reference.
        if (parent && !parent->addView(view))
            view->release();
        return view;
    }
};

class LoopTest : public ::testing::Test
{
protected:
    // The views the template's body builds, as "name@x,y" joined by blanks.
    std::string build(const std::string& body, IController* controller = nullptr)
    {
        wizard.setDescription(nullptr);
        wizard.addDescriptionText(("<skin><template name='t'>" + body + "</template></skin>").c_str());
        UIElement* element = wizard.getDescription()->findTemplate("t");
        if (!element)
            return "<no template>";
        UView root(URect(0, 0, 500, 500), FString("root"));
        wizard.buildChildren(&root, element, controller);
        std::string out;
        for (UView* view : root.getSubViews())
            out += (out.empty() ? "" : " ") + std::string(view->getName().text()) + "@"
                   + std::to_string(view->getSize().left) + "," + std::to_string(view->getSize().top);
        root.removeAllViews();
        return out;
    }

    TestWizard wizard;
};

struct LoopCase
{
    const char* body;
    const char* built;
};

TEST_F(LoopTest, ForRangesStepsAndOffsets)
{
    const LoopCase cases[] = {
        {"<for variable='$i' range='5,1'><view name='v$i'/></for>", "v5@0,0 v4@0,0 v3@0,0 v2@0,0 v1@0,0"},
        {"<for variable='$i' range='3,3'><view name='v$i'/></for>", "v3@0,0"},
        {"<for variable='$i' range='0,10' step='3'><view name='v$i'/></for>", "v0@0,0 v3@0,0 v6@0,0"},
        {"<for variable='$i' range='0,20' step='#A'><view name='v$i'/></for>", "v0@0,0 v10@0,0"},
        {"<for variable='$i' range='1,3' offset='0,20'><view name='v$i' size='5,1,10,10'/></for>",
         "v1@5,1 v2@5,21 v3@5,41"},
        {"<for variable='$i' range='1,2' offset='10,0'><view name='a$i'/><view name='b$i'/></for>",
         "a1@0,0 b1@0,0 a2@10,0 b2@10,0"},
        // A step of 0 or less builds nothing (and does not spin).
        {"<for variable='$i' range='1,3' step='0'><view name='v$i'/></for>", ""},
        {"<for variable='$i' range='1,3' step='-1'><view name='v$i'/></for>", ""},
        {"<for variable='$i' range='3,1' step='-2'><view name='v$i'/></for>", ""},
        // A variable without a name replaces nothing.
        {"<for variable='' range='1,2'><view name='ab'/></for>", "ab@0,0 ab@0,0"},
        // Loops nest; the inner variable is replaced first.
        {"<for variable='$o' range='1,2'><for variable='$i' range='1,2'><view name='$o$i'/></for></for>",
         "11@0,0 12@0,0 21@0,0 22@0,0"},
    };
    for (const LoopCase& c : cases)
        EXPECT_EQ(build(c.body), c.built) << c.body;
    EXPECT_EQ(wizard.countVariables(), 0);
}

TEST_F(LoopTest, AHugeRangeStopsAtThePassLimit)
{
    const std::string built = build("<for variable='$i' range='0,2147483647'><view name='v'/></for>");
    size_t views = 0;
    for (size_t at = built.find("v@"); at != std::string::npos; at = built.find("v@", at + 1))
        ++views;
    EXPECT_EQ(views, size_t(UIWizard::kMaxLoopPasses));
}

TEST_F(LoopTest, FailingConditionsEndSkipOrLeaveSpace)
{
    wizard.addCondition("ok1");
    wizard.addCondition("ok3");
    const LoopCase cases[] = {
        {"<for variable='$i' range='1,4' offset='0,20' condition='ok$i'><view name='v$i'/></for>", "v1@0,0"},
        {"<for variable='$i' range='1,4' offset='0,20' condition='ok$i' style='failskip'><view name='v$i'/></for>",
         "v1@0,0 v3@0,20"},
        {"<for variable='$i' range='1,4' offset='0,20' condition='ok$i' style='failspace'><view name='v$i'/></for>",
         "v1@0,0 v3@0,40"},
    };
    for (const LoopCase& c : cases)
        EXPECT_EQ(build(c.body), c.built) << c.body;
}

TEST_F(LoopTest, SetMutableVariantAndControllerBlocks)
{
    TestController controller;
    TestController sub;
    controller.sub = &sub;
    const LoopCase cases[] = {
        {"<mutable variable='$a|$b' setting='x'><view name='$a-$b'/></mutable>", "x-"},
        {"<mutable variable=' $a | $b ' setting=' 1 | 2 '><view name='$a$b'/></mutable>", "12"},
        {"<set condition='inside'><variant condition='inside'><view name='in'/></variant></set>"
         "<variant condition='inside'><view name='out'/></variant>",
         "in"},
        {"<variant><view name='transparent'/></variant><variant condition='NOT C'><view name='no'/></variant>",
         "transparent"},
        {"<controller name='sub'><view name='scoped'/></controller><controller name='none'><view name='x'/>"
         "</controller>",
         "scoped"},
    };
    for (const LoopCase& c : cases) {
        std::string built = build(c.body, &controller);
        // Names only.
        std::string names;
        for (size_t at = 0; at < built.size();) {
            const size_t end = built.find('@', at);
            names += (names.empty() ? "" : " ") + built.substr(at, end - at);
            const size_t next = built.find(' ', end);
            at = next == std::string::npos ? built.size() : next + 1;
        }
        EXPECT_EQ(names, c.built) << c.body;
    }
    EXPECT_EQ(wizard.countVariables(), 0);

    // A condition that was listed before its "set" block is gone after it.
    wizard.addCondition("inside");
    build("<set condition='inside'><view name='v'/></set>");
    EXPECT_FALSE(wizard.hasCondition("inside"));
}

TEST(UIWizardConditions, LiveElementsLeaveOutFalseVariants)
{
    UIWizard wizard;
    wizard.addCondition("yes");
    wizard.addDescriptionText("<skin><template name='t'><view name='a'><view name='b'/></view>"
                              "<variant condition='yes'><view name='c'/></variant>"
                              "<variant condition='no'><view name='d'/></variant></template></skin>");
    UIElement* element = wizard.getDescription()->findTemplate("t");
    ASSERT_NE(element, nullptr);
    UIElementList live;
    EXPECT_TRUE(wizard.collectLiveElements(element, nullptr, &live));
    std::string names;
    for (int32_t i = 0; i < live.count(); ++i)
        names += std::string(getTagName((*live.at(i))->getTag())) + ":" + (*live.at(i))->getName().text() + " ";
    EXPECT_EQ(names, "view:a view:b variant:yes view:c ");
    EXPECT_FALSE(wizard.collectLiveElements(element, nullptr, nullptr));
    UIElementList none;
    EXPECT_FALSE(wizard.collectLiveElements(nullptr, nullptr, &none));
}

} // namespace uiwizardconditionstest
