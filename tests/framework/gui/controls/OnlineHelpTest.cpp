// The online help: the help map reader, topics opened with the user's
// program (a fake xdg-open on PATH records its arguments), and F1 in windows.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "tests/platform/StateDeadline.h"
#include "framework/foundation/FLanguage.h"
#include "framework/gui/controls/UHelpSwitch.h"
#include "framework/gui/controls/UOnlineHelp.h"
#include "framework/gui/value/UValue.h"
#include "framework/gui/window/UWindow.h"
#include "framework/persistence/FAlertHook.h"
#include "tests/framework/gui/window/ControllerTestSupport.h"
#include "tests/support/TempHome.h"

namespace {

UOnlineHelp::Map parse(const std::string& text, bool* complete = nullptr)
{
    UOnlineHelp::Map map;
    bool done = UOnlineHelp::parseMap(reinterpret_cast<const uint8_t*>(text.data()), text.size(), map);
    if (complete)
        *complete = done;
    return map;
}

TEST(HelpMap, ReadsTopicsFilesAndPrefixes)
{
    struct Case
    {
        std::string text;
        bool complete;
        std::vector<std::string> files;
        std::vector<std::pair<std::string, std::string>> topics; // all of them
    };
    const std::string longName(600, 'n'), longPage(900, 'p');
    const Case cases[] = {
        {"<main>\nMixer: mixer.htm\nKnob Mode : settings/knobs.htm\n", true, {"main"},
         {{"Mixer", "[0]mixer.htm"}, {"Knob Mode", "[0]settings/knobs.htm"}}},
        // Lines before the first file line carry no prefix; the second file gives [1].
        {"Early:early.htm\r\n<a>\r\nOne:one.htm\r\n<b>\r\nTwo:two.htm", true, {"a", "b"},
         {{"Early", "early.htm"}, {"One", "[0]one.htm"}, {"Two", "[1]two.htm"}}},
        // The first line of a topic stays.
        {"<m>\nSame: first.htm\nSame: second.htm\n", true, {"m"}, {{"Same", "[0]first.htm"}}},
        // A second colon in a value stops the reading; what came before stays.
        {"<m>\nKept: kept.htm\nBad: a:b\nLost: lost.htm\n", false, {"m"}, {{"Kept", "[0]kept.htm"}}},
        // Comments, blank lines, lines without a value, inner spaces kept.
        {"// note: x\n\n   \nNoValue\nEmpty:   \n  Spaced  Name  :  a page.htm  \n", true, {},
         {{"Spaced  Name", "a page.htm"}}},
        // A single slash begins a name.
        {"/x: y\n", true, {}, {{"/x", "y"}}},
        // Names and values of any length.
        {longName + ":" + longPage + "\n", true, {}, {{longName, longPage}}},
    };
    for (const Case& c : cases) {
        bool complete = false;
        UOnlineHelp::Map map = parse(c.text, &complete);
        EXPECT_EQ(c.complete, complete) << c.text;
        EXPECT_EQ(c.files, map.files) << c.text;
        EXPECT_EQ(c.topics.size(), map.topics.size()) << c.text;
        for (const auto& [name, value] : c.topics) {
            auto it = map.topics.find(name);
            ASSERT_NE(it, map.topics.end()) << name;
            EXPECT_EQ(value, it->second) << name;
        }
    }
}

TEST(HelpMap, PageReferencesNameAFileThatExists)
{
    struct Case
    {
        const char* reference;
        int32_t file;
        const char* page;
    };
    const Case cases[] = {
        {"plain.htm", 0, "plain.htm"},   {"[1]b.htm", 1, "b.htm"},
        {"[7]far.htm", 2, "far.htm"},    {"[-3]neg.htm", 0, "neg.htm"},
        {"[2open.htm", 0, "[2open.htm"}, {"[99999999999999999999]x", 2, "x"},
    };
    for (const Case& c : cases) {
        int32_t file = -1;
        std::string page;
        UOnlineHelp::splitReference(c.reference, 3, file, page);
        EXPECT_EQ(c.file, file) << c.reference;
        EXPECT_EQ(c.page, page) << c.reference;
    }
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> alerts;
int32_t recordAlert(const char* message, const char*, const char*, const char*, bool*)
{
    alerts.emplace_back(message ? message : "");
    return 1;
}

// A help folder, and xdg-open replaced by a script that records its arguments.
class OnlineHelpFixture : public controllertest::ControllerFixture
{
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        help = dir.path() + "/Help";
        bin = dir.path() + "/bin";
        log = dir.path() + "/opened.txt";
        ::mkdir(help.c_str(), 0755);
        ::mkdir(bin.c_str(), 0755);
        writeFile(bin + "/xdg-open", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" + log + "'\n");
        ::chmod((bin + "/xdg-open").c_str(), 0755);
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        ::setenv("PATH", (bin + ":" + oldPath).c_str(), 1);
        setQuestionAlertFunction(&recordAlert);
        alerts.clear();
    }
    void TearDown() override
    {
        UOnlineHelp::unload();
        setQuestionAlertFunction(nullptr);
        ::setenv("PATH", oldPath.c_str(), 1);
        ControllerFixture::TearDown();
    }
    // The lines recorded by the fake program since the last call.
    std::vector<std::string> opened(size_t expected)
    {
        std::vector<std::string> lines;
        for (const statedeadline::Deadline limit; !limit.passed();) {
            lines.clear();
            std::ifstream in(log);
            for (std::string line; std::getline(in, line);)
                lines.push_back(line);
            if (lines.size() >= expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::remove(log.c_str());
        return lines;
    }
    testsupport::TempDir dir;
    std::string help, bin, log, oldPath;
};

TEST_F(OnlineHelpFixture, TopicsOpenTheExportedPageElseTheHelpFile)
{
    writeFile(help + "/help map.txt", "<main>\nMixer: mixer.htm#top\nGone: gone.htm\nOpen:[0 open.htm\n");
    writeFile(help + "/main.chm", "");
    ::mkdir((help + "/main").c_str(), 0755);
    writeFile(help + "/main/mixer.htm", "");
    writeFile(help + "/main/index.html", "");
    ASSERT_TRUE(UOnlineHelp::loadFrom((help + "/help map.txt").c_str()));
    UOnlineHelp* online = UOnlineHelp::getInstance();
    ASSERT_NE(nullptr, online);

    struct Case
    {
        const char* topic;
        bool shown;
        const char* path; // relative to the help folder; null: nothing opened
    };
    const Case cases[] = {
        {"Mixer", true, "/main/mixer.htm"}, {"Gone", true, "/main.chm"},  {"toc", true, "/main/index.html"},
        {"index", true, "/main/index.html"}, {"Open", true, "/main.chm"}, {"Unknown", false, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.shown, online->showTopic(c.topic)) << c.topic;
        if (c.path)
            EXPECT_EQ(std::vector<std::string>{help + c.path}, opened(1)) << c.topic;
    }
    EXPECT_EQ(0, UOnlineHelp::getLastFile());
    EXPECT_TRUE(alerts.empty());
}

TEST_F(OnlineHelpFixture, LanguageFilesReplaceTheirBaseAndMissingMapsLeaveAnEmptyHelp)
{
    EXPECT_FALSE(UOnlineHelp::loadFrom((help + "/none.txt").c_str()));
    ASSERT_NE(nullptr, UOnlineHelp::getInstance());
    EXPECT_FALSE(UOnlineHelp::getInstance()->showTopic("Mixer"));
    ASSERT_EQ(1u, alerts.size());
    EXPECT_EQ("Could not find the manual !\n", alerts[0]);

    writeFile(help + "/help map.txt", "<main>\nMixer: mixer.htm\n<extra>\n");
    writeFile(help + "/main.chm", "");
    writeFile(help + "/main_de.chm", "");
    FLanguage language;
    language.setUILanguageIndex(findLanguageCode("de"));
    ASSERT_TRUE(UOnlineHelp::loadFrom((help + "/help map.txt").c_str()));
    EXPECT_EQ((std::vector<std::string>{"main_de", "extra"}), UOnlineHelp::getInstance()->getMap().files);
    EXPECT_TRUE(UOnlineHelp::getInstance()->showTopic("Mixer"));
    EXPECT_EQ(std::vector<std::string>{help + "/main_de.chm"}, opened(1));
}

TEST_F(OnlineHelpFixture, HelpKeyShowsTheWindowsTopic)
{
    writeFile(help + "/help map.txt", "<main>\nMixer: mixer.htm\n");
    ASSERT_TRUE(UOnlineHelp::loadFrom((help + "/help map.txt").c_str()));
    auto* window = new UWindow(URect(0, 0, 100, 80), 0, FString("w"));
    const UKeyCode f1(0, 40, 0);
    EXPECT_FALSE(window->onKeyDown(f1)); // no topic yet
    window->setIdentifier(FString("Mixer"));
    EXPECT_TRUE(window->onKeyDown(f1));
    EXPECT_EQ(std::vector<std::string>{help + "/main.chm"}, opened(1));

    // Shift, Alt and Ctrl held name the topic instead; other modifiers leave the key.
    const int32_t all = kModifierShift | kModifierAlt | kModifierCtrl;
    controller->setModifiers(all);
    EXPECT_TRUE(window->onKeyDown(UKeyCode(0, 40, uint8_t(all))));
    EXPECT_EQ(std::vector<std::string>{"Mixer"}, alerts);
    controller->setModifiers(0);
    EXPECT_FALSE(window->onKeyDown(UKeyCode(0, 40, uint8_t(kModifierShift))));
    window->close();
}

// A help switch sets its window's topic even when its own is empty, and a
// press shows its topic, through the help that was loaded.
TEST_F(OnlineHelpFixture, HelpSwitchShowsItsTopicAndGivesItToItsWindow)
{
    writeFile(help + "/help map.txt", "<main>\nMixer: mixer.htm\n");
    auto* window = new UWindow(URect(0, 0, 200, 100), 0, FString("w"));
    window->setIdentifier(FString("Before"));
    window->show();
    auto* empty = new UHelpSwitch(URect(0, 0, 60, 20), nullptr, nullptr, nullptr);
    window->addView(empty);
    EXPECT_STREQ("", window->getIdentifier().text());
    EXPECT_STREQ("Help", empty->getName().text());
    EXPECT_STREQ("UHelpSwitch", empty->getClassName());
    EXPECT_TRUE(empty->isTypeOf("UTextSwitch"));
    EXPECT_EQ(4, empty->getKind()); // the push-button kind

    auto* sw = new UHelpSwitch(URect(70, 0, 130, 20), "?", "Mixer", nullptr);
    window->addView(sw);
    EXPECT_STREQ("Mixer", window->getIdentifier().text());
    UValue* value = sw->getValue();

    value->getIValue2()->setValue(1); // no help loaded: nothing happens
    value->getIValue2()->setValue(0);
    ASSERT_TRUE(UOnlineHelp::loadFrom((help + "/help map.txt").c_str()));
    value->getIValue2()->setValue(0); // released: nothing shown
    value->getIValue2()->setValue(1);
    EXPECT_EQ(std::vector<std::string>{help + "/main.chm"}, opened(1));
    EXPECT_TRUE(alerts.empty());

    // F1 in the window shows the same topic; another topic follows.
    EXPECT_TRUE(window->onKeyDown(UKeyCode(0, 40, 0)));
    EXPECT_EQ(std::vector<std::string>{help + "/main.chm"}, opened(1));
    sw->setHelpTopic("Other");
    EXPECT_STREQ("Other", sw->getHelpTopic().text());
    EXPECT_STREQ("Other", window->getIdentifier().text());

    // An empty topic is shown too (with Shift, Alt and Ctrl held it is named).
    controller->setModifiers(kModifierShift | kModifierAlt | kModifierCtrl);
    empty->getValue()->getIValue2()->setValue(1);
    controller->setModifiers(0);
    EXPECT_EQ(std::vector<std::string>{""}, alerts);
    window->close();
}

} // namespace
