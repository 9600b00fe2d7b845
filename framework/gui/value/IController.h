#pragma once
// Controllers answer the questions of the skin description while views are
// built (values by name, conditions, sub-controllers, custom views) and
// receive the named messages of their views. Every question a controller does
// not implement is answered with nothing to offer.

#include "framework/core/CmObject.h"

class FMessage;
class UValue;
class UView;
class UIViewElement;
class UIDescription;
class IValue2;

// Answers of notify.
inline constexpr int32_t kMessageNotHandled = 0;
inline constexpr int32_t kMessageHandled = 1;  // stop offering it
inline constexpr int32_t kMessageSeen = 2;     // offer it to the others too

class IController
{
public:
    virtual ~IController() = default;
    virtual uint32_t addRef() { return 0; }
    virtual uint32_t release() { return 0; }
    virtual CmObject* getObject() { return nullptr; }
    virtual int32_t notify(FMessage&) { return kMessageNotHandled; }
    virtual UValue* getParameter(const char* name) = 0;
    virtual bool checkCondition(const char*) { return false; }
    virtual IController* getController(const char*) { return nullptr; }
    // Null lets the builder make the standard view.
    virtual UView* createView(UIViewElement*, UIDescription*) { return nullptr; }
    // The view to insert in place of the one just built.
    virtual UView* verifyView(UView* view, UIViewElement*) { return view; }
    virtual void viewsCreated(UView*, UIViewElement*) {}
    virtual void* getExtension() { return nullptr; }
};

// Lets code that only holds interfaces reach a controller's values.
class IHostController : public FUnknown
{
public:
    static constexpr FUID kIID{0x691BFAB6, 0xF6714970, 0xAD81F090, 0xC91980E6};

    // The face of the value of that name with a new reference, or null.
    // (Named apart from IController::getParameter, which a controller
    // deriving from both answers with the value itself.)
    virtual IValue2* getHostParameter(const char* name) = 0;

protected:
    ~IHostController() = default;
};

// The base of controllers that are reference-counted objects. Subclasses
// answer getParameter and override CmObject's notify for their messages.
class FController : public IController, public CmObject, public IHostController
{
    CM_DECLARE_CLASS(FController, CmObject)

public:
    FController() = default;
    FController(const FController& other) : IController(other), CmObject(other), IHostController() {}

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* getObject() override { return this; }
    int32_t notify(FMessage& message) override { return CmObject::notify(message); }
    IHostController* getIHostController() { return this; }
    // The value of IController::getParameter as a face.
    IValue2* getHostParameter(const char* name) override;
};

// Passes every question on to a target controller that can be changed at any
// time; without one it answers like the defaults.
class FControllerProxy : public IController
{
public:
    explicit FControllerProxy(IController* target = nullptr) : target(target) {}

    void setTarget(IController* newTarget) { target = newTarget; }
    IController* getTarget() const { return target; }

    uint32_t addRef() override { return target ? target->addRef() : 0; }
    uint32_t release() override { return target ? target->release() : 0; }
    CmObject* getObject() override { return target ? target->getObject() : nullptr; }
    int32_t notify(FMessage& message) override { return target ? target->notify(message) : kMessageNotHandled; }
    UValue* getParameter(const char* name) override { return target ? target->getParameter(name) : nullptr; }
    bool checkCondition(const char* name) override { return target && target->checkCondition(name); }
    IController* getController(const char* name) override { return target ? target->getController(name) : nullptr; }
    UView* createView(UIViewElement* element, UIDescription* description) override
    {
        return target ? target->createView(element, description) : nullptr;
    }
    UView* verifyView(UView* view, UIViewElement* element) override
    {
        return target ? target->verifyView(view, element) : view;
    }
    void viewsCreated(UView* root, UIViewElement* element) override
    {
        if (target)
            target->viewsCreated(root, element);
    }

private:
    IController* target;
};
