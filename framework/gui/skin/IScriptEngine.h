#pragma once
// The faces between the skin's scripts and the script engine, a component
// registered as "ScriptEngine" that the framework does not ship. The engine
// compiles and runs the scripts; the framework publishes its objects to it
// and answers their property reads, writes and method calls. Slot orders are
// fixed and there are no virtual destructors, so the tables match across
// modules; results are 0 for success.

#include <cstdint>

#include "framework/core/AttributeVariant.h"
#include "framework/core/CmObject.h"

class FScriptContext;
class IMemoryAllocator;
class IScriptObject;

// Value records cross the boundary as the framework's attribute variant, with
// two kinds more than it knows.
namespace scriptvalue {
constexpr int16_t kInteger = AttributeVariant::kInteger;
constexpr int16_t kFloat = AttributeVariant::kFloat;
constexpr int16_t kText = AttributeVariant::kString;
constexpr int16_t kObject = AttributeVariant::kObject;
constexpr int16_t kOwned = AttributeVariant::kOwner;
// The text was allocated by the engine: freed through the record's allocator.
constexpr int16_t kEngineText = 0x100;
// An engine function; its value is the engine's own object.
constexpr int16_t kFunction = 0x200;
} // namespace scriptvalue

// The record that receives a result: the value, then the allocator through
// which an engine text is freed after use.
struct ScriptResult
{
    AttributeVariant value;
    IMemoryAllocator* allocator = nullptr;
};

// What object factories and native functions receive.
class IScriptCreationContext
{
public:
    virtual FScriptContext* getOwner() = 0;

protected:
    ~IScriptCreationContext() = default;
};

struct ScriptArguments
{
    int32_t count = 0;
    AttributeVariant* values = nullptr;
    IScriptCreationContext* context = nullptr;
};

// A property or method of a class: its id, the name scripts use, its argument count.
struct ScriptMember
{
    int32_t id;
    const char* name;
    int32_t argumentCount;
};

// The entry of a class without properties or without methods.
inline constexpr ScriptMember kNoScriptMembers[] = {{128, "", 0}};

using ScriptFactory = IScriptObject* (*)(ScriptArguments* arguments);

struct ScriptClassDescriptor
{
    char name[104];
    ScriptFactory factory;
    int32_t propertyCount;
    const ScriptMember* properties;
    int32_t methodCount;
    const ScriptMember* methods;
};

struct ScriptSourceInfo
{
    int64_t size = 24;
    const char* sourceName = nullptr;
    int32_t reserved = 0;
};

// What the engine tells of an error; missing texts are null.
struct ScriptErrorInfo
{
    const char* sourceName;
    int32_t line;
    int32_t code;
    const char* text;
    const char* description;
};

using ScriptNativeFunction = tresult (*)(ScriptArguments* arguments, ScriptResult* result);

class IScriptObject : public FUnknown
{
public:
    virtual const ScriptClassDescriptor* getClassDescriptor() = 0;
    // 0 when handled, 1 on failure.
    virtual tresult setProperty(int32_t id, AttributeVariant& value) = 0;
    virtual tresult getProperty(int32_t id, AttributeVariant& value) = 0;
    virtual tresult invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result) = 0;

protected:
    ~IScriptObject() = default;
};

class IScriptHost
{
public:
    virtual tresult reportError(const ScriptErrorInfo* error) = 0;

protected:
    ~IScriptHost() = default;
};

class IScriptEngineContext : public FUnknown
{
public:
    virtual tresult setOwner(FScriptContext* owner) = 0;
    virtual tresult setHost(IScriptHost* host) = 0;
    virtual tresult raiseError(const char* text, int32_t reserved) = 0;
    virtual tresult addClass(const ScriptClassDescriptor* descriptor) = 0;
    // The engine takes a reference of its own.
    virtual tresult addObject(const char* name, IScriptObject* object) = 0;
    virtual tresult addFunction(const char* name, ScriptNativeFunction function, int32_t argumentCount,
                                int32_t reserved) = 0;
    virtual tresult compile(void** handle, const char* source, int32_t length, int32_t reserved,
                            const ScriptSourceInfo* info) = 0;
    virtual tresult run(void* handle, ScriptResult* result) = 0;
    virtual tresult releaseScript(void* handle) = 0;
    virtual tresult callFunction(int32_t reserved, FUnknown* function, ScriptArguments* arguments,
                                 ScriptResult* result) = 0;

protected:
    ~IScriptEngineContext() = default;
};

class IScriptEngine : public FUnknown
{
public:
    static constexpr FUID kIID{0x5C1A7E40, 0x2B9D4F61, 0x8E03A7D5, 0x91C4B26F};

    virtual tresult initialize(FUnknown* hostContext) = 0;
    virtual tresult createContext(IScriptEngineContext** context, int32_t flags) = 0;

protected:
    ~IScriptEngine() = default;
};
