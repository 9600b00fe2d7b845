// The editor's output configuration as the user meets it through the alert
// hook (what is asked, what each answer stores), the limits the sampler puts
// on stored numbers when it opens, the version text and the memory warning.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "framework/persistence/FAlertHook.h"
#include "sampler/files/SampleMemory.h"
#include "sampler/files/VstPlatformHelpers.h"
#include "tests/sampler/editor/EditorFixture.h"

namespace editorservicestest {

// Every question asked, answered from the script (then the first button).
struct ScriptedAlerts
{
    // Static because the hook is a bare function pointer with no object behind it. Objects alive
    // at the same time would share both lists, so each test ends one script before it begins the
    // next.
    static inline std::vector<std::string> asked;
    static inline std::deque<int32_t> answers;
    // Records the message alone. A null message goes in as an empty string, so the count of alerts
    // stays right.
    static int32_t answer(const char* message, const char*, const char*, const char*, bool*)
    {
        asked.emplace_back(message ? message : "");
        // An unscripted question is answered 1 and raises no failure, so a test that expects
        // silence has to check `asked` as well.
        if (answers.empty())
            return 1;
        const int32_t a = answers.front();
        answers.pop_front();
        return a;
    }
    ScriptedAlerts(std::deque<int32_t> script)
    {
        // Clears what an earlier script in this process left behind.
        asked.clear();
        answers = std::move(script);
        // Taken before the hook is replaced, so the destructor can put it back even when a failed
        // ASSERT leaves the test early.
        previous = getQuestionAlertFunction();
        setQuestionAlertFunction(&answer);
    }
    ~ScriptedAlerts() { setQuestionAlertFunction(previous); }
    FQuestionAlertFunction previous;
};

struct Outputs
{
    // Counts of buses, not channels: a mono bus takes 1 channel, a stereo bus 2 and a 5.1 bus 6,
    // so {4, 4, 1} is 4 + 8 + 6 = 18 channels.
    int32_t mono, stereo, surround;
    bool operator==(const Outputs&) const = default;
};

class EditorServices : public editortest::EditorFixture
{
protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        editor = makeEditor();
        // Kept as a copy, because TearDown, `stored` and `store` all address the settings by this
        // name.
        group = sampler->getSettingsGroupName();
    }
    // The next sampler of the process opens with the defaults again.
    void TearDown() override
    {
        getDefaultPool()->removeDefaults(group.c_str());
        EditorFixture::TearDown();
    }
    Outputs stored()
    {
        // Starts from -1, a count no test expects to be stored, so a number that was never read
        // can't pass for a real 0.
        Outputs o{-1, -1, -1};
        VstSettingsGroup store(group.c_str());
        store.findInt("numMonoOutputs", o.mono);
        store.findInt("numStereoOutputs", o.stereo);
        store.findInt("num51Outputs", o.surround);
        return o;
    }
    // Writes straight to the settings group, past the editor's checks and questions, to give a
    // test its starting point.
    void store(Outputs o)
    {
        VstSettingsGroup s(group.c_str());
        s.setInt("numMonoOutputs", o.mono);
        s.setInt("numStereoOutputs", o.stereo);
        s.setInt("num51Outputs", o.surround);
    }
    TesselEditor* editor = nullptr;
    std::string group;
};

