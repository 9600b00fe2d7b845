// Region XML: zones written as text and read back into a patch, with names
// and paths that need escaping, and the reader's rules on odd and damaged text.

#include <cstring>
#include <limits>
#include <string>

#include "sampler/engine/ParameterMapping.h"
#include "sampler/plugin/RegionXml.h"
#include "EditTestSupport.h"

namespace {

using edittest::SamplerFixture;

// Checks region XML by pushing text through the importer and comparing the zones that come out.
// Tests that write fill a zone in program 0 and call writeRegionXml, while readInto empties
// program 1, imports into it and gathers its zones, so reading back leaves the source zone alone
// for comparison. The document and region helpers build valid text around the part under test. The
// returned pointers belong to program 1, so the next readInto in the same test ends their use.
class RegionXmlTest : public SamplerFixture
{
protected:
    // Reads a document into an emptied program 1; the zones made there.
    std::vector<VstSample*> readInto(const std::string& text, VstSamplerXMLParser::Position* position = nullptr)
    {
        VstSamplerPatch* target = program(1);
        target->clear(false);
        // The importer's own result is not looked at, so refused or damaged text shows through the
        // zones it leaves behind.
        importRegionXml(*target, text.c_str(), int32_t(text.size()), position, false, sampler.get());
        std::vector<VstSample*> zones;
        collect(*target, zones);
        return zones;
    }
    // Child folders are gathered before the patch's own zones, depth first, so with folders in the
    // text the vector is not in document order.
    static void collect(VstSamplerPatch& patch, std::vector<VstSample*>& zones)
    {
        for (int32_t i = 0; i < patch.getChildCount(); ++i)
            collect(*patch.getChild(i), zones);
        for (int32_t i = 0; i < patch.getSampleCount(); ++i)
            zones.push_back(patch.getSample(i));
    }
    static std::string document(const std::string& body)
    {
        // The declaration is needed: the reader makes no zone from text that lacks it.
        return "<?xml version=\"1.0\"?><vst-xml version=\"1.0\">" + body + "</vst-xml>";
    }
    // A region of the file "x.wav", which exists and carries no key information.
    std::string region(const std::string& inner, const std::string& attributes = " id=\"1\" name=\"R\"")
    {
        // One wave of 100 frames serves every region in a test, so its last frame is 99.
        const std::filesystem::path file = folder / "x.wav";
        if (!std::filesystem::exists(file))
            plugintest::writeWave(file, 100);
        // The path goes in unescaped, so the fixture's folder must be free of characters that XML
        // reserves. The default attributes put an id before the name because a name standing alone
        // is not read.
        return "<region" + attributes + "><filename>" + file.string() + "</filename>" + inner + "</region>";
    }
};

TEST_F(RegionXmlTest, RoundTripKeepsHostileNamesPathsAndSettings)
{
    // Holds all five characters that XML reserves, plus text outside ASCII. Quotes and angle
    // brackets in file names need a POSIX file system.
    const std::string hostileFolder = "a\"b<c>&d'e Flügel ☃";
    std::filesystem::create_directories(folder / hostileFolder);
    const std::string file = (folder / hostileFolder / "x&y<z>\"q'.wav").string();
    // 2000 frames leave room for the range end at 1900 and the second loop's end at 1500.
    plugintest::writeWave(file, 2000);
    // The third name already looks escaped. Its ampersands must be escaped again on writing and
    // undone just once on reading, or it would come back with bare angle brackets.
    const char* names[] = {"\"quoted\" & <tagged> 'apos'", "Größe – ½ ☃", "&amp;&lt;literally&gt;"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        VstSamplerPatch* source = program(0);
        source->clear(false);
        VstSample* zone = addZone(source, name, 40, 52, 10, 100, file);
        zone->rootKey = 45;
        zone->setSampleRange(10, 1900, 0);
        zone->loops[0].mode = 1;
        zone->loops[0].start = 100;
        zone->loops[0].end = 900;
        zone->loops[0].fade = 12;
        zone->loops[1].mode = 2;
        zone->loops[1].start = 1000;
        zone->loops[1].end = 1500;
        zone->loops[1].fade = 0;
        zone->octave = 6;
        zone->tuneCoarse = -3;
        // Fine tuning and the trigger limits are held as normalized values. The checks below turn
        // them back into whole numbers, so a tiny rounding difference from the trip through text
        // does not count.
        zone->tuneFine = intToNormalized(25, -100, 100);
        zone->triggerController[0] = 64;
        zone->triggerLow[0] = intToNormalized(10, 0, 127);
        zone->triggerHigh[0] = intToNormalized(90, 0, 127);
        zone->triggerCondition[0] = 2;
        zone->triggerCondition[1] = 5;
        zone->triggerBoolean[1] = 1;
        zone->triggerLogic = 3;

        // writeRegionXml appends a bare region, so the declaration and the root element are put
        // round it here.
        std::string text = "<?xml version=\"1.0\"?><vst-xml version=\"1.0\">";
        ASSERT_TRUE(writeRegionXml(*zone, text, 7));
        text += "</vst-xml>";
        const std::vector<VstSample*> read = readInto(text);
        // Must be a fatal check, since read[0] is used next.
        ASSERT_EQ(read.size(), 1u);
        const VstSample& back = *read[0];
        EXPECT_STREQ(back.name, name);
        EXPECT_STREQ(back.getPath()->getTextPointer(), file.c_str());
        EXPECT_EQ(back.sampleStart, 10);
        EXPECT_EQ(back.sampleEnd, 1900);
        EXPECT_EQ(back.keyLow, 40);
        EXPECT_EQ(back.keyHigh, 52);
        EXPECT_EQ(back.velocityLow, 10);
        EXPECT_EQ(back.velocityHigh, 100);
        EXPECT_EQ(back.rootKey, 45);
        for (int32_t i = 0; i < 2; ++i) {
            EXPECT_EQ(back.loops[i].mode, zone->loops[i].mode) << i;
            EXPECT_EQ(back.loops[i].start, zone->loops[i].start) << i;
            EXPECT_EQ(back.loops[i].end, zone->loops[i].end) << i;
            EXPECT_EQ(back.loops[i].fade, zone->loops[i].fade) << i;
        }
        EXPECT_EQ(back.octave, 6);
        EXPECT_EQ(back.tuneCoarse, -3);
        EXPECT_EQ(normalizedToInt(back.tuneFine, -100, 100), 25);
        EXPECT_EQ(back.triggerController[0], 64);
        EXPECT_EQ(normalizedToInt(back.triggerLow[0], 0, 127), 10);
        EXPECT_EQ(normalizedToInt(back.triggerHigh[0], 0, 127), 90);
        EXPECT_EQ(back.triggerCondition[0], 2);
        EXPECT_EQ(back.triggerCondition[1], 5);
        EXPECT_EQ(back.triggerBoolean[1], 1);
        EXPECT_EQ(back.triggerLogic, 3);
    }
}

// Escaping makes the text several times longer than the value it stands for, so length limits have
// to apply to the decoded value. No file exists at this path, which also shows that path, name and
// keys survive without one.
TEST_F(RegionXmlTest, VeryLongEscapedPathsSurviveAndMissingFilesKeepTheirPath)
{
    // A path near the 1023-character limit made of characters that all need escaping.
    std::string path = "/";
    // Each pass adds 6 characters to the first slash: after 166 passes the size is 997, after 167
    // it is 1003. With the file name the path ends at 1008, under the limit. Fully escaped, one
    // group takes 26 characters.
    while (path.size() < 1000)
        path += "&<\"'>/";
    path += "s.wav";
    VstSamplerPatch* source = program(0);
    VstSample* zone = addZone(source, std::string(63, '"').c_str(), 60, 60, 0, 127, path);
    // There is no root element here: a region straight after the declaration is read too.
    std::string text = "<?xml version=\"1.0\"?>";
    ASSERT_TRUE(writeRegionXml(*zone, text, 0));
    const std::vector<VstSample*> read = readInto(text);
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(std::string(read[0]->getPath()->getTextPointer()), path);
    EXPECT_EQ(std::string(read[0]->name), std::string(63, '"'));
    EXPECT_EQ(read[0]->keyLow, 60);
}

TEST_F(RegionXmlTest, WriterLeavesOutDefaultsAndZonesWithoutPath)
{
    VstSample* zone = addZone(program(0), "Plain", 0, 127);
    zone->triggerCondition[0] = 1;
    zone->triggerController[0] = 12; // conditions alone do not make the block
    std::string text;
    ASSERT_TRUE(writeRegionXml(*zone, text, 3));
    // Searching backwards from position 0 can match only at the very start, so this is a "starts
    // with" check. It also fixes the line ends and the id before the name, the order the reader
    // relies on.
    EXPECT_EQ(text.rfind("\r\n<region id=\"3\" name=\"Plain\">\r\n<filename>", 0), 0u);
    EXPECT_EQ(text.find("<condtrig"), std::string::npos);
    EXPECT_EQ(text.find("<tune"), std::string::npos);
    EXPECT_EQ(text.find("<loop"), std::string::npos);
    // 440 * 2^((36 - 69) / 12) is about 65.406 Hz. The digits after that are left open.
    EXPECT_NE(text.find("<pitch>65.406"), std::string::npos); // key 36
    EXPECT_NE(text.find("</region>\r\n"), std::string::npos);

    zone->triggerCondition[0] = 0;
    zone->triggerCondition[2] = 3;
    // The writer appends, so the first result would otherwise still be there to match.
    text.clear();
    writeRegionXml(*zone, text, 3);
    // Condition 2 now brings the block in. Its untouched boolean is written as AND, and condition
    // 0, back at zero, gets no line.
    EXPECT_NE(text.find("<playif index=\"2\" value=\"3\" boolean=\"AND\"/>"), std::string::npos);
    EXPECT_EQ(text.find("<playif index=\"0\""), std::string::npos);

    // Taken straight from the pool and never given a path. The writer must return false without
    // adding even a partial region, and the zone is handed back to the pool by hand below.
    VstSample* bare = program(0)->getPool()->newSample(program(0));
    std::string untouched = "kept";
    EXPECT_FALSE(writeRegionXml(*bare, untouched, 1));
    EXPECT_EQ(untouched, "kept");
    program(0)->getPool()->deleteSample(bare);
}

// One document body and the zones expected from it. With zones at 0 the keys are not compared.
struct ReaderCase
{
    const char* what;
    std::string body;
    size_t zones;
    int32_t keyLow, keyHigh; // of the first zone
};

TEST_F(RegionXmlTest, ReaderCases)
{
    // With a readable file but no usable start key, the low key is 36, so an end key of 70 alone
    // gives 36 to 70. In the last case 300 is held at 127, and the end key of -4 cannot drop below
    // that, so both are 127.
    const ReaderCase cases[] = {
        {"join region makes no zone", region("<startKey>1</startKey>", " type=\"join\" name=\"J\""), 0, 0, 0},
        {"empty region makes no zone", "<region id=\"1\" name=\"E\"/>", 0, 0, 0},
        {"start key alone: one key", region("<startKey>50</startKey>"), 1, 50, 50},
        {"end key alone raises the high key", region("<endKey>70</endKey>"), 1, 36, 70},
        {"key order does not matter", region("<endKey>70</endKey><startKey>65</startKey>"), 1, 65, 70},
        {"unknown elements are entered", "<a><b><c>" + region("<startKey>5</startKey>") + "</c></b></a>", 1, 5, 5},
        {"numbers that do not parse stay absent", region("<startKey>x</startKey>"), 1, 36, 36},
        {"a missing file leaves a default zone", "<region id=\"1\" name=\"M\"><filename>/nowhere/m.wav</filename></region>", 1, 1, 127},
        {"out of range keys are held in range", region("<startKey>300</startKey><endKey>-4</endKey>"), 1, 127, 127},
    };
    for (const ReaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<VstSample*> zones = readInto(document(c.body));
        ASSERT_EQ(zones.size(), c.zones);
        if (c.zones) {
            EXPECT_EQ(zones[0]->keyLow, c.keyLow);
            EXPECT_EQ(zones[0]->keyHigh, c.keyHigh);
        }
    }
}

TEST_F(RegionXmlTest, ARegionWithoutItsFileKeepsASoundRange)
{
    // The zone keeps the range until its file is found; the file's reading
    // takes 0 and 0 as the whole file.
    struct Case
    {
        const char* what;
        const char* range;
        double start, end;
    };
    // A start of 2 with no end is treated like crossed ends and gives 0 and 0. A negative start is
    // raised to 0 on its own, leaving the end at 20.
    const Case cases[] = {
        {"a range inside the file is kept", "<start>3</start><end>40</end>", 3, 40},
        {"crossed ends", "<start>5</start><end>2</end>", 0, 0},
        {"a start without an end", "<start>2</start>", 0, 0},
        {"a negative start", "<start>-5</start><end>20</end>", 0, 20},
        {"a negative end", "<end>-7</end>", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<VstSample*> zones = readInto(
            document(std::string("<region id=\"1\" name=\"M\"><filename>/nowhere/m.wav</filename>") + c.range +
                     "</region>"));
        ASSERT_EQ(zones.size(), 1u);
        EXPECT_EQ(zones[0]->getSampleStart(), c.start);
        EXPECT_EQ(zones[0]->getSampleEnd(), c.end);
    }
    // With the file read, crossed ends are its whole length, as before.
    const std::vector<VstSample*> zones = readInto(document(region("<start>5</start><end>2</end>")));
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0]->getSampleStart(), 0.0);
    // The end is inclusive: the last of 100 frames is 99.
    EXPECT_EQ(zones[0]->getSampleEnd(), 99.0);
}

