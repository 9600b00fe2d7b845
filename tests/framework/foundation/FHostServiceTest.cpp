#include "framework/foundation/FHostService.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FString.h"
#include "framework/foundation/FLanguage.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FNPath.h"

namespace {

// Receives what components ask of the application.
class Application : public CmObject
{
public:
    int32_t notify(FMessage& message) override
    {
        if (!message.isNamed(kServiceActionMessage))
            return 0;
        command = message.getStringAttribute(kServiceActionCommand);
        FPath* path = cmCast<FPath>(message.getObjectAttribute(kServiceActionPath));
        FPath* folder = cmCast<FPath>(message.getObjectAttribute(kServiceActionProjectDir));
        posted = path ? path->getFullPathText().text() : "<none>";
        postedFolder = folder ? folder->getFullPathText().text() : "<none>";
        return 1;
    }

    std::string command;
    std::string posted;
    std::string postedFolder;
};

class HostApplication : public FHostApplication
{
public:
    HostApplication() { setHostApplication(this); }
    ~HostApplication() override { setHostApplication(nullptr); }

    CmObject* getApplicationObject() override { return &object; }
    void setStatusText(const char* text) override { status = text; }
    const char* getApplicationName() override { return "Kestrel"; }
    const char* getApplicationVersion() override { return "1.2"; }
    bool getModulePath(FString& out) override
    {
        out.assign(modulePath.c_str());
        return true;
    }
    void* getFrameWindow() override { return reinterpret_cast<void*>(0x1234); }
    const char* getLanguageCode() override { return "de"; }
    tresult doCommand(const char* category, const char* name, bool perform) override
    {
        lastCommand = std::string(category) + "/" + name + (perform ? " perform" : " check");
        return perform ? kResultOk : kResultFalse;
    }
    bool isMainThread() override { return std::this_thread::get_id() == mainThread; }
    bool openFile(FPath* path, FPath* projectFolder) override
    {
        opened = path->getFullPathText().text();
        return openAnswer;
    }
    FPath* getDocumentPath() override { return document; }

    Application object;
    std::thread::id mainThread = std::this_thread::get_id();
    std::string status;
    std::string modulePath = "/opt/kestrel/Kestrel";
    std::string lastCommand;
    std::string opened;
    bool openAnswer = true;
    FPath* document = nullptr;
};

void deliver()
{
    FMessenger::getInstance()->deliverMessages();
}

} // namespace

TEST(FHostServiceTest, AnswersItsFacesAndNothingElse)
{
    FHostService& service = FHostService::instance();
    const struct
    {
        FUID id;
        void* face;
    } cases[] = {
        {kFUnknownIID, static_cast<IHostServices*>(&service)},
        {IHostServices::kIID, static_cast<IHostServices*>(&service)},
        {IHostServices::kIID2, static_cast<IHostServices*>(&service)},
        {IHostFileOpener::kIID, static_cast<IHostFileOpener*>(&service)},
        {IHostStatus::kIID, static_cast<IHostStatus*>(&service)},
        {IHostClassFactory::kIID, static_cast<IHostClassFactory*>(&service)},
        {IObjectComparer::kIID, nullptr},
        {kNullIID, nullptr},
    };
    for (const auto& test : cases) {
        void* face = reinterpret_cast<void*>(1);
        tresult result = static_cast<IHostStatus&>(service).queryInterface(test.id, &face);
        EXPECT_EQ(result, test.face ? kResultOk : kNoInterface);
        EXPECT_EQ(face, test.face);
    }
    EXPECT_EQ(service.addRef(), 1u);
    EXPECT_EQ(service.release(), 1u);
}

TEST(FHostServiceTest, WithoutApplicationTheAnswersAreEmpty)
{
    FHostService& service = FHostService::instance();
    EXPECT_STREQ(service.getApplicationName(), "");
    EXPECT_STREQ(service.getApplicationBuild(), "");
    char text[kHostPathBufferSize] = "stale";
    char* buffer = text;
    EXPECT_EQ(service.getModulePath(&buffer), kResultOk);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(service.getDocumentPath(&buffer), kResultFalse);
    void* window = reinterpret_cast<void*>(1);
    EXPECT_EQ(service.getFrameWindow(&window), kResultOk);
    EXPECT_EQ(window, nullptr);
    char language[16];
    EXPECT_EQ(service.getLanguage(language), kResultOk);
    EXPECT_STREQ(language, getLanguageCode(getSystemLanguageIndex()));
    // A request that no application can take is not reported as done.
    EXPECT_EQ(service.openFileByText("/tmp/song.xml", nullptr), kResultFalse);
    FNPath path("/tmp/song.xml", kPathFile);
    EXPECT_EQ(service.openFile(&path, nullptr), kResultFalse);
    EXPECT_EQ(service.showStatus("ignored"), kResultOk);
}

TEST(FHostServiceTest, TranslatesIntoTheCallersBuffer)
{
    FHostService& service = FHostService::instance();
    char buffer[8] = "stale";
    EXPECT_EQ(service.translate(nullptr, buffer, 8), kInvalidArgument);
    EXPECT_EQ(service.translate("Open", nullptr, 8), kInvalidArgument);
    EXPECT_EQ(service.translate("Open", buffer, 0), kInvalidArgument);
    EXPECT_EQ(service.translate("Open", buffer, 8), kResultOk);
    EXPECT_STREQ(buffer, "Open");
    // The length must be above the text's length.
    EXPECT_EQ(service.translate("Options", buffer, 7), kResultOk);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(service.translate("Options", buffer, 8), kResultOk);
    EXPECT_STREQ(buffer, "Options");
}

