// The clipboard of programs and zones: copies inside one instance, the
// "vst-xml" text between instances, cut, undo and zone settings.

#include <string>

#include "sampler/files/VstPlatformHelpers.h"
#include "sampler/plugin/VstProgramClipboard.h"
#include "tests/support/XSelectionPeer.h"
#include "EditTestSupport.h"

namespace {

using edittest::SamplerFixture;

// Wraps the sampler fixture so that each test starts and ends with an empty clipboard. The
// clipboard text is shared between instances, so a document left by one test could otherwise be
// pasted by the next.
class ProgramClipboardTest : public SamplerFixture
{
protected:
    void SetUp() override
    {
        SamplerFixture::SetUp();
        clearClipboard();
    }
    void TearDown() override
    {
        clearClipboard();
        SamplerFixture::TearDown();
    }
    // Takes the instance as an argument because several tests work with two, each having its own
    // internal copy beside the shared text.
    VstSamplerClipboard& clip(VstSampler& s) { return *s.getClipboard(); }
};

TEST_F(ProgramClipboardTest, FreshInstanceHasNothingToPaste)
{
    EXPECT_FALSE(clip(*sampler).canPaste());
    EXPECT_FALSE(clip(*sampler).paste(program(0), nullptr, false, false));
}

// A second instance has no internal copy and must rebuild the zones from the text, so names full
// of markup characters have to survive both escaping and parsing. Only the two selected zones
// travel.
TEST_F(ProgramClipboardTest, ForeignInstanceImportsRegionsWithHostileNames)
{
    const std::string file = (folder / "a&b<\"c\">.wav").string();
    plugintest::writeWave(file, 500);
    const char* hostile = "Zone \"1\" <&> 'x' Größe";
    addZone(program(0), hostile, 40, 41, 0, 127, file);
    addZone(program(0), "second", 42, 43, 0, 127, file);
    addZone(program(0), "unselected", 44, 45, 0, 127, file)->setSelected(false);
    program(0)->setName("Bank & \"Lead\"");
    program(0)->selected = true;
    clip(*sampler).copy(program(0));
    const std::string& document = clip(*sampler).getLastDocument();
    // Finding the text at position 0 with rfind limited to 0 makes this a prefix test; what
    // follows "Tessel " differs from instance to instance and is left out.
    EXPECT_EQ(document.rfind("<?xml version=\"1.0\"?><vst-xml version=\"1.0\"><originator>Tessel ", 0), 0u);
    EXPECT_NE(document.find("<folder name=\"Bank &amp; &quot;Lead&quot;\">"), std::string::npos);

    other = open();
    ASSERT_TRUE(clip(*other).canPaste());
    VstSamplerPatch* target = other->getProgramPatch(3);
    ASSERT_TRUE(clip(*other).paste(target, nullptr, false, false));
    // The document's outer folder names the target; two regions came over.
    EXPECT_EQ(target->getName(), "Bank & \"Lead\"");
    ASSERT_EQ(target->getSampleCount(), 2);
    EXPECT_STREQ(target->getSample(0)->name, hostile);
    EXPECT_STREQ(target->getSample(0)->getPath()->getTextPointer(), file.c_str());
    EXPECT_EQ(target->getSample(1)->keyLow, 42);

    // The writing instance pastes its internal copy instead.
    ASSERT_TRUE(clip(*sampler).paste(program(5), nullptr, false, true));
    EXPECT_EQ(program(5)->getTotalSampleCount(), 2);
}

// The key reported by the editor is only a starting point: keys in the document override it, so
// the first paste lands on 10 and the second, whose region names no keys, on 60.
TEST_F(ProgramClipboardTest, ForeignPasteGoesToTheKeyTheEditorReports)
{
    addZone(program(0), "one", 10, 12, 0, 127, (folder / "one.wav").string());
    plugintest::writeWave(folder / "one.wav", 100);
    clip(*sampler).copy(program(0));
    other = open();
    edittest::KeyEditor editor;
    editor.key = 60;
    other->setEditorController(&editor);
    ASSERT_TRUE(clip(*other).paste(other->getProgramPatch(0), nullptr, false, false));
    ASSERT_EQ(other->getProgramPatch(0)->getSampleCount(), 1);
    // The region's own keys still apply on top of the placement.
    EXPECT_EQ(other->getProgramPatch(0)->getSample(0)->keyLow, 10);
    other->setEditorController(nullptr);

    // Without key elements the zone lands on the reported key.
    const std::string foreign = "<?xml version=\"1.0\"?><region id=\"1\" name=\"k\"><filename>" +
                                (folder / "one.wav").string() + "</filename></region>";
    // Text put straight on the clipboard, without any copy by an instance. A bare region with no
    // vst-xml element around it is accepted too.
    setClipboardText(foreign.c_str());
    other->setEditorController(&editor);
    ASSERT_TRUE(clip(*other).paste(other->getProgramPatch(1), nullptr, false, false));
    EXPECT_EQ(other->getProgramPatch(1)->getSample(0)->keyLow, 60);
    // The editor is a local object while the second instance belongs to the fixture and outlives
    // this body, so it is detached before the editor is destroyed.
    other->setEditorController(nullptr);
}

// The peer acts as another program on the X clipboard: it first reads what the sampler offers,
// then owns a document for the sampler to import.
TEST_F(ProgramClipboardTest, DocumentsGoToAndComeFromOtherProgramsOnTheXClipboard)
{
    testsupport::XSelectionPeer peer;
    if (!peer.connected())
        GTEST_SKIP() << "no X display";
    const std::string file = (folder / "mine.wav").string();
    plugintest::writeWave(file, 200);
    addZone(program(0), "mine", 40, 41, 0, 127, file);
    clip(*sampler).copy(program(0));
    const std::string document = clip(*sampler).getLastDocument();
    EXPECT_EQ(peer.read("UTF8_STRING"), document);

    // The same document from another program's instance: its originator differs, so it is imported.
    std::string theirs = document;
    const std::size_t at = theirs.find("<originator>");
    const std::size_t end = theirs.find("</originator>");
    ASSERT_NE(end, std::string::npos);
    // The range runs from the opening tag up to the closing tag, which stays in place. With its
    // own originator the sampler would paste its internal copy instead.
    theirs.replace(at, end - at, "<originator>Tessel 0x1");
    // Searching for the name with its closing quote skips the "mine" of mine.wav, so the file path
    // still leads to the wave written above.
    theirs.replace(theirs.find("mine\""), 4, "ours");
    ASSERT_TRUE(peer.own({{"UTF8_STRING", theirs}}));
    ASSERT_TRUE(clip(*sampler).canPaste());
    ASSERT_TRUE(clip(*sampler).paste(program(2), nullptr, false, false));
    ASSERT_EQ(program(2)->getSampleCount(), 1);
    // The internal copy still says "mine", so "ours" proves that the peer's text was used.
    EXPECT_STREQ(program(2)->getSample(0)->name, "ours");

    // A cut takes the clipboard back and leaves it empty for the other program too.
    clip(*sampler).cut(program(0), false);
    EXPECT_FALSE(peer.read("UTF8_STRING"));
}

// After a cut the text is gone but the internal copy remains, so canPaste cannot depend on
// clipboard text alone. The pasted zone goes behind the one that stayed, hence index 1 for "a".
TEST_F(ProgramClipboardTest, CutEmptiesTheSystemClipboardButStillPastes)
{
    addZone(program(0), "a", 10, 20);
    addZone(program(0), "b", 21, 30)->setSelected(false);
    clip(*sampler).cut(program(0), true);
    EXPECT_FALSE(hasClipboardText());
    EXPECT_EQ(program(0)->getSampleCount(), 1);
    ASSERT_TRUE(clip(*sampler).canPaste());
    ASSERT_TRUE(clip(*sampler).paste(program(0), nullptr, false, false));
    ASSERT_EQ(program(0)->getSampleCount(), 2);
    EXPECT_STREQ(program(0)->getSample(1)->name, "a");
}

// Undo exchanges the current state with the stored one, so a second call acts as a redo: the zone
// count goes 1, 2, 1, 2.
TEST_F(ProgramClipboardTest, UndoTwiceGoesBackAndForth)
{
    sampler->setChannelProgram(0, 2, true, false);
    addZone(program(2), "a", 10, 20);
    addZone(program(2), "b", 21, 30)->setSelected(false);
    clip(*sampler).deleteSelection(program(2), true);
    ASSERT_EQ(program(2)->getSampleCount(), 1);
    EXPECT_EQ(clip(*sampler).getUndoProgramNumber(), 2);
    ASSERT_TRUE(clip(*sampler).undo());
    EXPECT_EQ(program(2)->getSampleCount(), 2);
    ASSERT_TRUE(clip(*sampler).undo());
    EXPECT_EQ(program(2)->getSampleCount(), 1);
    ASSERT_TRUE(clip(*sampler).undo());
    EXPECT_EQ(program(2)->getSampleCount(), 2);
}

// A null program means the selection of every program. Program 0 loses its only zone and falls
// back to its default name, numbered from 1; program 1 keeps "c" and therefore its own name.
TEST_F(ProgramClipboardTest, DeletingEverythingRenamesOnlyEmptiedPrograms)
{
    addZone(program(0), "a", 10, 20);
    program(0)->setName("Drums");
    addZone(program(1), "b", 10, 20);
    addZone(program(1), "c", 30, 40)->setSelected(false);
    program(1)->setName("Keys");
    clip(*sampler).deleteSelection(nullptr, false);
    EXPECT_EQ(program(0)->getName(), "Program 1");
    EXPECT_EQ(program(1)->getName(), "Keys");
    EXPECT_EQ(program(1)->getSampleCount(), 1);
}

TEST_F(ProgramClipboardTest, ZoneSettingsCopyPasteAndReset)
{
    VstSample* source = addZone(program(0), "source", 10, 20);
    VstSample* target = addZone(program(0), "target", 30, 40);
    VstSample* untouched = addZone(program(0), "untouched", 50, 60);
    untouched->setSelected(false);
    // Nothing has been copied yet, so there are no settings to paste.
    EXPECT_FALSE(clip(*sampler).pasteZone(target));
    source->cutoff = 0.25f;
    // Differs from the default of 5 that the reset below brings back, so paste and reset can be
    // told apart.
    source->octave = 7;
    ASSERT_TRUE(clip(*sampler).copyZone(source));
    ASSERT_TRUE(clip(*sampler).pasteZoneToSelected(program(0)));
    EXPECT_FLOAT_EQ(target->cutoff, 0.25f);
    EXPECT_EQ(target->octave, 7);
    // The zone's own file, name and keys stay.
    EXPECT_STREQ(target->name, "target");
    EXPECT_EQ(target->keyLow, 30);
    EXPECT_NE(untouched->octave, 7);

    ASSERT_TRUE(clip(*sampler).resetZone(target));
    EXPECT_EQ(target->octave, 5);
    EXPECT_STREQ(target->name, "target");
    // Copying null fails and also drops the settings copied earlier, which is why the paste after
    // it fails although one from the same source worked before.
    EXPECT_FALSE(clip(*sampler).copyZone(nullptr));
    EXPECT_FALSE(clip(*sampler).pasteZone(target));
}

} // namespace