// Naming the same file three times still makes three zones, each one key above the last, starting
// at 36.
TEST_F(RegionXmlTest, RegionsWithoutKeysTakeConsecutiveKeys)
{
    const std::vector<VstSample*> zones = readInto(document(region("") + region("") + region("")));
    ASSERT_EQ(zones.size(), 3u);
    EXPECT_EQ(zones[0]->keyLow, 36);
    EXPECT_EQ(zones[1]->keyLow, 37);
    EXPECT_EQ(zones[2]->keyLow, 38);
}

TEST_F(RegionXmlTest, AttributesAreReadOnlyInTheirPlaces)
{
    // A name that is the only attribute is not read; the zone keeps its file's name.
    std::vector<VstSample*> zones = readInto(document(region("", " name=\"Lonely\"")));
    ASSERT_EQ(zones.size(), 1u);
    // The file is x.wav, and its name without the extension is used.
    EXPECT_STREQ(zones[0]->name, "x");

    // Without a root key the pitch gives it; with one the pitch is not read.
    zones = readInto(document(region("<pitch>440.0</pitch>") + region("<pitch>440.0</pitch><rootKey>50</rootKey>")));
    ASSERT_EQ(zones.size(), 2u);
    // 440 Hz is key 69.
    EXPECT_EQ(zones[0]->rootKey, 69);
    EXPECT_EQ(zones[1]->rootKey, 50);

    // A loop without attributes is a continuous sustain loop; "mode" first is not read.
    zones = readInto(document(region("<loop><start>5</start><end>50</end></loop><loop type=\"release\" mode=\"single\"/>"
                                     "<loop mode=\"reverse\"><start>1</start><end>2</end></loop>")));
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0]->loops[0].mode, 1);

    // A condition whose index is out of range is ignored from there on; what came before goes to condition 0.
    zones = readInto(document(region("<condtrig logic=\"1\"><condition value=\"7\" index=\"5\" min=\"9\"/>"
                                     "<playif index=\"1\" value=\"4\" boolean=\"OR\"/></condtrig>")));
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0]->triggerController[0], 7);
    // The attributes are taken in order: value 7 arrives before the bad index 5 and lands in
    // condition 0, while min 9 comes after it and is dropped, so the low limit stays 0.
    EXPECT_EQ(normalizedToInt(zones[0]->triggerLow[0], 0, 127), 0);
    EXPECT_EQ(zones[0]->triggerCondition[1], 4);
    EXPECT_EQ(zones[0]->triggerBoolean[1], 1);
    EXPECT_EQ(zones[0]->triggerLogic, 1);
}