TEST(FHostServiceTest, ForwardsToTheApplication)
{
    HostApplication application;
    FHostService& service = FHostService::instance();
    EXPECT_STREQ(service.getApplicationName(), "Kestrel");
    EXPECT_STREQ(service.getApplicationVersion(), "1.2");
    EXPECT_STREQ(service.getApplicationBuild(), "");

    char text[kHostPathBufferSize];
    char* buffer = text;
    EXPECT_EQ(service.getModulePath(&buffer), kResultOk);
    EXPECT_STREQ(text, "/opt/kestrel/Kestrel");
    application.modulePath = "/" + std::string(kHostPathBufferSize, 'x');
    EXPECT_EQ(service.getModulePath(&buffer), kResultOk);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(service.getModulePath(nullptr), kResultOk);

    void* window = nullptr;
    service.getFrameWindow(&window);
    EXPECT_EQ(window, reinterpret_cast<void*>(0x1234));
    char language[16];
    service.getLanguage(language);
    EXPECT_STREQ(language, "de");

    EXPECT_EQ(service.doCommand("File", "Save", true), kResultOk);
    EXPECT_EQ(application.lastCommand, "File/Save perform");
    EXPECT_EQ(service.doCommand("File", "Save", false), kResultFalse);
    EXPECT_EQ(application.lastCommand, "File/Save check");

    EXPECT_EQ(service.showStatus("Loading"), kResultOk);
    EXPECT_EQ(application.status, "Loading");

    FNPath document("/songs/demo.xml", kPathFile);
    application.document = &document;
    EXPECT_EQ(service.getDocumentPath(&buffer), kResultOk);
    EXPECT_STREQ(text, "/songs/demo.xml");
}

TEST(FHostServiceTest, OpensFilesAtOnceOnTheMainThreadAndPostsFromOthers)
{
    HostApplication application;
    FHostService& service = FHostService::instance();
    FNPath file("/songs/a.xml", kPathFile);
    FNPath project("/songs", kPathFolder);

    EXPECT_EQ(service.openFile(file.getIPath(), nullptr), kResultOk);
    EXPECT_EQ(application.opened, "/songs/a.xml");
    application.openAnswer = false;
    EXPECT_EQ(service.openFile(&file, nullptr), kResultFalse);

    // Sources that are no paths.
    EXPECT_EQ(service.openFile(nullptr, nullptr), kResultFalse);
    FMessage notAPath("x");
    EXPECT_EQ(service.openFile(static_cast<CmObject*>(&notAPath), nullptr), kResultFalse);
    EXPECT_EQ(service.openFile(static_cast<IHostStatus*>(&service), nullptr), kResultFalse);

    tresult fromWorker = -1;
    std::thread([&] { fromWorker = service.openFile(&file, &project); }).join();
    EXPECT_EQ(fromWorker, kResultOk);
    deliver();
    EXPECT_EQ(application.object.command, kServiceActionOpenFile);
    EXPECT_EQ(application.object.posted, "/songs/a.xml");
    EXPECT_EQ(application.object.postedFolder, "/songs");

    // Texts always go through the application's queue.
    EXPECT_EQ(service.openFileByText("/songs/b.xml", nullptr), kResultOk);
    EXPECT_EQ(application.object.posted, "/songs/a.xml");
    deliver();
    EXPECT_EQ(application.object.posted, "/songs/b.xml");
    EXPECT_EQ(application.object.postedFolder, "<none>");
    EXPECT_EQ(service.openFileByText(nullptr, nullptr), kInvalidArgument);
}

TEST(FHostServiceTest, CreatesHostObjectsById)
{
    runInitFunctions();
    FHostService& service = FHostService::instance();
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(service.createInstance(FUID(1, 2, 3, 4), &object), kResultFalse);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(service.createInstance(IObjectComparer::kIID, &object), kResultOk);
    EXPECT_EQ(object, static_cast<IObjectComparer*>(&FObjectComparer::instance()));
}

TEST(FHostServiceTest, TheComparerTellsObjectsApartBehindTheirFaces)
{
    runInitFunctions();
    FUnknown* made = createHostClassInstance(IObjectComparer::kIID);
    ASSERT_NE(made, nullptr);
    auto* comparer = static_cast<IObjectComparer*>(made);

    FNPath a("/a", kPathFile);
    FNPath b("/b", kPathFile);
    FHostService& service = FHostService::instance();
    EXPECT_EQ(comparer->isSameObject(&a, a.getIPath()), kResultOk);
    EXPECT_EQ(comparer->isSameObject(&a, &b), kResultFalse);
    // Foreign objects by their basic interface.
    EXPECT_EQ(comparer->isSameObject(static_cast<IHostStatus*>(&service), static_cast<IHostClassFactory*>(&service)),
              kResultOk);
    EXPECT_EQ(comparer->isSameObject(static_cast<IHostStatus*>(&service), comparer), kResultFalse);
    EXPECT_EQ(comparer->isSameObject(&a, nullptr), kResultFalse);

    int32_t order = 99;
    EXPECT_EQ(comparer->compareObjects(a.getIPath(), &b, &order), kResultOk);
    EXPECT_EQ(order, a.compare(&b));
    EXPECT_LT(order, 0);
    EXPECT_EQ(comparer->compareObjects(&a, &b, nullptr), kInvalidArgument);
    EXPECT_EQ(comparer->compareObjects(&a, static_cast<IHostStatus*>(&service), &order), kInvalidArgument);
    EXPECT_EQ(comparer->compareObjects(nullptr, &b, &order), kInvalidArgument);
}
