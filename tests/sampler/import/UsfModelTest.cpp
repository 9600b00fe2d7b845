/*
 * Builds small banks, programs, voices and envelopes by hand and checks what their getters report
 * after each change. Programs form a chain in which a zone reads values from its ancestors,
 * folders hold samples, and voices point at one or two of them. Statements within a test depend on
 * the ones before, as later expectations rest on values set earlier. The log's output and indent
 * are static, so the log test resets them before it ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfEnv.h"
#include "sampler/import/UsfList.h"
#include "sampler/import/UsfLog.h"
#include "sampler/import/UsfVoice.h"
#include "tests/support/TempHome.h"

namespace {

// The folder makes the sample, so callers don't delete the returned pointer.
UsfSamp* sample(UsfFolder* folder, const char* name, uint32_t length, int32_t index = -1)
{
    UsfSamp* s = folder->newSample(name);
    s->channels = 1;
    s->sampleRate = 44100;
    s->setRange(length, 0, 0);
    s->setIndex(index);
    return s;
}

} // namespace

TEST(UsfModel, InheritanceAlongTheChain)
{
    UsfBank bank;
    UsfProg* program = bank.newProgram("P");
    UsfProg* group = program->newChild("G");
    UsfProg* zone = group->newChild(nullptr);
    int32_t low, high;
    // Nothing has set a range yet, so the whole keyboard comes back.
    zone->getKeyRange(low, high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(0, 127));
    group->setKeyRange(36, 60);
    zone->setKeyRange(48, 96);
    // Ranges along the chain intersect: 36-60 on the group and 48-96 on the zone leave 48-60.
    zone->getKeyRange(low, high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(48, 60));

    group->setVolume(0.5f);
    zone->setVolume(0.5f);
    // Volumes multiply down the chain, 0.5 * 0.5 = 0.25. The negative program volume below must
    // give 0, not -0.25.
    EXPECT_FLOAT_EQ(zone->getTotalVolume(), 0.25f);
    program->setVolume(-1.0f);
    EXPECT_FLOAT_EQ(zone->getTotalVolume(), 0.0f);

    EXPECT_FLOAT_EQ(zone->getAmpEnvelopeDepth(), 1.0f);
    EXPECT_EQ(zone->getFilter().cutoff, 20000.0f);
    program->setFilter(1, 24, 800.0f, 0.5f, true);
    EXPECT_EQ(zone->getFilter().cutoff, 800.0f);
    // Tuning adds up, unlike the filter, which the zone takes over from the program: 100 - 30 =
    // 70.
    group->setTune(100);
    zone->setTune(-30);
    EXPECT_EQ(zone->getTotalTune(), 70);
    // A release trigger of -1 on the zone gives way to the group's 1.
    zone->setReleaseTrigger(-1);
    group->setReleaseTrigger(1);
    EXPECT_EQ(zone->getReleaseTrigger(), 1);
    program->addKeySwitch(36, 36);
    zone->addReleaseDimension(1);
    // A zone lists its own dimension first and the program's after it. An index past the end gives
    // null, so callers can loop until then.
    ASSERT_EQ(zone->getDimensionCount(), 2);
    EXPECT_EQ(zone->getDimension(0)->source, kUsfSourceNoteOff);
    EXPECT_EQ(zone->getDimension(1)->source, kUsfSourceKeySwitch);
    EXPECT_EQ(zone->getDimension(2), nullptr);
    UsfEnv* amp = program->newEnvelope(kUsfEnvGiga, 0);
    EXPECT_EQ(zone->getAmpEnvelope(), amp);
    // getAmpEnvelope() searches up the chain, but hasParameter() answers for the node alone.
    EXPECT_TRUE(program->hasParameter(kUsfAmpEnvelope));
    EXPECT_FALSE(zone->hasParameter(kUsfAmpEnvelope));

    bank.newProgram("Q");
    EXPECT_EQ(bank.getName(), nullptr);
}

TEST(UsfModel, VoiceValuesAndSampleNames)
{
    UsfBank bank;
    UsfFolder* folder = bank.newFolder("Bank", nullptr);
    UsfSamp* piano = sample(folder, "Piano C3", 100, 37);
    piano->fineTune = 20;
    piano->tuneOffset = 1200;
    UsfVoice voice;
    voice.addSample(piano);
    // Without a tune of its own the voice derives one from the sample: 20 - 1200 = -1180. A tune
    // of 0 counts as set; kNoTune is what brings the derived value back.
    EXPECT_EQ(voice.getTune(), -1180);
    voice.setTune(0);
    EXPECT_EQ(voice.getTune(), 0);
    voice.setTune(UsfVoice::kNoTune);
    EXPECT_EQ(voice.getTune(), -1180);

    char name[32];
    // A buffer of 8 leaves 7 characters and the terminator, so the name is cut to "Piano" to keep
    // room for the suffix. Index 37 is "11" in base 36: 1 * 36 + 1.
    EXPECT_EQ(voice.makeSampleName(-1, name, 8), 7);
    EXPECT_STREQ(name, "Piano11");
    UsfSamp* unnumbered = sample(folder, "Piano C3", 100);
    UsfVoice other;
    other.addSample(unnumbered);
    other.makeSampleName(-1, name, 8);
    EXPECT_STREQ(name, "Piano0/");

    UsfSamp* pad = sample(folder, "Pad", 100);
    pad->channels = 2;
    UsfVoice stereo;
    stereo.addSample(pad);
    EXPECT_EQ(stereo.makeSampleName(1, name, 32), 5);
    EXPECT_STREQ(name, "Pad-R");
    // A two-channel sample has sides 0 and 1; asking for side 2 yields length 0.
    EXPECT_EQ(stereo.makeSampleName(2, name, 32), 0);

    // Three spellings of the side mark. Index -1 must give the shared name without it, and index 1
    // the right sample's name unchanged.
    const char* pairs[][2] = {{"Str-L", "Str-R"}, {"Str (L)", "Str (R)"}, {"StrL", "StrR"}};
    for (const auto& p : pairs) {
        UsfVoice two;
        two.addSample(sample(folder, p[0], 10));
        two.addSample(sample(folder, p[1], 10));
        EXPECT_EQ(two.addSample(piano), 2); // a third is refused
        two.makeSampleName(-1, name, 32);
        EXPECT_STREQ(name, "Str") << p[0];
        two.makeSampleName(1, name, 32);
        EXPECT_STREQ(name, p[1]);
    }

    UsfVoice empty;
    EXPECT_EQ(empty.makeSampleName(-1, name, 32), 5);
    EXPECT_STREQ(name, "dummy");

    char path[64];
    // The returned size counts the terminator: 13 characters give 14. A buffer that is too small
    // gives -1.
    EXPECT_EQ(piano->getFullPath(path, sizeof path), int32_t(std::strlen("Bank/Piano C3") + 1));
    EXPECT_STREQ(path, "Bank/Piano C3");
    EXPECT_EQ(piano->getFullPath(path, 5), -1);
    UsfSamp loose;
    EXPECT_EQ(loose.getFolderPath(path, sizeof path), 0);
    loose.setNameAndExtension("kick.wav", nullptr);
    EXPECT_STREQ(loose.getName(), "kick");
    EXPECT_STREQ(loose.extension, "wav");
    loose.setNameAndExtension("snare", ".aiff");
    EXPECT_STREQ(loose.extension, "aif");
}

// Passing null starts the walk and passing a sample yields the one after it, so an empty folder
// before or between others must not end the loop early.
TEST(UsfModel, BankWalksSamplesPastEmptyFolders)
{
    UsfBank bank;
    bank.newFolder("empty", nullptr);
    UsfFolder* a = bank.newFolder("a", nullptr);
    bank.newFolder("empty2", nullptr);
    UsfFolder* b = bank.newFolder("b", nullptr);
    sample(a, "1", 1);
    sample(b, "2", 1);
    sample(b, "3", 1, 7);
    std::string walked;
    for (UsfSamp* s = bank.nextSample(nullptr); s; s = bank.nextSample(s))
        walked += s->getName();
    EXPECT_EQ(walked, "123");
    EXPECT_EQ(bank.getSampleCount(), 3);
    EXPECT_EQ(b->findSampleByIndex(7)->getName(), std::string("3"));
    EXPECT_EQ(bank.findFolder("b"), b);
}

TEST(UsfModel, SamplesWithoutFolderBelongToTheirVoices)
{
    // Two voices that share a sample made by one of them: each can go first.
    for (bool copyFirst : {false, true}) {
        auto* made = new UsfVoice();
        UsfSamp* s = made->newSample();
        s->channels = 1;
        auto* copy = new UsfVoice();
        // The copy points at the same sample instead of cloning it. Whichever voice is deleted
        // first must leave the sample alive, or the next read touches freed memory; the second
        // delete is the last use.
        copy->copyFrom(*made);
        EXPECT_EQ(copy->getSample(0), s);
        delete (copyFirst ? copy : made);
        EXPECT_EQ((copyFirst ? made : copy)->getSample(0)->channels, 1);
        delete (copyFirst ? made : copy);
    }
    UsfVoice full;
    full.newSample();
    full.newSample();
    // A voice holds two samples at most, so the third request returns null.
    EXPECT_EQ(full.newSample(), nullptr);
}

TEST(UsfEnvelope, StagesConvertByFormat)
{
    const struct
    {
        int32_t format;
        int32_t kind;
        float raw;
        bool first;
        double seconds;
    } times[] = {
        {kUsfEnvAkai, kUsfStageAttack, 0, true, 0.0},
        {kUsfEnvAkai, kUsfStageAttack, 99, true, 9.8},
        {kUsfEnvKurzweil, kUsfStageAttack, 255, true, 60.0},
        {kUsfEnvKurzweil, kUsfStageDecay, 10, false, 0.15},
        {kUsfEnvSoundFont, kUsfStageRelease, 250, true, 0.25},
        {kUsfEnvGiga, kUsfStageRelease, 100, true, 60.0},
    };
    for (const auto& t : times) {
        // Rows with `first` false get a delay stage in front, as a stage's time may depend on its
        // position. The stage under test is therefore read as the last one.
        UsfEnv env(t.format, 0);
        if (!t.first)
            env.addStage(kUsfStageDelay, 0, 0);
        env.addStage(t.kind, 0, t.raw);
        EXPECT_NEAR(env.getStageTime(env.getStageCount() - 1), t.seconds, t.seconds * 0.01 + 1e-6)
            << t.format << " " << t.raw;
    }
    UsfEnv emu(kUsfEnvEmu3, 0);
    EXPECT_FLOAT_EQ(emu.convertLevel(127), 1.0f);

    UsfEnv env(kUsfEnvSoundFont, 0);
    for (int i = 0; i < 7; ++i)
        env.addStage(i % 2 ? kUsfStageDecay : kUsfStageHold, float(i % 2), 100);
    // The loop puts Hold at even and Decay at odd indices, so index 6 is Hold. An eighth stage
    // must not overwrite it.
    EXPECT_EQ(env.addStage(kUsfStageRelease, 0, 100), 7);
    EXPECT_EQ(env.getStageKind(6), kUsfStageHold);

    UsfEnv seven(kUsfEnvSoundFont, 0);
    // addStageTo() takes the time before the level, the reverse of addStage(), and the level is
    // the one the stage ends at.
    for (int i = 0; i < 6; ++i)
        seven.addStageTo(i % 2 ? kUsfStageDecay : kUsfStageHold, 100, 0.5f, 0);
    EXPECT_EQ(seven.addStageTo(kUsfStageRelease, 100, 0.25f, 0), 7);
    EXPECT_FLOAT_EQ(seven.getStageLevel(6), 0.5f); // its start; no record holds its end

    UsfEnv mods(kUsfEnvSoundFont, 0);
    // A modulation with amount 0 and one with source 0xFFFF are both dropped.
    mods.addMod(kUsfSourceVelocity, 0, 0.0f);
    mods.addMod(0xFFFF, 0, 1.0f);
    EXPECT_EQ(mods.getModCount(), 0);
}

TEST(UsfEnvelope, NamedStagesScanForward)
{
    UsfEnv env(kUsfEnvSoundFont, 0);
    env.addStage(kUsfStageAttack, 0, 500);
    env.addStage(kUsfStageDecay, 1, 200);
    env.addStage(kUsfStageRelease, 0.5f, 300);
    float levels[5], times[5];
    ASSERT_EQ(env.readNamedStages("ADR", levels, times), 3);
    EXPECT_FLOAT_EQ(times[0], 0.5f);
    EXPECT_FLOAT_EQ(levels[1], 1.0f);
    EXPECT_FLOAT_EQ(levels[2], 0.5f);
    EXPECT_FLOAT_EQ(times[2], 0.3f);
    // Each letter looks for its stage after the last match. No Hold follows the Decay, so that
    // search runs to the end and the Release is no longer found either: both slots read level 1
    // and time 0.
    ASSERT_EQ(env.readNamedStages("ADHR", levels, times), 4);
    EXPECT_FLOAT_EQ(levels[2], 1.0f);
    EXPECT_FLOAT_EQ(times[2], 0.0f);
    EXPECT_FLOAT_EQ(levels[3], 1.0f);
    EXPECT_FLOAT_EQ(times[3], 0.0f);
    EXPECT_EQ(env.getSustainStage(), 2);
}

TEST(UsfList, ReadsByPositionWithACursor)
{
    UsfList list;
    EXPECT_EQ(list.add("a"), 0);
    EXPECT_EQ(list.add("b"), 1);
    EXPECT_STREQ(list.getAt(2), "");
    list.add("c");
    list.add("b");
    // Reads step forward, go back and then skip ahead, so a cursor left at the wrong entry would
    // show. The duplicate "b" keeps its own position.
    EXPECT_STREQ(list.getAt(0), "a");
    EXPECT_STREQ(list.getAt(1), "b");
    EXPECT_STREQ(list.getAt(2), "c");
    EXPECT_STREQ(list.getAt(1), "b");
    EXPECT_STREQ(list.getAt(3), "b");
    list.clear();
    EXPECT_EQ(list.getCount(), 0);
    // The last read left the cursor at position 3; after clear() it must not reach a removed
    // entry.
    EXPECT_STREQ(list.getAt(0), "");
}

TEST(UsfLog, TracesOnlyToAnOpenOutput)
{
    testsupport::TempDir dir;
    UsfLog log;
    log.trace("%s %d", "nothing", 1); // no output: nothing to write, nothing to fail
    UsfLog::setIndent(127);
    UsfLog::setIndent(128);
    EXPECT_EQ(UsfLog::getIndent(), 127);
    UsfLog::setIndent(2);
    const std::string file = dir.path() + "/trace.txt";
    ASSERT_TRUE(UsfLog::openOutput(file.c_str()));
    // The argument holds format specifiers that must come out as plain text; formatting the
    // finished line again would act on them.
    log.trace("value %s", "%n%s");
    UsfLog::openOutput(nullptr);
    UsfLog::setIndent(0);
    // Binary mode keeps the "\r\n" as written, so the ending can be compared on every platform.
    FILE* f = std::fopen(file.c_str(), "rb");
    char line[64] = {};
    std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    EXPECT_STREQ(line, "  value %n%s\r\n");
}
