// The application's standard preferences: the undo depth whose largest value
// means unlimited, the link preference, and the preferences that flags add,
// their values moving between the preference and the application both ways,
// and their page as X shows it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/app/GApplicationPreferences.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"
#include "framework/gui/controls/ULabel.h"
#include "framework/gui/controls/ULinkView.h"
#include "framework/gui/value/UFloatValue.h"
#include "framework/gui/value/UStringValue.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"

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

struct Row
{
    std::string title;
    int32_t type;
    int32_t tag;
    std::string storage, sortKey;
    bool operator==(const Row&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Row& r)
{
    return out << r.title << "/" << r.type << "/" << r.tag << "/" << r.storage << "/" << r.sortKey;
}

std::vector<int32_t> filledTags;
void recordFill(UValue* value, int32_t code)
{
    if (code == 0)
        filledTags.push_back(value->getTag());
}

class StandardPreferences : public controllertest::PlainSchemeFixture
{
protected:
    void SetUp() override
    {
        PlainSchemeFixture::SetUp();
        filledTags.clear();
        manager = new GPreferenceManager;
    }
    void TearDown() override
    {
        manager->release();
        getDefaultPool()->removeDefaults("GApplication");
        PlainSchemeFixture::TearDown();
    }
    // The preferences of one folder in the order they were added.
    std::vector<Row> rows(const char* const* path)
    {
        CmLinkedList found;
        manager->collectPreferences(path, found);
        std::vector<Row> out;
        for (int32_t i = 0; i < found.count(); ++i) {
            auto* preference = cmCast<GPreference>(found.at(i));
            FString storage;
            preference->getStorageName(storage);
            auto* value = cmCast<GPreferenceValue>(preference);
            out.push_back({preference->getName().text(), value ? value->getType() : -1,
                           value ? value->getValue()->getTag() : -1, storage.text() ? storage.text() : "",
                           preference->getSortKey().text() ? preference->getSortKey().text() : ""});
        }
        return out;
    }
    GPreferenceValue* find(const char* const* path, const char* title)
    {
        CmLinkedList found;
        manager->collectPreferences(path, found);
        for (int32_t i = 0; i < found.count(); ++i)
            if (auto* value = cmCast<GPreferenceValue>(found.at(i)))
                if (value->getName().equals(title))
                    return value;
        return nullptr;
    }

    GPreferenceManager* manager = nullptr;
    const char* general[2] = {"General", nullptr};
    const char* editing[2] = {"Editing", nullptr};
    const char* controls[3] = {"Editing", "Controls", nullptr};
};

TEST_F(StandardPreferences, FlagsChooseThePreferencesTheirFoldersTagsAndSettings)
{
    controller->setDragDelay(0);
    addStandardPreferences(*manager, 0x1FF, false, &recordFill);
    EXPECT_EQ(rows(controls), (std::vector<Row>{{"Knob Mode", 2, 1006, "GApplicationKnob Mode", "z Controls"},
                                               {"Slider Mode", 2, 1008, "GApplicationSlider Mode", "z Controls"}}));
    EXPECT_EQ(rows(editing), (std::vector<Row>{{"Drag Delay", 3, 1007, "GApplicationDrag Delay", "edit"}}));
    EXPECT_EQ(rows(general),
              (std::vector<Row>{{"Show Tips", 0, 1000, "GApplicationShow Tips", "edit"},
                                {"Maximum Undo", 3, 1001, "GApplicationMaximum Undo", "edit"},
                                {"Auto Save", 0, 1002, "GApplication - AutosaveOnOff", "autoSave"},
                                {"Auto Save Interval", 3, 1003, "GApplication - AutosaveInterval", "autoSave"},
                                {"Maximum Backup Files", 3, 1004, "GApplication - AutosaveVersions", "autoSave"},
                                {"On Startup", 2, 1005, "GApplication - StartupAction", "startup"},
                                {"Usage Profile", 0, 1009, "GApplicationUsage Profile", "usage profile"},
                                {"Send Usage Profile to Quillmark", 6, 1011, "", "usage profile"},
                                {"Usage Profiling Info", -1, -1, "", "usage profile"}}));
    // Every value preference was filled from the application when it was built.
    for (int32_t tag : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1009, 1011})
        EXPECT_NE(std::find(filledTags.begin(), filledTags.end(), tag), filledTags.end()) << tag;
    EXPECT_EQ(controller->getDragDelay(), 200u);

    EXPECT_STREQ(find(editing, "Drag Delay")->getUnit().text(), "ms");
    EXPECT_STREQ(find(general, "Auto Save Interval")->getUnit().text(), "min");
    auto* minutes = cmCast<UFloatValue>(find(general, "Auto Save Interval")->getValue());
    ASSERT_NE(minutes, nullptr);
    EXPECT_EQ(minutes->getMinFloat(), 0.5f);
    EXPECT_EQ(minutes->getMaxFloat(), 60.0f);
    EXPECT_EQ(find(general, "Maximum Undo")->getValue()->getMax(), 100000);
    EXPECT_STREQ(find(general, "Maximum Undo")->getValue()->getClassName(), "GMaxUndoValue");
    auto* startup = cmCast<UStringListValue>(find(general, "On Startup")->getValue());
    ASSERT_NE(startup, nullptr);
    EXPECT_EQ(startup->getMax(), 5);
    EXPECT_STREQ(startup->getString(0), "Do Nothing");

    // The link opens the usage-profiling page of the settings.
    CmLinkedList found;
    manager->collectPreferences(general, found);
    auto* link = cmCast<GPrefLink>(found.at(found.count() - 1));
    ASSERT_NE(link, nullptr);
    EXPECT_STREQ(link->getTarget().text(), "https://www.quillmark.example/usage-profiling/");
}

TEST_F(StandardPreferences, BackupFilesOnlyWithAutoSaveAndFramelessStartupChoices)
{
    addStandardPreferences(*manager, 0x10 | 0x20, true, &recordFill);
    const std::vector<Row> shown = rows(general);
    ASSERT_EQ(shown.size(), 1u) << "0x10 alone adds nothing";
    EXPECT_EQ(shown[0].title, "On Startup");
    auto* startup = cmCast<UStringListValue>(find(general, "On Startup")->getValue());
    ASSERT_NE(startup, nullptr);
    EXPECT_EQ(startup->getMax(), 4) << "five choices";
    EXPECT_STREQ(startup->getString(0), "Open Last Project");
    EXPECT_TRUE(rows(editing).empty());
    EXPECT_TRUE(rows(controls).empty());
}

} // namespace applicationpreferencestest
