/*
 * Checks how the locator picks one of several files of the same name, with a plain function
 * standing in for the alert. The fixture fills a database with four paths and installs that
 * function, which answers from the global "asked" and records there what it was given. A test sets
 * the answer, runs a search and then looks at the path returned and at how often the question
 * came. Both the global and the installed function outlive a test, so they are set before each one
 * and the function is removed after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/foundation/FNPath.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/FileLocator.h"
#include "sampler/browser/FolderStack.h"
#include "tests/support/TempHome.h"

namespace {

// The first three fields are the answer a test prepares; the others record the calls.
struct Asked
{
    int32_t answer = FileLocator::kSelect;
    int32_t select = 0;
    bool acceptFolder = false;
    int32_t count = 0;
    std::string message;
    std::vector<std::string> lines;
} asked;

// The row and the folder choice are handed back whatever the answer is, so a test can set them
// independently.
int32_t answerQuestion(const char* message, const std::vector<std::string>& lines, int32_t& selected,
                       bool& acceptFolder)
{
    ++asked.count;
    asked.message = message;
    asked.lines = lines;
    selected = asked.select;
    acceptFolder = asked.acceptFolder;
    return asked.answer;
}

class FileLocatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        asked = Asked();
        FileLocator::setQuestion(&answerQuestion);
        // Only Kick.wav exists twice; snare.wav and hat.wav have one place each and need no
        // question.
        for (const char* path : {"/s/one/Kick.wav", "/s/two/Kick.wav", "/s/two/snare.wav", "/s/three/hat.wav"}) {
            std::string text = path;
            FolderStack stack(FNPath(text.substr(0, text.rfind('/')).c_str(), kPathFolder));
            db.addFile(FNPath(path, kPathFile), -1, stack);
        }
    }
    void TearDown() override { FileLocator::setQuestion(nullptr); }

    // Turns the result into text, "null" for none, and gives back the reference it owns.
    std::string choose(FileLocator& locator, const char* name)
    {
        FPath* found = locator.chooseLocation(name, "/old/place");
        std::string text = found ? AutoBrowseDB::pathText(*found) : std::string("null");
        if (found)
            found->removeReference();
        return text;
    }

    testsupport::TempDir dir;
    AutoBrowseDB db{FNPath((dir.path() + "/autobrowse2.db").c_str(), kPathFile)};
};

TEST_F(FileLocatorTest, NoneOneOrAnExactNameTriedWithoutCase)
{
    FileLocator locator(&db);
    EXPECT_EQ(choose(locator, "missing.wav"), "null");
    EXPECT_EQ(choose(locator, "snare.wav"), "/s/two/snare.wav");
    // The stored name is in lower case, so this is found only by the search that ignores case.
    EXPECT_EQ(choose(locator, "HAT.WAV"), "/s/three/hat.wav");
    EXPECT_EQ(asked.count, 0);
}

TEST_F(FileLocatorTest, TwoFilesAskAndAnAcceptedFolderAnswersLaterSearches)
{
    FileLocator locator(&db);
    // The second row, counted from 0.
    asked.select = 1;
    asked.acceptFolder = true;
    EXPECT_EQ(choose(locator, "Kick.wav"), "/s/two/Kick.wav");
    EXPECT_EQ(asked.count, 1);
    EXPECT_EQ(asked.message, "Found multiple files named \"Kick.wav\". Please select a location:\n/old/place");
    EXPECT_EQ(asked.lines, (std::vector<std::string>{"/s/one/Kick.wav", "/s/two/Kick.wav"}));
    // If the question came again, this would give "/s/one/Kick.wav", so the unchanged result and
    // count both show that the folder answered.
    asked.select = 0;
    EXPECT_EQ(choose(locator, "Kick.wav"), "/s/two/Kick.wav"); // the accepted folder, no question
    EXPECT_EQ(asked.count, 1);
}

TEST_F(FileLocatorTest, SkipSampleAndCancel)
{
    FileLocator locator(&db);
    asked.answer = FileLocator::kSkipSample;
    EXPECT_EQ(choose(locator, "Kick.wav"), "null");
    // Skipping a sample ends that one search only; the next name is still found.
    EXPECT_EQ(choose(locator, "snare.wav"), "/s/two/snare.wav");
    asked.answer = FileLocator::kCancel;
    EXPECT_EQ(choose(locator, "Kick.wav"), "null");
    EXPECT_TRUE(locator.isSkippingAll());
    EXPECT_EQ(choose(locator, "snare.wav"), "null"); // the rest of this search is skipped
    // The two searches for Kick.wav. The last search ended before any question.
    EXPECT_EQ(asked.count, 2);
}

TEST_F(FileLocatorTest, HeadlessTheFirstFoundStands)
{
    // Without a question function the locator does not wait for anybody: it takes the first place
    // and writes the message to stderr, which is captured here.
    FileLocator::setQuestion(nullptr);
    FileLocator locator(&db);
    testing::internal::CaptureStderr();
    EXPECT_EQ(choose(locator, "Kick.wav"), "/s/one/Kick.wav");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Found multiple files named"), std::string::npos);
    // The template writes the word with an acute accent, two bytes in UTF-8, so a search with a
    // plain apostrophe would not find it.
    EXPECT_NE(std::string(FileLocator::kAlertTemplate).find("don\xC2\xB4t ask again"), std::string::npos);
}

} // namespace
