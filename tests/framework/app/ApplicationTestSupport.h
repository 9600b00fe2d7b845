#pragma once
// Shared pieces of the application tests: a document class that stores one
// text and can refuse to be written, an application that creates and tracks
// those documents and records the start-up's requests, and a fixture that
// answers the file dialogs and questions.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GApplication.h"
#include "framework/app/GRecentDocumentPaths.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FFileType.h"
#include "framework/core/FString.h"
#include "framework/foundation/FDefaults.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"
#include "framework/persistence/FAlertHook.h"
#include "framework/persistence/FFileDialogHook.h"
#include "framework/gui/window/UController.h"
#include "platform/gui/Window.h"
#include "tests/framework/app/CommandTestSupport.h"
#include "tests/support/TempHome.h"

namespace applicationtest {

class TestDocument : public GDocument
{
    CM_DECLARE_REGISTERED_CLASS(TestDocument, GDocument)
public:
    TestDocument() = default;
    explicit TestDocument(const char* text) : text(text) {}
    TestDocument(const TestDocument& other) : GDocument(other), text(other.text) {}

    bool save(FArchive& archive) override
    {
        if (failSave) {
            archive.setStatus(FArchive::kReadError);
            return false;
        }
        return text.writeToArchive(archive);
    }
    bool load(FArchive& archive) override { return text.readFromArchive(archive); }

    bool isModified() override { return modified; }
    void documentSaved() override
    {
        ++saved;
        modified = false;
    }
    void documentOpened(int32_t code) override;
    void setPath(const FNPath* value) override
    {
        if (value)
            path = *value;
        else
            path.reset();
    }
    const FNPath* getPath() override { return path ? &*path : nullptr; }
    void getDefaultPath(FNPath& out) override { out = FNPath(defaultPath.c_str(), kPathFile); }
    void discard() override { ++discarded; }
    bool acceptLoaded() override { return accept; }

    FString text;
    std::optional<FNPath> path;
    bool modified = false;
    bool failSave = false;
    int32_t saved = 0;
    int32_t discarded = 0;
    std::string defaultPath = "Untitled.tdoc";
    static inline bool accept = true;
};

inline CM_REGISTER_CLASS(TestDocument);

// Records what the start-up and the commands asked for and keeps the
// documents it opened or made (one reference each).
class TestApplication : public GApplication
{
public:
    explicit TestApplication(int32_t mode) : GApplication(mode, "ApplicationTest", true) {}
    ~TestApplication() override
    {
        for (TestDocument* document : kept) {
            removeDocument(document);
            document->release();
        }
    }
    GDocument* newDocument(CmObject*) override
    {
        requests.push_back("new");
        auto* document = new TestDocument("new");
        keep(document);
        document->addReference();
        return document;
    }
    GDocument* openDocument(FNPath* path, bool reopen) override
    {
        FString text;
        if (path)
            path->getFullPath(text);
        requests.push_back(std::string("open ") + (path ? text.text() : "-") + (reopen ? " reopen" : ""));
        return recordOnly ? nullptr : GApplication::openDocument(path, reopen);
    }
    void showOpenOptions() override
    {
        requests.push_back("options");
        if (!recordOnly)
            GApplication::showOpenOptions();
    }
    GDocument* getActiveDocument() override { return active; }
    int32_t notify(FMessage& message) override
    {
        if (message.isNamed("StartupAction")) {
            std::string line = std::to_string(message.getIntAttribute("Type"));
            if (auto* path = cmCast<FNPath>(message.getObjectAttribute("Path")))
                line += std::string(":") + path->getName().text();
            startupMessages.push_back(line);
        }
        return GApplication::notify(message);
    }
    const FFileType& getDocumentFileType() override
    {
        static FFileType type("Test Document", nullptr, "tdoc");
        return type;
    }
    void keep(TestDocument* document)
    {
        kept.push_back(document);
        addDocument(document);
    }
    // The processors and the startup steps for the tests that look at them.
    using GApplication::runStartupAction;
    GActionProcessorBase* getDefault() const { return getFallbackActionProcessor(); }

