// The browser bridge starts programs directly: fake xdg-open, xdg-email,
// xdg-mime and a fake browser on PATH record the arguments they were given,
// so outside text shows up as exactly one argument, never as shell text.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "framework/core/CmLinkedList.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FRegistry.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/GHTMLBrowser.h"
#include "tests/support/FakeProgram.h"
#include "tests/support/TempHome.h"

namespace {

using Args = std::vector<std::string>;

using testsupport::writeRecorder;

class HTMLBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        bin = dir.path() + "/bin";
        ::mkdir(bin.c_str(), 0755);
        record = dir.path() + "/record";
        for (const char* name : {"xdg-open", "xdg-email", "fakebrowser"})
            writeRecorder(bin + "/" + name, record);
        std::ofstream mime(bin + "/xdg-mime");
        // Each run appends one "asked" line, so the file counts the queries. The desktop file name
        // is printed only for the exact arguments "query default text/html"; anything else gets no
        // answer.
        mime << "#!/bin/sh\necho asked >> '" << dir.path() << "/mime-asked'\n"
             << "[ \"$*\" = 'query default text/html' ] && echo fake-browser.desktop\n";
        // Closing flushes the script to disk. Left open, it could be run while still empty, and
        // Linux refuses to execute a file that is open for writing.
        mime.close();
        ::chmod((bin + "/xdg-mime").c_str(), 0755);
        oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        FPath key("Software/Classes/HtmlDefBrowser/shell/open/command/", kPathFile);
        FRegistry::deleteRegistryValue(0, &key);
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }

    // The recorded program and arguments, once the detached program wrote them.
    Args recorded()
    {
        // Links open without waiting for the program, so the record may appear late. Ten seconds
        // is only the upper limit: the loop returns as soon as there is something to read.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Args out = testsupport::readRecord(record);
            if (!out.empty()) {
                ::unlink(record.c_str());
                return out;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Equal to no expected list, so a launch that never happened shows up readably in the
        // failed comparison.
        return {"<nothing started>"};
    }

    testsupport::TempHome home;
    testsupport::TempDir dir;
    std::string bin, record, oldPath;
};

// A shell would split or expand each of these in its own way: spaces and both quote kinds, a
// command separator, two forms of command substitution, and a closing quote followed by &. Later
// tests pick entries by index, so keep the order.
const char* const kHostileUrls[] = {
    "http://example.org/a b?q=\"x\"&y='z'",
    "http://example.org/;touch${IFS}/tmp/pwned;",
    "http://example.org/$(touch /tmp/pwned)`id`",
    "http://example.org/\" & echo hi & \"",
};

TEST_F(HTMLBrowser, UrlsReachTheOpenerAsOneArgument)
{
    GHTMLBrowser browser(3);
    EXPECT_TRUE(browser.getBrowserCommand().isEmpty());
    for (const char* url : kHostileUrls) {
        ASSERT_TRUE(browser.openUrl(url));
        EXPECT_EQ(recorded(), (Args{"xdg-open", url}));
    }
    EXPECT_FALSE(browser.openUrl("--help")) << "never an option of the program";
}

TEST_F(HTMLBrowser, RegistryCommandLosesItsPlaceholderAndGetsTheUrl)
{
    FPath key("Software/Classes/HtmlDefBrowser/shell/open/command/", kPathFile);
    // Kind 0 takes its command from this value. "<bin>/fakebrowser %1" becomes
    // "<bin>/fakebrowser": the placeholder goes together with the space before it, and the URL
    // follows as a separate argument.
    ASSERT_TRUE(FRegistry::writeRegistryString(0, &key, (bin + "/fakebrowser %1").c_str()));
    GHTMLBrowser browser(0);
    EXPECT_EQ(std::string(browser.getBrowserCommand().text()), bin + "/fakebrowser");
    ASSERT_TRUE(browser.openUrl(kHostileUrls[2]));
    EXPECT_EQ(recorded(), (Args{"fakebrowser", kHostileUrls[2]}));
}

