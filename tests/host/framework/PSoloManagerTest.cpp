// Solo and mute: the three modes, groups and links, the mutes a solo implies
// and the summary values.

#include <gtest/gtest.h>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/app/GPreference.h"
#include "framework/app/GPreferenceManager.h"
#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FDefaults.h"

#include <map>
#include <string>

#include "framework/foundation/FMessage.h"
#include "framework/gui/value/UValue.h"
#include "host/framework/PSoloManager.h"

namespace {

// Both hooks hand back the state they were asked for, so an item never declines a mute or solo and
// the states the tests read come from the manager's decisions alone.
class SoloTestItem : public PSoloItem
{
public:
    explicit SoloTestItem(std::string name) : name(std::move(name)) {}
    bool applyMute(bool on) override
    {
        ++muteCalls;
        return on;
    }
    bool applySolo(bool on) override { return on; }
    std::string name;
    int muteCalls = 0;
};

// Three independent sources A, B, C in a manager of their own.
struct SoloRig
{
    // The items are complete before the constructor body runs, so the manager can take their
    // addresses. They register in the order A, B, C, the same order in which states() prints them.
    SoloRig()
    {
        for (SoloTestItem* item : {&a, &b, &c})
            manager.addParticipant(item);
    }
    // "S" soloed, "M" muted, "s" solo-safe, "-" none, per participant.
    std::string states()
    {
        // With A soloed and the others muted by that solo the result is "S M M". Flags of one
        // participant are joined without a space, so a soloed and safe item would read "Ss".
        std::string out;
        for (SoloTestItem* item : {&a, &b, &c}) {
            std::string s;
            if (item->isSoloed())
                s += "S";
            if (item->isMuted())
                s += "M";
            if (item->isSoloSafe())
                s += "s";
            // The space is put in only once something has been written, and an item without flags
            // still yields "-", so the position in the string always tells which participant is
            // meant.
            out += (out.empty() ? "" : " ") + (s.empty() ? std::string("-") : s);
        }
        return out;
    }
    PSoloManager manager;
    SoloTestItem a{"A"}, b{"B"}, c{"C"};
};

} // namespace

