#include "framework/app/ICommandManager.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

#include "framework/app/GAction.h"
#include "framework/app/GCommandManager.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FMessenger.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/window/IGuiServices.h"
#include "framework/gui/window/UController.h"
#include "platform/Thread.h"
#include "platform/gui/Window.h"

// ---- GPlugCommandHandler -------------------------------------------------------------------

GPlugCommandHandler::GPlugCommandHandler(ICommandHandler* handler) : handler(handler)
{
    if (handler)
        handler->addRef();
}

GPlugCommandHandler::GPlugCommandHandler(const GPlugCommandHandler& other) : CmObject(other), handler(other.handler)
{
    if (handler)
        handler->addRef();
}

GPlugCommandHandler::~GPlugCommandHandler()
{
    if (handler)
        handler->release();
}

int32_t GPlugCommandHandler::notify(FMessage& message)
{
    if (!handler)
        return 0;
    const bool asking = message.isNamed("CanInterpret");
    if (asking || message.isNamed("Interpret")) {
        auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
        if (!action)
            return 0;
        const tresult answer = handler->handleCommand(action->getCategory().text(), action->getName().text(), asking);
        return answer == kResultFailed ? -1 : answer == kResultOk ? 1 : 0;
    }
    if (message.isNamed("EditorCanInterpret")) {
        void* face = nullptr;
        if (handler->queryInterface(IEditorCommandHandler::kIID, &face) != kResultOk || !face)
            return 0;
        auto* editor = static_cast<IEditorCommandHandler*>(face);
        int32_t answer = 0;
        if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action")))
            answer = editor->canHandleInEditor(action->getCategory().text(), action->getName().text()) == kResultOk;
        editor->release();
        return answer;
    }
    return 0;
}

// ---- calls from other threads --------------------------------------------------------------

namespace {

// One operation handed to the GUI thread. The caller and the posted message
// each hold a reference, so a caller that stopped waiting leaves nothing
// dangling; the operation works on copies of its inputs and leaves its
// results here, never in the caller's memory.
class OutsideCall : public CmObject
{
    CM_DECLARE_CLASS(OutsideCall, CmObject)

public:
    OutsideCall() = default;
    OutsideCall(const OutsideCall&) = delete;

    std::function<tresult(OutsideCall&)> work;
    const char* firstText = nullptr;
    const char* secondText = nullptr;

    void run()
    {
        const tresult answer = work(*this);
        std::lock_guard<std::mutex> lock(mutex);
        result = answer;
        done = true;
        finished.notify_all();
    }
    bool waitFor(uint32_t ms, tresult& answer, const char*& first, const char*& second)
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (!finished.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done; }))
            return false;
        answer = result;
        first = firstText;
        second = secondText;
        return true;
    }

private:
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    tresult result = kResultFailed;
};

constexpr const char* kOutsideCallMessage = "OutsideCall";
constexpr const char* kExecuteCommandMessage = "ExecuteCommand";

// Runs the work on the GUI thread and waits for it; kResultFailed when it
// could not be handed over or did not run in time.
tresult callOnGuiThread(GCommandManager& manager, std::function<tresult(OutsideCall&)> work,
                        const char** first = nullptr, const char** second = nullptr)
{
    FMessenger* messenger = FMessenger::getInstance();
    if (!messenger)
        return kResultFailed;
    auto* call = new OutsideCall;
    call->work = std::move(work);
    auto* message = new FMessage(kOutsideCallMessage);
    call->addReference();
    message->setObjectAttribute("Call", call, true);
    messenger->postMessage(&manager, message);
    if (UController::getInstance())
        platform::wakeUp();
    tresult answer = kResultFailed;
    const char* a = nullptr;
    const char* b = nullptr;
    const bool ran = call->waitFor(kOutsideCallTimeout, answer, a, b);
    call->release();
    if (!ran)
        return kResultFailed;
    if (first)
        *first = a;
    if (second)
        *second = b;
    return answer;
}

std::string copyOf(const char* text)
{
    return text ? std::string(text) : std::string();
}

FUnknown* createCommandManagerFace()
{
    GCommandManager* manager = GCommandManager::getGlobal();
    return manager ? manager->getFace() : nullptr;
}

[[maybe_unused]] const bool kCommandManagerHostClass = registerHostClass(ICommandManager::kIID, &createCommandManagerFace);

} // namespace

// ---- the manager's side --------------------------------------------------------------------

