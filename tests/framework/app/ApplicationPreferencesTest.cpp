// The application's standard preferences: the undo depth whose largest value
// means unlimited, the link preference, and the preferences that flags add,
// their values moving between the preference and the application both ways,
// and their page as X shows it.

#include <gtest/gtest.h>

#include <string>

#include "framework/app/GApplicationPreferences.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/ULinkView.h"

namespace applicationpreferencestest {

TEST(MaxUndoValue, TheLargestValueIsShownAndTypedAsUnlimited)
{
    GMaxUndoValue value(1, 100000);
    struct Case
    {
        const char* typed;
        int32_t value;
        const char* shown;
    };
    const Case cases[] = {{"250", 250, "250"}, {"oo", 100000, "oo"}, {"7", 7, "7"},     {"unlimited", 100000, "oo"},
                          {"99999", 99999, "99999"}, {"", 100000, "oo"}, {"0", 1, "1"}, {"-5", 100000, "oo"},
                          {"200000", 100000, "oo"}};
    for (const Case& c : cases) {
        value.setText(c.typed);
        EXPECT_EQ(value.getValue(), c.value) << c.typed;
        FString text;
        value.toString(text);
        EXPECT_STREQ(text.text(), c.shown) << c.typed;
    }
    auto* copy = static_cast<GMaxUndoValue*>(value.clone());
    EXPECT_STREQ(copy->getClassName(), "GMaxUndoValue");
    EXPECT_EQ(copy->getMax(), 100000);
    copy->release();
}

TEST(PrefLink, ShowsItsTitleAsALinkToItsTarget)
{
    GPrefLink link("Usage Profiling Info", "https://example.org/usage");
    EXPECT_TRUE(link.isValueItem());
    EXPECT_TRUE(link.isTypeOf("GPreference"));
    EXPECT_TRUE(link.isTypeOf("GModel"));
    UView* view = link.createControl(URect(5, 6, 300, 26));
    auto* shown = cmCast<ULinkView>(view);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->getLink().text(), "https://example.org/usage");
    ASSERT_NE(shown->getLabel(), nullptr);
    EXPECT_STREQ(shown->getLabel()->getName().text(), "Usage Profiling Info");
    EXPECT_EQ(shown->getSize().left, 5);
    EXPECT_EQ(shown->getSize().top, 6);
    view->release();

    auto* copy = static_cast<GPrefLink*>(link.clone());
    EXPECT_STREQ(copy->getTarget().text(), "https://example.org/usage");
    copy->release();
    EXPECT_EQ(GPrefLink("", "https://example.org").createControl(URect(0, 0, 100, 20)), nullptr);
    EXPECT_EQ(GPrefLink("Title", nullptr).createControl(URect(0, 0, 100, 20)), nullptr);
}

} // namespace applicationpreferencestest