TEST_F(EditorServices, ConfigureOutputsAsksBeforeItStoresAndRefusesWhatTheVoicesCannotRender)
{
    store({4, 4, 1});
    {
        ScriptedAlerts alerts({});
        EXPECT_TRUE(editor->configureOutputs(4, 4, 1)) << "the running numbers";
        EXPECT_TRUE(alerts.asked.empty());
    }
    // {0, 64, 0} needs 128 channels and {0, 0, 11} needs 66, both over 64. {-2, 4, 1} would add up
    // to a harmless 12, so it shows that a negative count is refused by itself.
    for (const Outputs refused : {Outputs{0, 0, 0}, Outputs{0, 64, 0}, Outputs{-2, 4, 1}, Outputs{0, 0, 11}}) {
        SCOPED_TRACE(refused.stereo * 100 + refused.surround);
        ScriptedAlerts alerts({});
        EXPECT_FALSE(editor->configureOutputs(refused.mono, refused.stereo, refused.surround));
        ASSERT_EQ(alerts.asked.size(), 1u) << "one alert, no question";
        if (refused == Outputs{0, 0, 0})
            EXPECT_EQ(alerts.asked[0], "At least one output is required.");
        EXPECT_EQ(stored(), (Outputs{4, 4, 1}));
    }
    {
        ScriptedAlerts alerts({2}); // "Cancel"
        EXPECT_FALSE(editor->configureOutputs(2, 8, 0));
        EXPECT_EQ(alerts.asked, std::vector<std::string>{"Are you sure you want to change the number of outputs?"});
        EXPECT_EQ(stored(), (Outputs{4, 4, 1}));
    }
    // The second 1 answers the reload notice, which comes through the same hook as the question.
    ScriptedAlerts alerts({1, 1});
    EXPECT_TRUE(editor->configureOutputs(2, 8, 0));
    EXPECT_EQ(alerts.asked, (std::vector<std::string>{"Are you sure you want to change the number of outputs?",
                                                      "Please reload Tessel to apply the changes."}));
    EXPECT_EQ(stored(), (Outputs{2, 8, 0}));
    int32_t userChange = 0;
    EXPECT_TRUE(VstSettingsGroup("configuration").findInt("OutputsUserChange", userChange));
    EXPECT_EQ(userChange, 1);
    // The new stereo count of 8 is only stored; the open sampler still reports 4.
    EXPECT_EQ(sampler->getOutputCount(1), 4) << "the running plug-in keeps its buses";
}