tresult GCommandManager::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == ICommandManager::kIID) {
        *object = static_cast<ICommandManager*>(&face);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

bool GCommandManager::onGuiThread() const
{
    if (UController* controller = UController::getInstance())
        return controller->isGuiThread();
    return platform::currentThreadId() == madeOnThread;
}

int32_t GCommandManager::fireByName(const char* category, const char* name)
{
    if (GCommand* command = findCommand(category, name)) {
        // Held while it runs: a handler may remove it.
        command->addReference();
        const int32_t result = command->fire(0);
        command->release();
        return result;
    }
    GCommand temporary(category, name, nullptr);
    return temporary.fire(0);
}

bool GCommandManager::askEditorHandlers(FMessage& message)
{
    auto* action = cmCast<GAction>(message.getObjectAttribute("Action"));
    if (!action)
        return false;
    FMessage ask("EditorCanInterpret");
    ask.setObjectAttribute("Action", action, false);
    for (int32_t i = 0; i < handlers.count(); ++i) {
        CmObject* handler = handlers.at(i);
        if (handler->notify(ask) > 0)
            return handler->notify(message) > 0;
    }
    return false;
}

int32_t GCommandManager::notifyOutside(FMessage& message)
{
    if (message.isNamed(kOutsideCallMessage)) {
        if (auto* call = cmCast<OutsideCall>(message.getObjectAttribute("Call")))
            call->run();
        return 1;
    }
    if (message.isNamed(kExecuteCommandMessage)) {
        // Looked up now: the command may have gone since it was asked for.
        const std::string category = copyOf(message.getStringAttribute("Category"));
        const std::string name = copyOf(message.getStringAttribute("Name"));
        fireByName(category.c_str(), name.c_str());
        return 1;
    }
    return 0;
}

// ---- the outside face ----------------------------------------------------------------------

tresult GCommandManager::Face::registerCommand(const char* category, const char* name)
{
    if (!owner.onGuiThread()) {
        const std::string c = copyOf(category), n = copyOf(name);
        return callOnGuiThread(owner, [this, c, n](OutsideCall&) { return registerCommand(c.c_str(), n.c_str()); });
    }
    GCommand* command = owner.GCommandManager::findCommand(category, name);
    if (!command) {
        if (owner.isClosed())
            return kResultFalse;
        command = owner.addCommand(category, name, nullptr);
        if (!command)
            return kResultFalse;
    }
    command->setStaticMenuState(false);
    return kResultOk;
}

tresult GCommandManager::Face::removeCommand(const char* category, const char* name)
{
    if (!owner.onGuiThread()) {
        const std::string c = copyOf(category), n = copyOf(name);
        return callOnGuiThread(owner, [this, c, n](OutsideCall&) { return removeCommand(c.c_str(), n.c_str()); });
    }
    owner.GCommandManager::removeCommand(category, name);
    return kResultOk;
}

tresult GCommandManager::Face::addCommandHandler(ICommandHandler* handler)
{
    if (!owner.onGuiThread())
        return callOnGuiThread(owner, [this, handler](OutsideCall&) { return addCommandHandler(handler); });
    auto* wrapper = new GPlugCommandHandler(handler);
    // The list holds no references: the wrapper's own is given back when it is removed.
    if (!owner.handlers.append(wrapper)) {
        wrapper->release();
        return kResultFailed;
    }
    return kResultOk;
}

tresult GCommandManager::Face::removeCommandHandler(ICommandHandler* handler)
{
    if (!owner.onGuiThread())
        return callOnGuiThread(owner, [this, handler](OutsideCall&) { return removeCommandHandler(handler); });
    for (int32_t i = 0; i < owner.handlers.count(); ++i) {
        auto* wrapper = cmCast<GPlugCommandHandler>(owner.handlers.at(i));
        if (wrapper && wrapper->getHandler() == handler) {
            owner.handlers.removeElement(wrapper);
            wrapper->release();
            return kResultOk;
        }
    }
    return kResultFalse;
}

tresult GCommandManager::Face::executeCommand(const char* category, const char* name)
{
    if (!owner.onGuiThread()) {
        FMessenger* messenger = FMessenger::getInstance();
        if (!messenger)
            return kResultFailed;
        auto* message = new FMessage(kExecuteCommandMessage);
        message->setStringAttribute("Category", category ? category : "");
        message->setStringAttribute("Name", name ? name : "");
        messenger->postMessage(&owner, message);
        if (UController::getInstance())
            platform::wakeUp();
        return kResultOk;
    }
    const int32_t result = owner.fireByName(category, name);
    return result == 1 ? kResultOk : result == -1 ? kResultFailed : kResultFalse;
}

tresult GCommandManager::Face::canExecuteCommand(const char* category, const char* name)
{
    if (!owner.onGuiThread()) {
        const std::string c = copyOf(category), n = copyOf(name);
        return callOnGuiThread(owner, [this, c, n](OutsideCall&) { return canExecuteCommand(c.c_str(), n.c_str()); });
    }
    if (GCommand* command = owner.GCommandManager::findCommand(category, name))
        return command->canExecute(nullptr) ? kResultOk : kResultFalse;
    GCommand temporary(category, name, nullptr);
    return temporary.canExecute(nullptr) ? kResultOk : kResultFalse;
}

int32_t GCommandManager::Face::getCategoryCount()
{
    if (!owner.onGuiThread()) {
        const tresult answer = callOnGuiThread(owner, [this](OutsideCall&) { return getCategoryCount(); });
        return answer == kResultFailed ? -1 : answer;
    }
    return owner.getCategoryCount();
}

tresult GCommandManager::Face::getCategoryName(int32_t index, const char** name)
{
    if (!name)
        return kInvalidArgument;
    if (!owner.onGuiThread())
        return callOnGuiThread(
            owner, [this, index](OutsideCall& call) { return getCategoryName(index, &call.firstText); }, name);
    GCommandCategory* category = owner.getCategoryAt(index);
    if (!category)
        return kInvalidArgument;
    *name = category->getName().text();
    return kResultOk;
}

int32_t GCommandManager::Face::findCategory(const char* name)
{
    if (!owner.onGuiThread()) {
        const std::string n = copyOf(name);
        const tresult answer = callOnGuiThread(owner, [this, n](OutsideCall&) { return findCategory(n.c_str()); });
        return answer == kResultFailed ? -1 : answer;
    }
    return name ? owner.indexOfCategory(name) : -1;
}

tresult GCommandManager::Face::getCategoryTitle(int32_t index, const char** title)
{
    if (!title)
        return kInvalidArgument;
    if (!owner.onGuiThread())
        return callOnGuiThread(
            owner, [this, index](OutsideCall& call) { return getCategoryTitle(index, &call.firstText); }, title);
    GCommandCategory* category = owner.getCategoryAt(index);
    if (!category)
        return kInvalidArgument;
    *title = category->getTitle().text();
    return kResultOk;
}

int32_t GCommandManager::Face::getCommandCount(int32_t categoryIndex)
{
    if (!owner.onGuiThread()) {
        const tresult answer =
            callOnGuiThread(owner, [this, categoryIndex](OutsideCall&) { return getCommandCount(categoryIndex); });
        return answer == kResultFailed ? -1 : answer;
    }
    GCommandCategory* category = owner.getCategoryAt(categoryIndex);
    return category ? category->getCommandCount() : -1;
}

tresult GCommandManager::Face::getCommandName(int32_t categoryIndex, int32_t commandIndex, const char** name)
{
    if (!name)
        return kInvalidArgument;
    if (!owner.onGuiThread())
        return callOnGuiThread(
            owner,
            [this, categoryIndex, commandIndex](OutsideCall& call) {
                return getCommandName(categoryIndex, commandIndex, &call.firstText);
            },
            name);
    GCommandCategory* category = owner.getCategoryAt(categoryIndex);
    GCommand* command = category ? category->getCommandAt(commandIndex) : nullptr;
    if (!command)
        return kInvalidArgument;
    *name = command->getName().text();
    return kResultOk;
}

tresult GCommandManager::Face::getCommandTitle(int32_t categoryIndex, int32_t commandIndex, const char** title)
{
    if (!title)
        return kInvalidArgument;
    if (!owner.onGuiThread())
        return callOnGuiThread(
            owner,
            [this, categoryIndex, commandIndex](OutsideCall& call) {
                return getCommandTitle(categoryIndex, commandIndex, &call.firstText);
            },
            title);
    GCommandCategory* category = owner.getCategoryAt(categoryIndex);
    GCommand* command = category ? category->getCommandAt(commandIndex) : nullptr;
    if (!command)
        return kInvalidArgument;
    *title = command->getTitle().text();
    return kResultOk;
}

int32_t GCommandManager::Face::findCommand(int32_t categoryIndex, const char* name)
{
    if (!owner.onGuiThread()) {
        if (!name)
            return kInvalidArgument;
        const std::string n = copyOf(name);
        const tresult answer =
            callOnGuiThread(owner, [this, categoryIndex, n](OutsideCall&) { return findCommand(categoryIndex, n.c_str()); });
        return answer == kResultFailed ? -1 : answer;
    }
    GCommandCategory* category = owner.getCategoryAt(categoryIndex);
    if (!category || !name)
        return kInvalidArgument;
    for (int32_t i = 0; i < category->getCommandCount(); ++i)
        if (category->getCommandAt(i)->getName().compare(name) == 0)
            return i;
    return -1;
}

tresult GCommandManager::Face::getLastCommand(const char** category, const char** name)
{
    if (!category || !name)
        return kInvalidArgument;
    if (!owner.onGuiThread())
        return callOnGuiThread(
            owner, [this](OutsideCall& call) { return getLastCommand(&call.firstText, &call.secondText); }, category,
            name);
    const GCommand& last = GCommand::getLastCommand();
    if (last.getCategory().isEmpty() || last.getName().isEmpty())
        return kResultFalse;
    *category = last.getCategory().text();
    *name = last.getName().text();
    return kResultOk;
}