// The outermost folder renames the target patch instead of adding a level. Just the nested one
// becomes a child, and each sample count covers a patch's own zones without those of its children.
TEST_F(RegionXmlTest, FoldersNameTheTargetAndMakeChildFolders)
{
    readInto(document("<folder name=\"Top &amp; &quot;Bottom&quot;\">" + region("") +
                      "<folder name=\"Inner &lt;1&gt;\">" + region("") + "</folder></folder>"));
    VstSamplerPatch* target = program(1);
    EXPECT_EQ(target->getName(), "Top & \"Bottom\"");
    ASSERT_EQ(target->getChildCount(), 1);
    EXPECT_EQ(target->getChild(0)->getName(), "Inner <1>");
    EXPECT_EQ(target->getSampleCount(), 1);
    EXPECT_EQ(target->getChild(0)->getSampleCount(), 1);
}

TEST_F(RegionXmlTest, DamagedTextIsRefusedOrStopsWithWhatWasRead)
{
    EXPECT_TRUE(readInto(region("<startKey>1</startKey>")).empty()); // no "<?xml"
    EXPECT_TRUE(readInto("").empty());
    // Shorter than the declaration's opening, so the check for it must not run past the end of the
    // text.
    EXPECT_TRUE(readInto("<?xm").empty());

    // Zones read before the damage stay.
    std::vector<VstSample*> zones = readInto(document(region("") + "<region name=\"<\"><filename>"));
    EXPECT_EQ(zones.size(), 1u);

    // Deep nesting ends the reading instead of the stack.
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<folder name=\"f\">";
    zones = readInto(document(region("") + deep + region("")));
    // The one zone is the region ahead of the folders. The region behind them is not reached,
    // because reading has ended by then.
    EXPECT_EQ(zones.size(), 1u);
    EXPECT_LE(program(1)->getChildCount(), VstSamplerPatch::kMaxChildren);

    // Unclosed regions make nothing; an entity without its end is an error.
    EXPECT_TRUE(readInto(document("<region id=\"1\" name=\"x\"><filename>/a&amp</filename></region>")).empty());
}

