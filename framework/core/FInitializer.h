#pragma once
// Start-up and shut-down hooks. Subsystems declare static hook objects next
// to their own code; each constructor puts its hook into the global list of
// its kind, and the application runs each list once, in this order:
// pre-initializers (ascending order value), initializers (a hook may name
// another that must run before it), post-initializers, and at shut-down the
// terminators (only when the initializers were run). Running a list deletes it.

#include "framework/core/CmObject.h"

// A hook's work; true on success.
using FHookFunction = bool (*)();

class FPreInitializer : public CmObject
{
    CM_DECLARE_CLASS(FPreInitializer, CmObject)

public:
    // Joins the pre-initializer list in ascending order of `order`, after
    // hooks of an equal value. A hook without function joins no list.
    FPreInitializer(FHookFunction function = nullptr, const char* name = nullptr, int32_t order = 0);
    // A copy joins no list.
    FPreInitializer(const FPreInitializer& other) = default;
    ~FPreInitializer() override;

    // By order value against another pre-initializer, else by address.
    int32_t compare(const CmObject* other) const override;

    FHookFunction getFunction() const { return function; }
    const char* getName() const { return name; }
    int32_t getOrder() const { return order; }

    // Runs the hooks in order until one answers false, then deletes the list;
    // the last answer (true when there is no hook).
    static bool runAll();
    static void deleteList();

private:
    FHookFunction function;
    const char* name;
    int32_t order;
};

class FInitializer : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FInitializer, CmObject)

public:
    // Joins the initializer list at its end; `requiredName` names an
    // initializer that must have run first (null: none). A hook without
    // function joins no list.
    FInitializer(FHookFunction function = nullptr, const char* name = nullptr, const char* requiredName = nullptr);
    FInitializer(const FInitializer& other) = default;
    ~FInitializer() override;

    // Byte order of the names, looking at the requirements first.
    int32_t compare(const CmObject* other) const override;

    FHookFunction getFunction() const { return function; }
    const char* getName() const { return name; }
    const char* getRequiredName() const { return requiredName; }

    // Runs the hooks in list order, deferring a hook until its required hook
    // has run; when a pass can run nothing (missing hook, cycle) the remaining
    // hooks run in list order. The first false ends everything. Deletes the
    // list; the last answer (true when all ran or there is no hook).
    static bool runAll();
    static void deleteList();
    // Whether a hook of that name still waits in the list (a process runs
    // the static hooks once: an earlier application may have taken them).
    static bool isListed(const char* name);

private:
    const char* name;
    const char* requiredName;
    FHookFunction function;
};

class FPostInitializer : public CmObject
{
    CM_DECLARE_CLASS(FPostInitializer, CmObject)

public:
    FPostInitializer(FHookFunction function = nullptr, const char* name = nullptr);
    FPostInitializer(const FPostInitializer& other) = default;
    ~FPostInitializer() override;

    FHookFunction getFunction() const { return function; }
    const char* getName() const { return name; }

    // As FPreInitializer::runAll.
    static bool runAll();
    static void deleteList();

private:
    FHookFunction function;
    const char* name;
};

class FTerminator : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(FTerminator, CmObject)

public:
    FTerminator(FHookFunction function = nullptr, const char* name = nullptr);
    FTerminator(const FTerminator& other) = default;
    ~FTerminator() override;

    FHookFunction getFunction() const { return function; }
    const char* getName() const { return name; }

    // Calls every hook whatever the answers and gives the last one; false
    // without calling any when the initializers never ran. Deletes the list.
    static bool runAll();
    static void deleteList();

private:
    const char* name;
    FHookFunction function;
};
