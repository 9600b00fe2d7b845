#pragma once
// What skin scripts see: the objects published into the UI script context
// ("port", "scheme", "skin", "alert", "console", "view", "theApp"), the
// classes scripts make ("Bitmap", "Rect", "Timer"), and how each answers the
// engine's property reads and writes and method calls, by member id.

#include <map>
#include <string>

#include "framework/core/CmObject.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/draw/URect.h"
#include "framework/gui/skin/IScriptEngine.h"

class FScriptContext;
class UBitmap;
class UColor;
class UDrawPort;
class UTimer;
class UView;

// A script's "Bitmap" is at most this many pixels wide and high.
inline constexpr int32_t kMaxScriptBitmapSide = 4096;

class FScriptObject : public CmObject, public IScriptObject
{
    CM_DECLARE_CLASS(FScriptObject, CmObject)

public:
    FScriptObject() = default;
    FScriptObject(const FScriptObject&) = delete;

    tresult queryInterface(const FUID& iid, void** object) override { return CmObject::queryInterface(iid, object); }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // Our objects keep no property store of their own: the base fails.
    tresult setProperty(int32_t id, AttributeVariant& value) override;
    tresult getProperty(int32_t id, AttributeVariant& value) override;
    tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) override;

    IScriptObject* getScriptObject() { return this; }
    // The framework object behind an object record whose class has that descriptor name; else null.
    static FScriptObject* fromRecord(const AttributeVariant& record, const char* descriptorName);

    // ---- Reading arguments ----
    // An integer, or a double truncated; 0 for other kinds.
    static int64_t number(const AttributeVariant& record);
    // Null unless a text.
    static const char* text(const AttributeVariant& record);
    static int64_t argumentNumber(ScriptArguments* arguments, int32_t index);
    static const char* argumentText(ScriptArguments* arguments, int32_t index);
    static const AttributeVariant* argument(ScriptArguments* arguments, int32_t index);
    static int32_t argumentCount(ScriptArguments* arguments) { return arguments ? arguments->count : 0; }

    // Colours cross as red in bits 0-7, green 8-15, blue 16-23.
    static UColor colorFromScript(int64_t value);
    static int64_t colorToScript(const UColor& color);

    // The out record cleared, then an integer.
    static tresult answerInt(AttributeVariant& out, int64_t value);
};

class USDrawDevice : public FScriptObject
{
    CM_DECLARE_CLASS(USDrawDevice, FScriptObject)

public:
    static const ScriptClassDescriptor descriptor;
    enum Method : int32_t { kLineTo = 0, kMoveTo = 1, kSetPen = 2, kDrawString = 3, kDrawBitmap = 4 };

    USDrawDevice() = default;
    ~USDrawDevice() override;

    const ScriptClassDescriptor* getClassDescriptor() override { return &descriptor; }
    tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) override;

    // Takes over the caller's reference; null releases the port held.
    void setPort(UDrawPort* newPort);
    UDrawPort* getPort() const { return port; }

private:
    UDrawPort* port = nullptr;
};

class USView : public FScriptObject
{
    CM_DECLARE_CLASS(USView, FScriptObject)

public:
    static const ScriptClassDescriptor descriptor;
    enum Property : int32_t { kTitle = 0, kWidth = 1, kHeight = 2 };

    const ScriptClassDescriptor* getClassDescriptor() override { return &descriptor; }
    tresult setProperty(int32_t id, AttributeVariant& value) override;
    tresult getProperty(int32_t id, AttributeVariant& value) override;
    tresult invoke(int32_t, ScriptArguments*, AttributeVariant&) override { return 1; }

    // Not referenced: it is set only while a script runs on the view.
    void setView(UView* target) { view = target; }
    UView* getView() const { return view; }

private:
    UView* view = nullptr;
};

class USScheme : public FScriptObject
{
    CM_DECLARE_CLASS(USScheme, FScriptObject)

public:
    static const ScriptClassDescriptor descriptor;
    static constexpr int32_t kFirstColorId = 16;
    static constexpr int32_t kLastColorId = 54;

    const ScriptClassDescriptor* getClassDescriptor() override { return &descriptor; }
    tresult setProperty(int32_t, AttributeVariant&) override { return 1; }
    tresult getProperty(int32_t id, AttributeVariant& value) override;
    tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) override;
};

class USBitmap : public FScriptObject
{
    CM_DECLARE_CLASS(USBitmap, FScriptObject)

public:
    static const ScriptClassDescriptor descriptor;