    std::vector<std::string> requests;
    std::vector<std::string> startupMessages;
    std::vector<TestDocument*> kept;
    GDocument* active = nullptr;
    bool recordOnly = false;
};

inline void TestDocument::documentOpened(int32_t code)
{
    if (code != 0)
        return;
    if (auto* application = static_cast<TestApplication*>(GApplication::getInstance())) {
        addReference();
        application->keep(this);
    }
}

// The next answers of the file dialogs (empty: cancelled) and of questions.
struct DialogAnswers
{
    std::vector<std::string> paths;
    std::vector<std::string> titles;
    int32_t questionAnswer = 1;
    std::vector<std::string> questions;
};

inline DialogAnswers& answers()
{
    static DialogAnswers a;
    return a;
}

inline int32_t answerFileDialog(const FFileDialogRequest& request, CmLinkedList& results)
{
    answers().titles.push_back(request.title ? request.title : "");
    if (answers().paths.empty())
        return 0;
    std::string next = answers().paths.front();
    answers().paths.erase(answers().paths.begin());
    if (next.empty())
        return 0;
    auto* path = new FNPath(next.c_str(), kPathFile);
    results.setOwnership(CmContainer::kShared);
    results.add(path);
    path->release();
    return 1;
}

inline int32_t answerQuestion(const char* message, const char*, const char*, const char*, bool*)
{
    answers().questions.push_back(message ? message : "");
    return answers().questionAnswer;
}

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool fileExists(const std::string& path) { return std::ifstream(path).good(); }

inline void writeFile(const std::string& path, const std::string& data)
{
    std::ofstream(path, std::ios::binary) << data;
}

class ApplicationFixture : public commandtest::CommandFixture
{
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        answers() = DialogAnswers();
        previousDialog = getFileDialogFunction();
        previousQuestion = getQuestionAlertFunction();
        setFileDialogFunction(&answerFileDialog);
        setQuestionAlertFunction(&answerQuestion);
        GApplication::getRecentDocuments()->getPaths();
        clearRecent();
        TestDocument::accept = true;
    }
    void TearDown() override
    {
        application.reset();
        // The dialog's and the start-up's posts skip one delivery pass: that pass goes here.
        if (FMessenger* messenger = FMessenger::getInstance())
            messenger->deliverMessages();
        clearRecent();
        setFileDialogFunction(previousDialog);
        setQuestionAlertFunction(previousQuestion);
        platform::resetWindowSystem();
        CommandFixture::TearDown();
    }
    TestApplication& start(int32_t mode)
    {
        application = std::make_unique<TestApplication>(mode);
        // As the loop makes it: what is posted to the application reaches it.
        UController::getInstance()->setMainObject(application.get());
        return *application;
    }
    static void clearRecent()
    {
        auto& paths = const_cast<CmLinkedList&>(GApplication::getRecentDocuments()->getPaths());
        paths.removeAll();
    }
    std::string file(const char* name) const { return folder.path() + "/" + name; }
    // A document with a path of its own (not written yet).
    TestDocument* document(const char* text, const char* name)
    {
        auto* d = new TestDocument(text);
        if (name) {
            FNPath path(file(name).c_str(), kPathFile);
            d->setPath(&path);
        }
        application->keep(d);
        return d;
    }
    int32_t send(const char* message, const char* category, const char* name)
    {
        FMessage m(message);
        auto* action = new GAction(category, name);
        m.setObjectAttribute("Action", action, true);
        return application->notify(m);
    }
    void deliver()
    {
        if (FMessenger* messenger = FMessenger::getInstance())
            messenger->deliverMessages();
    }

    testsupport::TempHome home;
    testsupport::TempDir folder;
    std::unique_ptr<TestApplication> application;
    FFileDialogFunction previousDialog = nullptr;
    FQuestionAlertFunction previousQuestion = nullptr;
};

} // namespace applicationtest
