/*
 * Connects skin scripts to an engine found at run time and lets them draw into views.
 * ensureScriptContext builds the chain on demand: the global list finds and keeps the engine, the
 * engine makes a context, and a UIScriptContext wraps it and publishes the script objects. A
 * UIScript belongs to the context that is current when it is made, and a UGraphicsView runs its
 * script on each draw with itself bound for just that run. Two global pointers share the list and
 * the context, and shutdownScripting releases the context before the list.
 */
#include "framework/gui/skin/FScriptContext.h"

#include <cstring>
#include <new>
#include <string>

#include "framework/foundation/CmVariant.h"
#include "framework/foundation/FAllocator.h"
#include "framework/foundation/FComponentRegistry.h"
#include "framework/foundation/IConsoleWriter.h"
#include "framework/foundation/FServiceManager.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/gui/skin/FScriptObject.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"

namespace fscriptcontext {

// Constructors fill these two pointers only when they are null, and the destructors clear them
// only when they still point to the dying object. The first reference to what ensureScriptContext
// makes is kept nowhere else, so shutdownScripting releases it through them.
ScriptEngineList* globalList = nullptr;
UIScriptContext* currentContext = nullptr;

constexpr const char* kErrorFormat = "%s(%d): Error %s: '%s' %s\n";

// "DebugPrint" is published for scripts written against it; it prints nothing.
tresult debugPrint(ScriptArguments*, ScriptResult*) { return 0; }

} // namespace fscriptcontext


// ---- The engine list ----

ScriptEngineHolder::~ScriptEngineHolder()
{
    if (engine)
        engine->release();
    if (component)
        component->release();
}

ScriptEngineList::ScriptEngineList()
{
    setOwnership(kOwned);
    if (!fscriptcontext::globalList)
        fscriptcontext::globalList = this;
}

ScriptEngineList::~ScriptEngineList()
{
    removeAll();
    if (fscriptcontext::globalList == this)
        fscriptcontext::globalList = nullptr;
}

ScriptEngineList* ScriptEngineList::getGlobal() { return fscriptcontext::globalList; }

// The first call creates the component, asks it for the engine interface, initialises that and
// stores both in a holder at index 0; later calls go straight to createContext. A failed search
// stores nothing, so the next call tries again.
IScriptEngineContext* ScriptEngineList::getScriptEngineContext()
{
    auto* holder = static_cast<ScriptEngineHolder*>(at(0));
    if (!holder || !holder->getEngine()) {
        // A holder without an engine must not reach the createContext call below.
        holder = nullptr;
        CmObject* component =
            FComponentRegistry::getInstance()->createComponentByName(nullptr, kScriptEngineComponentName, 0);
        IScriptEngine* engine = nullptr;
        void* face = nullptr;
        // A successful query brings a reference of its own, so the failure paths below have two to
        // give back: the engine's and the component's.
        if (component && component->queryInterface(IScriptEngine::kIID, &face) == kResultOk && face) {
            engine = static_cast<IScriptEngine*>(face);
            if (engine->initialize(FServiceManager::getDefaultContext()) != kResultOk) {
                engine->release();
                engine = nullptr;
            }
        }
        if (engine) {
            holder = new (std::nothrow) ScriptEngineHolder(engine, component);
            if (!holder) {
                engine->release();
                component->release();
            } else if (!add(holder)) {
                holder->release(); // lets engine and component go
                holder = nullptr;
            }
        } else if (component) {
            component->release();
        }
    }
    IScriptEngineContext* context = nullptr;
    if (!holder || holder->getEngine()->createContext(&context, 0) != kResultOk || !context)
        return nullptr;
    return context;
}

// ---- FScriptContext ----

FScriptContext::FScriptContext(IScriptEngineContext* context) : engineContext(context)
{
    if (engineContext) {
        engineContext->setHost(this);
        engineContext->setOwner(this);
    }
}

FScriptContext::~FScriptContext()
{
    setConsole(nullptr);
    if (engineContext)
        engineContext->release();
    engineContext = nullptr;
}

void FScriptContext::setConsole(IConsoleWriter* newConsole)
{
    // The new console is referenced before the old one is released; otherwise passing the one
    // already held could drop its last reference.
    if (newConsole)
        newConsole->addRef();
    if (console)
        console->release();
    console = newConsole;
}