TEST(PSoloManagerTest, ModesDecideWhatASecondSoloDoes)
{
    // The expected states of a row belong to one continuous run: each step starts from what the
    // step before left, so changing an earlier value usually affects the later ones too.
    struct Case
    {
        const char* name;
        int32_t mode;
        const char* afterA;    // A soloed
        const char* afterB;    // then B soloed
        const char* afterC;    // then C switched with the mode (solo on)
        const char* afterCOff; // then C switched off again
        int32_t soloCount;     // at the end
    };
    // In the exclusive row each new solo replaces the last: "S M M", then "M S M", then "M M S".
    // In the additive row the solos pile up, and switching C off leaves A and B, hence the count
    // of 2.
    const Case cases[] = {
        {"additive", PSoloManager::kAdditive, "S M M", "S S M", "S S S", "S S M", 2},
        // C began the only solo left: ending it ends the solo.
        {"exclusive", PSoloManager::kExclusive, "S M M", "M S M", "M M S", "- - -", 0},
        // C becomes safe: unmuted and out of the solo's reach; leaving safety
        // lets the running solo mute it again.
        {"solo-safe", PSoloManager::kSoloSafeSwitch, "S M M", "S S M", "S S s", "S S M", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SoloRig rig;
        // The solo-safe row runs the manager in additive mode, so A and B solo normally and give
        // "S S M". The switch mode is passed only with the calls for C below.
        rig.manager.setMode(c.mode == PSoloManager::kSoloSafeSwitch ? PSoloManager::kAdditive : c.mode);
        EXPECT_TRUE(rig.manager.setSolo(&rig.a, true));
        EXPECT_EQ(rig.states(), c.afterA);
        EXPECT_TRUE(rig.manager.setSolo(&rig.b, true));
        EXPECT_EQ(rig.states(), c.afterB);
        // The third argument is the mode for this one call. For the first two rows it equals the
        // manager's own mode, so only the solo-safe row differs from a plain setSolo here.
        EXPECT_TRUE(rig.manager.setSolo(&rig.c, true, c.mode));
        EXPECT_EQ(rig.states(), c.afterC);
        EXPECT_TRUE(rig.manager.setSolo(&rig.c, false, c.mode));
        EXPECT_EQ(rig.states(), c.afterCOff);
        EXPECT_EQ(rig.manager.getSoloCount(), c.soloCount);
        // The summaries are flags and not counts: two soloed participants give a solo count of 2
        // but a value of 1. The muted flag goes with it here because a running solo keeps C muted.
        EXPECT_EQ(rig.manager.getAnySoloed()->getValue(), c.soloCount ? 1 : 0);
        EXPECT_EQ(rig.manager.getAnyMuted()->getValue(), c.soloCount ? 1 : 0);
        // Switching everything off gives back the mutes from before the solo.
        rig.manager.deactivateAllSolo();
        // The exclusive row arrives here with no solo left, so this also shows that deactivating
        // without a running solo changes nothing.
        EXPECT_EQ(rig.states(), "- - -");
        EXPECT_EQ(rig.manager.getAnySoloed()->getValue(), 0);
        EXPECT_EQ(rig.manager.getAnyMuted()->getValue(), 0);
    }
}

TEST(PSoloManagerTest, GroupsAndLinksFollowAndTheStarterUndoesItsSolo)
{
    SoloRig rig;
    // D lies outside the rig, so states() does not print it and its flags have to be checked one
    // by one.
    SoloTestItem d{"D"};
    rig.manager.addParticipant(&d);
    // Both members point to the same list, and that list names each of them as well, so the
    // manager meets the item it started from while walking its group.
    PSoloItem::List group{&rig.a, &rig.b};
    rig.a.group = rig.b.group = &group;
    // The link is entered at both ends: A names D as a destination and D names A as a source.
    PSoloItem::List aDestinations{&d}, dSources{&rig.a};
    rig.a.destinations = &aDestinations;
    d.sources = &dSources;
    // C was muted before: its saved mute keeps it out of A's solo.
    PSoloItem::List cLink{&rig.c};
    // This extends the chain to A, D, C, so A's solo could reach C through D if C had no mute of
    // its own.
    d.destinations = &cLink;
    rig.manager.setMute(&rig.c, true);

    rig.manager.setSolo(&rig.a, true);
    EXPECT_EQ(rig.states(), "S S M");
    EXPECT_TRUE(d.isSoloed());
    // The three are A, B from its group and D over the link. C stays muted and does not count.
    EXPECT_EQ(rig.manager.getSoloCount(), 3);
    // Within the solo, unmuting C joins it.
    rig.manager.setMute(&rig.c, false);
    EXPECT_EQ(rig.states(), "S S S");
    // C did not begin the solo, so switching it off takes out C alone and the solo of A, B and D
    // runs on.
    rig.manager.setSolo(&rig.c, false);
    EXPECT_EQ(rig.states(), "S S M");

    // A began the solo: unsoloing A ends all of it, C's own mute comes back.
    rig.manager.setSolo(&rig.a, false);
    EXPECT_EQ(rig.states(), "- - M");
    // D had no mute before the solo, so it comes out with neither flag, unlike C, whose earlier
    // mute returns.
    EXPECT_FALSE(d.isSoloed());
    EXPECT_FALSE(d.isMuted());
    EXPECT_EQ(rig.manager.getSoloCount(), 0);

    // Not a participant: refused.
    SoloTestItem stranger{"X"};
    EXPECT_FALSE(rig.manager.setSolo(&stranger, true));
}

TEST(PSoloManagerTest, MutesFollowTheGroupAndTheCommandsSwitchOff)
{
    SoloRig rig;
    SoloTestItem follower{"F"};
    // The follower is registered for mutes only and is not part of states(), so it is checked on
    // its own throughout.
    rig.manager.addMuteOnly(&follower);
    PSoloItem::List group{&rig.a, &rig.b}, followers{&follower};
    rig.a.group = rig.b.group = &group;
    // Only A has followers. B shares the group but brings none along.
    rig.a.muteFollowers = &followers;

    rig.manager.setMute(&rig.a, true);
    EXPECT_EQ(rig.states(), "M M -");
    EXPECT_FALSE(follower.isMuted());
    rig.manager.setMute(&rig.a, false);
    // The setting is static and does not belong to the rig, so it is on for just the one call that
    // needs it and put back at once, before it can reach other tests.
    PSoloManager::muteGroupSources() = true;
    rig.manager.setMute(&rig.a, true);
    PSoloManager::muteGroupSources() = false;
    EXPECT_TRUE(follower.isMuted());
    // The setting is off again by now, so unmuting A leaves the follower muted. That lone mute
    // keeps the summary at 1 although A, B and C are clear.
    rig.manager.setMute(&rig.a, false);
    rig.manager.setMute(&rig.b, false);
    EXPECT_EQ(rig.states(), "- - -");
    EXPECT_EQ(rig.manager.getAnyMuted()->getValue(), 1); // the follower

    // "Unmute All" while a solo runs changes no mute; asking changes nothing.
    rig.manager.setSolo(&rig.c, true);
    const std::string soloed = rig.states();
    // The last argument tells doing from asking: true carries the command out, false only reports
    // whether it would be handled. Both answer 1 for a known command.
    EXPECT_EQ(rig.manager.interpretCommand("Edit", "Unmute All", true), 1);
    EXPECT_EQ(rig.states(), soloed);
    EXPECT_TRUE(follower.isMuted());
    EXPECT_EQ(rig.manager.interpretCommand("Edit", "Deactivate All Solo", false), 1);
    EXPECT_EQ(rig.states(), soloed);
    // Category and name must both match: a known name under "File" and an unknown name under
    // "Edit" each give 0.
    EXPECT_EQ(rig.manager.interpretCommand("File", "Unmute All", true), 0);
    EXPECT_EQ(rig.manager.interpretCommand("Edit", "Undo", true), 0);

    // A control switching a summary value off switches everything off.
    rig.manager.getAnySoloed()->setValue(0);
    rig.manager.getAnySoloed()->notifyTarget();
    EXPECT_EQ(rig.states(), "- - -");
    // No value is written before this one: the notification alone is enough to clear the
    // follower's mute.
    rig.manager.getAnyMuted()->notifyTarget();
    EXPECT_FALSE(follower.isMuted());
    EXPECT_EQ(rig.manager.getAnyMuted()->getValue(), 0);

    FMessage interpret("Interpret");
    // An "Interpret" message without an "Action" attribute is answered with -1, which sets it
    // apart from the 0 for an action the manager does not handle.
    EXPECT_EQ(rig.manager.notify(interpret), -1);
    EXPECT_TRUE(rig.manager.setSolo(&rig.a, true));
    GAction edit("Edit", "Deactivate All Solo");
    FMessage ask("CanInterpret");
    ask.setObjectAttribute("Action", &edit, false);
    // "CanInterpret" only asks, so A's solo must still be running afterwards. The same action sent
    // as "Interpret" then ends it.
    EXPECT_EQ(rig.manager.notify(ask), 1);
    EXPECT_NE(rig.states(), "- - -");
    interpret.setObjectAttribute("Action", &edit, false);
    EXPECT_EQ(rig.manager.notify(interpret), 1);
    EXPECT_EQ(rig.states(), "- - -");
    GAction file("File", "Unmute All");
    interpret.setObjectAttribute("Action", &file, false);
    EXPECT_EQ(rig.manager.notify(interpret), 0);
    FMessage other("Other");
    EXPECT_EQ(rig.manager.notify(other), 0);
}

TEST(PSoloManagerTest, WithoutParticipantsTheCommandsLeaveTheSummariesOff)
{
    // This is the shared instance, which the next tests use too, so the mode is set back to
    // additive before the test ends.
    PSoloManager& manager = PSoloManager::instance();
    EXPECT_EQ(manager.interpretCommand("Edit", "Deactivate All Solo", true), 1);
    EXPECT_EQ(manager.interpretCommand("Edit", "Unmute All", true), 1);
    EXPECT_EQ(manager.getAnySoloed()->getValue(), 0);
    EXPECT_EQ(manager.getAnyMuted()->getValue(), 0);
    ISoloManager* face = nullptr;
    // The interface speaks for the same object: a mode set through it is read back from the
    // manager. The reference that the query hands out is given back by release() at the end.
    ASSERT_EQ(manager.queryInterface(ISoloManager::kIID, reinterpret_cast<void**>(&face)), kResultOk);
    EXPECT_EQ(face->getMode(), PSoloManager::kAdditive);
    face->setMode(PSoloManager::kExclusive);
    EXPECT_EQ(manager.getMode(), PSoloManager::kExclusive);
    face->setMode(PSoloManager::kAdditive);
    face->release();
}

TEST(PSoloManagerTest, StartUpRegistersTheEditCommandsThatReachTheManager)
{
    GCommandManager& commands = *GCommandManager::getGlobal();
    PSoloManager& manager = PSoloManager::instance();
    // The item is a local while the manager lives on, so it has to be unregistered before the test
    // returns.
    SoloTestItem item("item");
    manager.addParticipant(&item);
    ASSERT_TRUE(PSoloManager::startUp());
    GCommand* unmute = commands.findCommand("Edit", "Unmute All");
    ASSERT_NE(nullptr, unmute);
    ASSERT_NE(nullptr, commands.findCommand("Edit", "Deactivate All Solo"));
    EXPECT_TRUE(manager.setMute(&item, true));
    EXPECT_TRUE(item.isMuted());
    // A fired command returns what its handler answered: 1 while the manager is reachable, and the
    // mute is gone as proof that it was carried out.
    EXPECT_EQ(1, unmute->fire(0));
    EXPECT_FALSE(item.isMuted());
    ASSERT_TRUE(PSoloManager::shutDown());
    EXPECT_TRUE(manager.setMute(&item, true));
    // The pointer is still good because shutDown leaves the command registered and takes away only
    // the handler. For the same reason the commands are removed by hand below.
    EXPECT_EQ(0, unmute->fire(0)); // no handler answers now
    EXPECT_TRUE(item.isMuted());
    manager.unmuteAll();
    manager.removeParticipant(&item);
    commands.removeCommand("Edit", "Unmute All");
    commands.removeCommand("Edit", "Deactivate All Solo");
}

TEST(PSoloManagerTest, TheMuteGroupSourcesPreferenceSitsInVstTakesTheStoredChoiceAndDecidesTheFollowers)
{
    auto* preferences = new GPreferenceManager;
    // The manager must be in place before startUp, which puts the preference into it.
    GPreferenceManager::setApplicationManager(preferences);
    FDefaults* stored = getDefaults("VST");
    ASSERT_NE(stored, nullptr);
    // The choice has to be stored before startUp as well, since the setting is expected to be on
    // right after it.
    stored->setInt("Mute Group Sources", 1); // an earlier run's choice
    ASSERT_TRUE(PSoloManager::startUp());
    // The folder path is a list of names closed by a null pointer.
    const char* const folder[] = {"VST", nullptr};
    CmLinkedList found;
    ASSERT_TRUE(preferences->collectPreferences(folder, found));
    // The pointer is fetched before the list is emptied and remains in use until the choice is
    // saved.
    auto* preference = cmCast<GPrefBoolValue>(found.at(0));
    found.removeAll();
    ASSERT_NE(preference, nullptr);
    EXPECT_STREQ(preference->getName().text(), "Group Channels: Mute Sources as well");
    EXPECT_TRUE(PSoloManager::muteGroupSources());

    SoloRig rig;
    SoloTestItem follower{"F"};
    rig.manager.addMuteOnly(&follower);
    PSoloItem::List followers{&follower};
    rig.a.muteFollowers = &followers;
    rig.manager.setMute(&rig.a, true);
    EXPECT_TRUE(follower.isMuted()) << "on: the followers go with it";
    rig.manager.setMute(&rig.a, false);
    // Both items start unmuted again, so a mute found on the follower after the switch could only
    // come from the new setting.
    rig.manager.setMute(&follower, false);
    // The change takes effect at once. Only saveDefaults further down is relied on to write it to
    // the stored defaults.
    preference->getValue()->updateValue(0); // as its check box sets it
    EXPECT_FALSE(PSoloManager::muteGroupSources());
    rig.manager.setMute(&rig.a, true);
    EXPECT_FALSE(follower.isMuted()) << "off: the followers stay";
    rig.manager.setMute(&rig.a, false);
    preference->saveDefaults();
    EXPECT_EQ(stored->getInt("Mute Group Sources"), 0);

    ASSERT_TRUE(PSoloManager::shutDown());
    // The application manager is cleared before the release, so the global pointer never names an
    // object that is gone.
    GPreferenceManager::setApplicationManager(nullptr);
    preferences->release();
    GCommandManager& commands = *GCommandManager::getGlobal();
    commands.removeCommand("Edit", "Unmute All");
    commands.removeCommand("Edit", "Deactivate All Solo");
}
