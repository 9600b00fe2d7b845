#pragma once
// The binding to the script engine: the process's engine list (the engine is
// found once, by component name), script contexts over the engine's
// contexts, compiled scripts, and the UI script context in which the skin's
// objects are published and through which a script draws into a view.

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/gui/skin/IScriptEngine.h"
#include "framework/gui/window/UView.h"

class CmVariant;
class IConsoleWriter;
class USDrawDevice;
class USView;

inline constexpr const char* kScriptEngineComponentName = "ScriptEngine";

class ScriptEngineHolder : public CmObject
{
public:
    // Takes over one reference to each.
    ScriptEngineHolder(IScriptEngine* engine, CmObject* component) : engine(engine), component(component) {}
    ScriptEngineHolder(const ScriptEngineHolder&) = delete;
    ~ScriptEngineHolder() override;

    IScriptEngine* getEngine() const { return engine; }

private:
    IScriptEngine* engine;
    CmObject* component;
};

// Holds the engine once it was found; one per process.
class ScriptEngineList : public CmLinkedList
{
public:
    // Becomes the global list when there is none.
    ScriptEngineList();
    ScriptEngineList(const ScriptEngineList&) = delete;
    ~ScriptEngineList() override;

    static ScriptEngineList* getGlobal();

    // A new engine context (the caller's reference), or null when there is no engine.
    IScriptEngineContext* getScriptEngineContext();
};

class FScriptContext : public CmObject, public IScriptHost
{
    CM_DECLARE_CLASS(FScriptContext, CmObject)

public:
    // Takes over the caller's reference to the engine context.
    explicit FScriptContext(IScriptEngineContext* engineContext);
    FScriptContext(const FScriptContext&) = delete;
    ~FScriptContext() override;

    IScriptEngineContext* getEngineContext() const { return engineContext; }
    // The console's writing face (an FConsole answers it); takes a
    // reference, null removes the console.
    void setConsole(IConsoleWriter* newConsole);
    IConsoleWriter* getConsole() const { return console; }

    // The engine's handle, or null (also for a null or empty text); length -1 is the whole text.
    void* compile(const char* source, int32_t length, const ScriptSourceInfo* info);

    tresult reportError(const ScriptErrorInfo* error) override;

private:
    IScriptEngineContext* engineContext;
    IConsoleWriter* console = nullptr;
};

class FScript : public CmObject
{
    CM_DECLARE_CLASS(FScript, CmObject)

public:
    // Keeps the handle and a reference to the context.
    FScript(void* handle, FScriptContext* context);
    FScript(const FScript&) = delete;
    ~FScript() override;

    // With a result the variant takes the script's value on success; false on failure.
    bool run(CmVariant* result);

    FScriptContext* getContext() const { return context; }

private:
    void* handle;
    FScriptContext* context;
};

class UIScriptContext : public FScriptContext
{
    CM_DECLARE_CLASS(UIScriptContext, FScriptContext)

public:
    // Becomes the current context when there is none.
    explicit UIScriptContext(IScriptEngineContext* engineContext);
    ~UIScriptContext() override;

    static UIScriptContext* getCurrent();

    // Publishes the skin's objects, classes and functions in the engine context.
    bool registerObjects();
    // A view gets a drawing port and becomes the "view"; null lets both go.
    void bindView(UView* view);

    USDrawDevice* getPortObject() const { return portObject; }
    USView* getViewObject() const { return viewObject; }

private:
    USDrawDevice* portObject = nullptr; // one reference
    USView* viewObject = nullptr;       // one reference
};

class UIScript : public FScript
{
    CM_DECLARE_CLASS(UIScript, FScript)

public:
    // A script compiled in the current UI script context.
    explicit UIScript(void* handle);

    // Runs the script, with the view as its "port" and "view" when given.
    void execute(UView* view);
};

class UGraphicsView : public UView
{
    CM_DECLARE_CLASS(UGraphicsView, UView)

public:
    // Keeps a reference to the script (null allowed).
    UGraphicsView(const URect& size, const FString& name, UIScript* script);
    UGraphicsView(const UGraphicsView&) = delete;
    ~UGraphicsView() override;

    // The script draws first, then the subviews.
    bool draw(const URect& update) override;

    UIScript* getScript() const { return script; }

private:
    UIScript* script;
};

// A current UI script context, made over a new engine context when there is
// none yet; false when there is no engine.
bool ensureScriptContext();
// Deletes the current UI script context, then the engine list (the application's shutdown).
void shutdownScripting();