    // Takes a reference of its own.
    explicit USBitmap(UBitmap* bitmap);
    ~USBitmap() override;

    const ScriptClassDescriptor* getClassDescriptor() override { return &descriptor; }
    tresult getProperty(int32_t id, AttributeVariant& value) override;
    tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) override;

    UBitmap* getBitmap() const { return bitmap; }

    // "Bitmap" (width, height, depth); null for sizes out of bounds or without memory.
    static IScriptObject* create(ScriptArguments* arguments);

private:
    UBitmap* bitmap;
};

class USSkin : public FScriptObject, public UIWizardObserver
{
    CM_DECLARE_CLASS(USSkin, FScriptObject)

public:
    static const ScriptClassDescriptor descriptor;
    enum Method : int32_t { kGetBitmap = 0, kAddBitmap = 1 };

    USSkin() = default;
    ~USSkin() override;

    const ScriptClassDescriptor* getClassDescriptor() override { return &descriptor; }
    tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) override;
    // A (re)load empties the cache.
    void descriptionLoaded() override;

private:
    void emptyCache();

    std::map<std::string, USBitmap*> cache; // one reference each
};

class USRect : public FScriptObject
{
    CM_DECLARE_CLASS(USRect, FScriptObject)

public:
    static const ScriptClassDescriptor descriptor;
    enum Property : int32_t { kLeft = 0, kTop = 1, kRight = 2, kBottom = 3, kWidth = 4, kHeight = 5 };

    explicit USRect(const URect& rect = URect()) : rect(rect) {}

    const ScriptClassDescriptor* getClassDescriptor() override { return &descriptor; }
    tresult setProperty(int32_t id, AttributeVariant& value) override;
    tresult getProperty(int32_t id, AttributeVariant& value) override;
    tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) override;

    const URect& getRect() const { return rect; }

    static IScriptObject* create(ScriptArguments* arguments);

private:
    URect rect;
};

class USTimer : public FScriptObject
{
    CM_DECLARE_CLASS(USTimer, FScriptObject)

public:
    static const ScriptClassDescriptor descriptor;
    static constexpr const char* kNotAssignedError = "Timer::onTimer not assigned!";
    enum Member : int32_t { kPeriod = 0, kOnTimer = 1, kStart = 0, kKill = 1 };

    // The owner is not referenced: its engine context holds the timer.
    explicit USTimer(FScriptContext* owner) : owner(owner) {}
    ~USTimer() override;

    const ScriptClassDescriptor* getClassDescriptor() override { return &descriptor; }
    tresult setProperty(int32_t id, AttributeVariant& value) override;
    tresult getProperty(int32_t id, AttributeVariant& value) override;
    tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) override;
    // "Timer" calls onTimer; a failed call, a result that is no integer or 0 stops it.
    int32_t notify(FMessage& message) override;

    bool isRunning() const { return timer != nullptr; }
    int32_t getPeriod() const { return period; }

    static IScriptObject* create(ScriptArguments* arguments);

private:
    void setOnTimer(const AttributeVariant* record);
    void kill();

    FScriptContext* owner;
    int32_t period = 100;
    AttributeVariant onTimer; // a function reference with a reference of its own, or empty
    UTimer* timer = nullptr;
};

class USAlert : public FScriptObject
{
    CM_DECLARE_CLASS(USAlert, FScriptObject)

public:
    static const ScriptClassDescriptor descriptor;

    const ScriptClassDescriptor* getClassDescriptor() override { return &descriptor; }
    tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) override;
};

class USConsole : public FScriptObject
{
    CM_DECLARE_CLASS(USConsole, FScriptObject)

public:
    static const ScriptClassDescriptor descriptor;

    // Not referenced: the context publishes it and outlives it.
    explicit USConsole(FScriptContext* context) : context(context) {}

    const ScriptClassDescriptor* getClassDescriptor() override { return &descriptor; }
    tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) override;

private:
    FScriptContext* context;
};

class USApplication : public FScriptObject
{
    CM_DECLARE_CLASS(USApplication, FScriptObject)

public:
    static const ScriptClassDescriptor descriptor;

    // The command layer sits above: it answers whether a command can run
    // (execute false) or runs it; true when it reported success.
    using CommandHook = bool (*)(const char* category, const char* name, bool execute);
    static void setCommandHook(CommandHook hook);

    const ScriptClassDescriptor* getClassDescriptor() override { return &descriptor; }
    tresult getProperty(int32_t id, AttributeVariant& value) override;
    tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) override;
};