TEST_F(HTMLBrowser, DesktopProgramForHtmlIsFoundWithoutATemporaryFile)
{
    const std::string data = dir.path() + "/data";
    ::mkdir(data.c_str(), 0755);
    ::mkdir((data + "/applications").c_str(), 0755);
    // The file name must match what the fake xdg-mime prints. The unnamed stream is destroyed at
    // the end of the statement, so the entry is complete before any lookup.
    std::ofstream(data + "/applications/fake-browser.desktop")
        << "[Desktop Entry]\nName=Fake\nExec=" << bin << "/fakebrowser %u\n";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    // A user's own file of the name the old lookup clobbered stays as it is.
    const char* tmp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string users = std::string(tmp) + "/Temphtm.htm";
    // Noted first and compared at the end, so the test works whether or not the machine already
    // has such a file.
    const bool hadOne = ::access(users.c_str(), F_OK) == 0;
    // Made at a program's start, it asks the desktop nothing: only the first
    // link opened does, once.
    GHTMLBrowser browser(1);
    const std::string asked = dir.path() + "/mime-asked";
    EXPECT_NE(::access(asked.c_str(), F_OK), 0) << "xdg-mime ran at construction";
    ASSERT_TRUE(browser.openUrl("http://example.org/x"));
    EXPECT_EQ(recorded(), (Args{"fakebrowser", "http://example.org/x"}));
    ASSERT_TRUE(browser.openUrl("http://example.org/y"));
    EXPECT_EQ(recorded(), (Args{"fakebrowser", "http://example.org/y"}));
    unsetenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is gone by now, yet the command is still known: it was kept from the first
    // lookup, with %u removed.
    EXPECT_EQ(std::string(browser.getBrowserCommand().text()), bin + "/fakebrowser");
    std::ifstream in(asked);
    const std::string lines((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two links and one getBrowserCommand() add up to a single query.
    EXPECT_EQ(lines, "asked\n");
    EXPECT_EQ(::access(users.c_str(), F_OK) == 0, hadOne);
}

TEST_F(HTMLBrowser, ScriptKindPassesTheUrlAsItsOwnArgument)
{
    GHTMLBrowser browser(2);
    Args argv;
    browser.browserCommandFor(kHostileUrls[3], argv);
    ASSERT_EQ(argv.size(), 5u);
    EXPECT_EQ(argv[0], std::string(browser.getModulePath().text()) + "/browser.sh");
    EXPECT_EQ(argv.back(), kHostileUrls[3]);
    GHTMLBrowser other(0);
    // argv still holds the five entries from above; the call replaces them instead of appending.
    // With no registered command, kind 0 yields the URL alone.
    other.browserCommandFor("http://x", argv);
    EXPECT_EQ(argv, (Args{"http://x"}));
}

TEST_F(HTMLBrowser, MailGoesToTheMailProgram)
{
    GHTMLBrowser browser(3);
    EXPECT_FALSE(browser.sendMail(nullptr, nullptr, nullptr, nullptr));

    ASSERT_TRUE(browser.sendMail("a@b.org", "Hi; $(id)", "line 1\nline \"2\"", nullptr));
    EXPECT_EQ(recorded(), (Args{"xdg-email", "--subject", "Hi; $(id)", "--body", "line 1\nline \"2\"", "a@b.org"}));

    // Only a subject: the user enters the recipient. Attachments stop at the first non-path.
    const std::string longPath = dir.path() + "/" + std::string(300, 'x') + ".wav";
    CmLinkedList list;
    // The list owns the objects made with new below, so the test does not delete them.
    list.setOwnership(CmContainer::kOwned);
    list.add(new FNPath(longPath.c_str(), kPathFile));
    list.add(new FMessage("not a path"));
    // A proper path, but it comes after the FMessage, so no --attach for it is expected.
    list.add(new FNPath("/tmp/never.wav", kPathFile));
    ASSERT_TRUE(browser.sendMail(nullptr, "Subject", nullptr, &list));
    EXPECT_EQ(recorded(), (Args{"xdg-email", "--subject", "Subject", "--attach", longPath}))
        << "a long path is not cut";
    // A recipient starting with a dash is refused, as it would read as an option of the mail
    // program.
    EXPECT_FALSE(browser.sendMail("-x@evil", nullptr, nullptr, nullptr));
}

TEST_F(HTMLBrowser, MailReportsTheMailProgramsExitStatus)
{
    GHTMLBrowser browser(3);
    // 99 is none of the values expected below, so a status that was never written would be
    // noticed.
    int32_t status = 99;
    // The record is there as soon as sendMail answers: it waits for the program.
    ASSERT_TRUE(browser.sendMail("a@b.org", "S", nullptr, nullptr, &status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testsupport::readRecord(record), (Args{"xdg-email", "--subject", "S", "a@b.org"}));

    testsupport::setRecorderStatus(record, 3);
    EXPECT_FALSE(browser.sendMail("a@b.org", "S", nullptr, nullptr, &status));
    EXPECT_EQ(status, 3);

    // This directory holds bin but no programs itself, so xdg-email cannot be found. The -1 lies
    // outside the 0 to 255 of real exit codes; TearDown restores PATH.
    setenv("PATH", dir.path().c_str(), 1);
    EXPECT_FALSE(browser.sendMail("a@b.org", "S", nullptr, nullptr, &status)) << "no mail program";
    EXPECT_EQ(status, -1);
}

// Carries the alert text out of recordAlert, a plain function with no access to the fixture.
std::string lastAlert;
int32_t recordAlert(const char* message, const char*, const char*, const char*, bool*)
{
    lastAlert = message;
    return 1;
}

TEST_F(HTMLBrowser, LocalFilesOpenAtTheirAnchorAndMissingOnesAreReported)
{
    const std::string page = dir.path() + "/help 100%.htm";
    std::ofstream(page) << "<html></html>";
    GHTMLBrowser browser(3);
    ASSERT_TRUE(browser.openFile(page.c_str(), "intro"));
    EXPECT_EQ(recorded(), (Args{"xdg-open", "file://" + page + "#intro"}));
    ASSERT_TRUE(browser.openFile(page.c_str(), nullptr));
    EXPECT_EQ(recorded(), (Args{"xdg-open", page}));

    setQuestionAlertFunction(recordAlert);
    // Used as a printf format, this name would have its %s, %n and %d interpreted. The expected
    // alert contains them literally.
    const std::string missing = dir.path() + "/gone %s %n %d.htm";
    EXPECT_FALSE(browser.openFile(missing.c_str(), nullptr));
    setQuestionAlertFunction(nullptr);
    EXPECT_EQ(lastAlert, "The file " + missing + " could not be found.\nYou may want to check your installation...");
}

TEST_F(HTMLBrowser, MessagesOpenAndMail)
{
    GHTMLBrowser browser(3);
    FMessage empty("openURL"), other("somethingElse");
    // An openURL without an address still counts as handled and returns 1; 0 is for messages the
    // browser does not know.
    EXPECT_EQ(browser.notify(empty), 1) << "handled, nothing done";
    EXPECT_EQ(browser.notify(other), 0);
    FMessage open("openURL");
    open.setStringAttribute("address", kHostileUrls[1]);
    EXPECT_EQ(browser.notify(open), 1);
    EXPECT_EQ(recorded(), (Args{"xdg-open", kHostileUrls[1]}));
    FMessage mail("mailTo");
    mail.setStringAttribute("address", "someone@example.org");
    EXPECT_EQ(browser.notify(mail), 1);
    EXPECT_EQ(recorded(), (Args{"xdg-email", "someone@example.org"}));
}

} // namespace