// A bank that needs 8 stereo outputs: the three buttons and what each stores;
// a refused follow-up question still loads the bank.
TEST_F(EditorServices, ABankNeedingOtherOutputsAnswersByTheButtonChosen)
{
    struct Case
    {
        std::deque<int32_t> script;
        int32_t answer;
        Outputs kept;
    };
    // The first number answers the bank question, the second the "Are you sure" question and the
    // third the reload notice. In the {1, 2} row the cancelled change turns the result from 2 into
    // 0 and nothing is stored.
    const Case cases[] = {
        {{1, 1, 1}, 2, {0, 8, 0}}, // load, apply on reload
        {{2, 1, 1}, 1, {0, 8, 0}}, // don't load, apply on reload
        {{3}, 0, {4, 4, 1}},       // don't apply, but load it
        {{1, 2}, 0, {4, 4, 1}},    // the follow-up question cancelled: loads unchanged
        {{2, 2}, 1, {4, 4, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.front() * 10 + c.answer);
        // Needed in each round, since the first two rows leave {0, 8, 0} stored.
        store({4, 4, 1});
        ScriptedAlerts alerts(c.script);
        EXPECT_EQ(editor->confirmOutputConfiguration(0, 8, 0), c.answer);
        EXPECT_EQ(stored(), c.kept);
        ASSERT_FALSE(alerts.asked.empty());
        EXPECT_EQ(alerts.asked[0], "The bank you are trying to load requires a different output configuration:\n"
                                   "\t=> 0  Mono\n\t=> 8  Stereo\n\t=> 0  5.1\n"
                                   "The current configuration is:\n\t=> 4  Mono\n\t=> 4  Stereo\n\t=> 1  5.1\n"
                                   "Do you want to apply the new output configuration?");
    }
    // Comes after the loop, whose rows need the question to be asked.
    editor->setPluginFormat(kVsFormatReWire);
    ScriptedAlerts alerts({});
    EXPECT_EQ(editor->confirmOutputConfiguration(0, 8, 0), 0);
    EXPECT_TRUE(alerts.asked.empty()) << "never asked under ReWire";
}

TEST_F(EditorServices, TheVersionTextIsThePluginsVendorVersion)
{
    std::string text;
    editor->formatVersionText(text);
    EXPECT_EQ(text.rfind("3.5.0.593 - Built on ", 0), 0u) << text;
    // "Dec 17 2026": month, day and year, one blank each.
    const std::string date = text.substr(std::string("3.5.0.593 - Built on ").size());
    EXPECT_EQ(date.find("  "), std::string::npos) << date;
    // Three letters, a blank, the day, a blank and four digits make 10 characters for a one-digit
    // day and 11 for a two-digit one.
    EXPECT_EQ(date.size() >= 10 && date.size() <= 11, true) << date;
    // The same version packed in decimal: 3, 05, 00 and 593 side by side.
    EXPECT_EQ(host.dispatch(vst::effGetVendorVersion), 30500593);
}

TEST_F(EditorServices, TheMemoryWarningComesOncePerProcess)
{
    ScriptedAlerts alerts({});
    // The first call below must be the first warning of the whole process, so another test showing
    // it earlier would break this one.
    SampleMemory::instance().raiseLowMemoryFlag();
    EXPECT_TRUE(editor->showOutOfRamWarning());
    EXPECT_FALSE(editor->showOutOfRamWarning());
    ASSERT_EQ(alerts.asked.size(), 1u);
    EXPECT_EQ(alerts.asked[0], "Out of physical RAM - the OS is now going to swap out memory.\n"
                               "Please reduce the 'Preload into RAM' value on the Options Page.");
    // Nor from the editor's periodic refresh, nor from another editor.
    editor->updateStatusDisplay();
    EXPECT_EQ(alerts.asked.size(), 1u);
}

// Stored numbers reach the sampler when it opens; numbers beyond the voices'
// 64 channels, negative ones or none at all leave the defaults.
TEST(StoredOutputs, ASamplerOpensWithTheStoredNumbersWithinTheLimits)
{
    editortest::NoPluginGlobals noGlobals;
    testsupport::TempHome home;
    struct Case
    {
        Outputs stored;
        int32_t channels;
    };
    // {2, 1, 2} gives 2 + 2 + 12 = 16, and {64, 0, 0} sits exactly on the limit and is taken. {0,
    // 40, 0} would need 80 channels, so it falls back to the default 18.
    const Case cases[] = {
        {{0, 8, 0}, 16}, {{2, 1, 2}, 16}, {{64, 0, 0}, 64}, {{0, 40, 0}, 18}, {{-1, 4, 1}, 18}, {{0, 0, 0}, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.mono * 10000 + c.stored.stereo * 100 + c.stored.surround);
        VstTestHost host;
        auto* sampler = new VstSamplerEdit(VstTestHost::hostCallback());
        host.attach(sampler->getAeffect());
        // Written between construction, which supplies the group name, and `start`, after which
        // the numbers are expected to be in force.
        VstSettingsGroup s(sampler->getSettingsGroupName().c_str());
        s.setInt("numMonoOutputs", c.stored.mono);
        s.setInt("numStereoOutputs", c.stored.stereo);
        s.setInt("num51Outputs", c.stored.surround);
        host.start();
        EXPECT_EQ(sampler->getAeffect()->numOutputs, c.channels);
        // 18 channels stands for the defaults here, with 4 + 4 + 1 = 9 buses. A new row whose
        // accepted numbers also add up to 18 channels would need its own bus count.
        EXPECT_EQ(sampler->getBusCount(), c.channels == 18 ? 9 : c.stored.mono + c.stored.stereo + c.stored.surround);
        // Done while the sampler still exists to give its group name, and so that the next row
        // starts without these numbers.
        getDefaultPool()->removeDefaults(sampler->getSettingsGroupName().c_str());
        delete sampler;
    }
}

} // namespace editorservicestest