// Converting a double outside the 32-bit range to an integer is undefined in C++, so the writer
// has to limit the value first.
TEST_F(RegionXmlTest, FramePositionsBeyond32BitsAreHeldAtTheEndsOfTheText)
{
    struct Case
    {
        const char* what;
        double sampleEnd, loopStart, loopEnd;
        // The leading tab picks out the loop's lines from the region's own start and end, and the
        // closing bracket makes sure the number stops there.
        const char *end, *start, *loopEndText;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 2^31 is one more than the largest 32-bit value, so it is written as 2147483647. Not-a-number
    // has no nearest end and becomes 0.
    const Case cases[] = {
        {"loop end just past 2^31", 1000, 5, 2147483648.0, "<end>1000<", "\t<start>5<", "\t<end>2147483647<"},
        {"far beyond both ends", 5e9, 1e30, -3e9, "<end>2147483647<", "\t<start>2147483647<", "\t<end>-2147483648<"},
        {"not a number", -1e300, nan, 1e300, "<end>-2147483648<", "\t<start>0<", "\t<end>2147483647<"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VstSample* zone = addZone(program(0), "Far", 40, 52);
        zone->sampleEnd = c.sampleEnd;
        zone->loops[0].mode = 1;
        zone->loops[0].start = c.loopStart;
        zone->loops[0].end = c.loopEnd;
        std::string text;
        ASSERT_TRUE(writeRegionXml(*zone, text, 0));
        EXPECT_NE(text.find(c.end), std::string::npos) << text;
        EXPECT_NE(text.find(c.start), std::string::npos) << text;
        EXPECT_NE(text.find(c.loopEndText), std::string::npos) << text;
    }

    // A segment end counted from a start at the 32-bit end is read without overflow.
    const std::vector<VstSample*> zones = readInto(
        document(region("<segment><start>2147483647</start><end>2147483647</end></segment><startKey>60</startKey>")));
    ASSERT_EQ(zones.size(), 1u);
    // The start key follows the segment, so finding 60 here shows that reading went on past it.
    EXPECT_EQ(zones[0]->keyLow, 60);
}

} // namespace