void* FScriptContext::compile(const char* source, int32_t length, const ScriptSourceInfo* info)
{
    // These cases give null without asking the engine. A negative length becomes the text's own,
    // so "a+b" with -1 is compiled with length 3.
    if (!source || !*source || length == 0 || !engineContext)
        return nullptr;
    if (length < 0)
        length = int32_t(std::strlen(source));
    void* handle = nullptr;
    if (engineContext->compile(&handle, source, length, 0, info) != kResultOk)
        return nullptr;
    return handle;
}

tresult FScriptContext::reportError(const ScriptErrorInfo* error)
{
    if (!console || !error)
        return 0;
    // Both strings are named locals because the values below keep bare pointers into them. A code
    // of 0 is shown as nothing.
    const std::string line = std::to_string(error->line);
    const std::string code = error->code != 0 ? std::to_string(error->code) : std::string();
    // The translated format is never handed to a formatter: a stray marker would read what was never passed.
    const FPlaceholderValue values[] = {
        {"%s", error->sourceName}, {"%d", line.c_str()}, {"%s", code.c_str()},
        {"%s", error->text},       {"%s", error->description},
    };
    const FString text = fillPlaceholders(translateText(fscriptcontext::kErrorFormat), values, 5);
    console->writeDeferred(text.text());
    return 0;
}

// ---- FScript ----

FScript::FScript(void* handle, FScriptContext* context) : handle(handle), context(context)
{
    if (context)
        context->addRef();
}

FScript::~FScript()
{
    // The handle goes back to the engine context before the reference that keeps this context
    // alive is dropped.
    if (handle && context && context->getEngineContext())
        context->getEngineContext()->releaseScript(handle);
    handle = nullptr;
    if (context)
        context->release();
}

// Without a result the engine is given no record to fill. With one, the type bits are tested in
// turn: integer, float, text, object. A value of another type leaves the variant as it was and
// still counts as success.
bool FScript::run(CmVariant* result)
{
    IScriptEngineContext* engine = context ? context->getEngineContext() : nullptr;
    if (!engine || !handle)
        return false;
    if (!result)
        return engine->run(handle, nullptr) == kResultOk;
    ScriptResult record;
    record.allocator = FDefaultMemoryAllocator::instance;
    if (engine->run(handle, &record) != kResultOk)
        return false;
    AttributeVariant& value = record.value;
    if (value.type & scriptvalue::kInteger)
        result->setInt(value.intValue);
    else if (value.type & scriptvalue::kFloat)
        result->setFloat(value.floatValue);
    else if (value.type & scriptvalue::kText)
        result->setString(value.string, true);
    else if ((value.type & scriptvalue::kObject) && value.object) {
        void* framework = nullptr;
        if (value.object->queryInterface(kNullIID, &framework) == kResultOk && framework) {
            auto* object = static_cast<CmObject*>(framework);
            // The null id answers the framework object without a reference, so one is added before
            // the variant gets it.
            object->addRef();
            result->setObject(object, true);
        }
    }
    // Text the engine allocated is freed with the record's allocator, and only after setString has
    // read it. Clearing the type keeps the record from passing for text with a dead pointer.
    if ((value.type & scriptvalue::kEngineText) && (value.type & scriptvalue::kText)) {
        record.allocator->free(const_cast<char*>(value.string));
        value.type = 0;
        value.intValue = 0;
    }
    return true;
}

// ---- UIScriptContext ----

UIScriptContext::UIScriptContext(IScriptEngineContext* engineContext) : FScriptContext(engineContext)
{
    if (!fscriptcontext::currentContext)
        fscriptcontext::currentContext = this;
}

UIScriptContext::~UIScriptContext()
{
    // The engine may hold both objects longer than this context lives, so they lose their port and
    // view first.
    bindView(nullptr);
    if (portObject)
        portObject->release();
    if (viewObject)
        viewObject->release();
    portObject = nullptr;
    viewObject = nullptr;
    if (fscriptcontext::currentContext == this)
        fscriptcontext::currentContext = nullptr;
}

UIScriptContext* UIScriptContext::getCurrent() { return fscriptcontext::currentContext; }

bool UIScriptContext::registerObjects()
{
    IScriptEngineContext* engine = getEngineContext();
    if (!engine)
        return false;
    // These two are kept because bindView changes what they stand for at each run. Either may stay
    // null when memory is short, which bindView allows for.
    if (!portObject)
        portObject = new (std::nothrow) USDrawDevice;
    if (!viewObject)
        viewObject = new (std::nothrow) USView;
    struct Published
    {
        const char* name;
        FScriptObject* object;
        bool kept;
    } published[] = {
        {"port", portObject, true},
        {"scheme", new (std::nothrow) USScheme, false},
        {"skin", new (std::nothrow) USSkin, false},
        {"alert", new (std::nothrow) USAlert, false},
        {"console", new (std::nothrow) USConsole(this), false},
        {"view", viewObject, true},
        {"theApp", new (std::nothrow) USApplication, false},
    };
    // The engine takes references of its own; the context keeps "port" and "view".
    for (const Published& p : published)
        if (p.object) {
            engine->addObject(p.name, p.object->getScriptObject());
            if (!p.kept)
                p.object->release();
        }
    engine->addClass(&USBitmap::descriptor);
    engine->addClass(&USRect::descriptor);
    engine->addClass(&USTimer::descriptor);
    engine->addFunction("DebugPrint", &fscriptcontext::debugPrint, 1, 0);
    return true;
}

// A UView is bound with a fresh port that starts with the scheme's font 1; null or anything else
// unbinds both objects.
void UIScriptContext::bindView(UView* view)
{
    if (view && view->isTypeOf("UView")) {
        auto* port = new (std::nothrow) UDrawPort(view);
        if (port)
            if (UScheme* scheme = view->getScheme())
                port->setFont(scheme->getFont(1));
        // The port object takes over the port's reference. Without that object nobody would own
        // the port, so it is released here.
        if (portObject)
            portObject->setPort(port);
        else if (port)
            port->release();
        if (viewObject)
            viewObject->setView(view);
        return;
    }
    if (portObject)
        portObject->setPort(nullptr);
    if (viewObject)
        viewObject->setView(nullptr);
}

// ---- UIScript ----

UIScript::UIScript(void* handle) : FScript(handle, UIScriptContext::getCurrent()) {}

void UIScript::execute(UView* view)
{
    // The cast holds because the constructor passes on nothing but a UIScriptContext.
    auto* context = static_cast<UIScriptContext*>(getContext());
    if (view && context)
        context->bindView(view);
    run(nullptr);
    // Between runs a script object that outlives the call refuses its members instead of reaching
    // a view that may be gone.
    if (view && context)
        context->bindView(nullptr);
}

// ---- UGraphicsView ----

UGraphicsView::UGraphicsView(const URect& size, const FString& name, UIScript* script)
    : UView(size, name), script(script)
{
    if (script)
        script->addRef();
}

UGraphicsView::~UGraphicsView()
{
    if (script)
        script->release();
    script = nullptr;
}

bool UGraphicsView::draw(const URect& update)
{
    if (script)
        script->execute(this);
    return UView::draw(update);
}

// ---- Switching scripts on and off ----

bool ensureScriptContext()
{
    if (UIScriptContext::getCurrent())
        return true;
    ScriptEngineList* list = ScriptEngineList::getGlobal();
    // The new list is not stored here, since its constructor makes it the global one.
    if (!list && !(list = new (std::nothrow) ScriptEngineList))
        return false;
    IScriptEngineContext* engine = list->getScriptEngineContext();
    if (!engine)
        return false;
    auto* context = new (std::nothrow) UIScriptContext(engine);
    if (!context) {
        // The engine context belongs to this function until a UIScriptContext takes it over.
        engine->release();
        return false;
    }
    context->registerObjects();
    return UIScriptContext::getCurrent() != nullptr;
}

void shutdownScripting()
{
    // Scripts still held elsewhere keep their context alive, but it is current no more.
    if (UIScriptContext* context = fscriptcontext::currentContext) {
        fscriptcontext::currentContext = nullptr;
        context->release();
    }
    // The list goes last, because its holder keeps the engine that made the context.
    if (ScriptEngineList* list = ScriptEngineList::getGlobal())
        list->release();
}

namespace fscriptcontext {
// The initialiser is there for its side effect: the comma expression installs the shutdown hook
// while the program's statics are set up, then yields true.
const bool shutdownInstalled = (UApplication::setScriptShutdownHook(&shutdownScripting), true);
} // namespace fscriptcontext
