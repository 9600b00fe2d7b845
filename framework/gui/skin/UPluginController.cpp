/*
 * Presents a module's controller to the view builder as an ordinary controller. UPluginController
 * queries the module for the interface each request needs, and passes views and messages the
 * module doesn't handle to the parent. Parameters found by name become UPluginValues, which
 * forward reads and writes to the module and register small helper objects to hear of changes. One
 * counted reference holds each parameter or module controller, and other interfaces of the same
 * object are borrowed under it. A ViewDescription carries a skin element to the module while a
 * view is being made.
 */
#include "framework/gui/skin/UPluginController.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "framework/core/FAttributes.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/skin/UIViewElement.h"
#include "framework/gui/skin/UPlugView.h"
#include "framework/gui/skin/UPresetController.h"
#include "framework/gui/window/IGuiServices.h"
#include "framework/gui/window/IMenu.h"
#include "framework/persistence/FPresetPool.h"

namespace {


// Makes unique_ptr give back a reference instead of deleting: the interfaces have protected
// destructors, and their objects end through release().
struct FaceRelease
{
    void operator()(FUnknown* face) const
    {
        if (face)
            face->release();
    }
};
// Owns the reference that queryPlugFace returns, so the early returns in follow() still give it
// back.
template <class Face>
using HeldFace = std::unique_ptr<Face, FaceRelease>;

// The skin element as the module's view provider reads it; it lives while the
// module holds a reference, and must not outlive the element.
class ViewDescription final : public IPlugViewDescription
{
public:
    explicit ViewDescription(UIViewElement* element) : element(element) {}

    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (!object)
            return kInvalidArgument;
        // One object serves both identities; the reference added here belongs to the caller.
        if (iid == kFUnknownIID || iid == IPlugViewDescription::kIID) {
            addRef();
            *object = this;
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return uint32_t(++count); }
    uint32_t release() override
    {
        const int32_t left = --count;
        if (left == 0)
            delete this;
        return uint32_t(left < 0 ? 0 : left);
    }
    const char* getName() override { return element->getName().text(); }
    const char* getTitle() override { return element->getTitle().text(); }
    const char* getTooltip() override { return element->getTooltip().text(); }
    const char* getAttribute(const char* name) override { return name ? element->getAttribute(name) : nullptr; }
    // Reads "#" texts as hexadecimal and others as decimal, stopping at the first character that
    // doesn't fit: "#ff" gives 255, "12px" gives 12. A missing attribute or one without leading
    // digits, such as "abc", gives defaultValue.
    int32_t getAttributeInt(const char* name, int32_t defaultValue) override
    {
        const char* text = getAttribute(name);
        if (!text)
            return defaultValue;
        int32_t value = defaultValue;
        if (text[0] == '#') {
            unsigned int hex = 0;
            if (std::sscanf(text + 1, "%x", &hex) == 1)
                value = int32_t(hex);
        } else {
            int parsed = 0;
            if (std::sscanf(text, "%d", &parsed) == 1)
                value = parsed;
        }
        return value;
    }
    int32_t countProperties() override { return element->countProperties(); }
    const char* getPropertyName(int32_t index) override { return element->getPropertyName(index); }
    const char* getPropertyValue(int32_t index) override { return element->getPropertyValue(index); }
    const char* getProperty(const char* name) override { return name ? element->getProperty(name) : nullptr; }

private:
    // Private, so that release() stays the one way to destroy the object and it can't be put on
    // the stack.
    ~ViewDescription() = default;
    UIViewElement* element;
    // Starts at one for the creator; createView gives that reference back when it is done.
    int32_t count = 1;
};

// Largest text size in bytes that toString accepts: 65536 still passes, 65537 gives an empty text.
constexpr int32_t kMaxTextSize = 0x10000;

} // namespace

// ---- UPluginValue ------------------------------------------------------------------------------

UPluginValue::UPluginValue(IParameter* p, const char* n) : name(n ? n : ""), parameter(p)
{
    if (parameter)
        parameter->addRef();
    // Only the pointer is kept. The query's reference goes back at once, because the one on
    // parameter keeps the object alive. Without an IValue, valueFace stays null and the methods
    // below take their plainer paths.
    if (IValue* v = queryPlugFace<IValue>(parameter)) {
        valueFace = v;
        v->release();
    }
    // Comes last because registering exposes the helpers, and Dependent::getParameter reads name
    // and parameter.
    follow(true);
}

// The copy shares the parameter but takes its own reference and registers its own observer or
// dependent, so either value can be destroyed without ending the other's notifications.
UPluginValue::UPluginValue(const UPluginValue& other)
    : UValue(other), name(other.name), parameter(other.parameter), valueFace(other.valueFace)
{
    if (parameter)
        parameter->addRef();
    follow(true);
}

UPluginValue::~UPluginValue()
{
    // Must precede the release: follow() still queries the parameter, and no registration may keep
    // pointing at helpers inside a destroyed value.
    follow(false);
    if (parameter)
        parameter->release();
    parameter = nullptr;
    valueFace = nullptr;
}

// The parameter's own dependency source when it has one, else the registry of interface dependents.
void UPluginValue::follow(bool on)
{
    if (!parameter)
        return;
    // Set again below only if a source takes the dependent, so that removal later goes to the
    // place where registration went.
    if (on)
        followsSource = false;
    if (HeldFace<IPlugDependencySource> source{queryPlugFace<IPlugDependencySource>(parameter)}) {
        if (on) {
            source->addDependent(&dependent);
            followsSource = true;
            return;
        }
        // A source that exists now but wasn't used at registration is passed over, and the
        // registry entry is removed instead.
        if (followsSource) {
            source->removeDependent(&dependent);
            return;
        }
    }
    if (FPlugDependencies* registry = FPlugDependencies::instance()) {
        if (on)
            registry->addDependent(parameter, &observer);
        else
            registry->removeDependent(parameter, &observer);
    }
}

// Answers for both helpers, so asking either one for FUnknown yields the same pointer, the
// observer. No reference is added: the helpers are members of the value and their addRef and
// release count nothing.
tresult UPluginValue::queryPlug(const FUID& iid, void** object)
{
    if (!object)
        return kInvalidArgument;
    if (iid == kFUnknownIID || iid == IPlugValueObserver::kIID) {
        *object = &observer;
        return kResultOk;
    }
    if (iid == IPlugParameterDependent::kIID) {
        *object = &dependent;
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

tresult UPluginValue::Dependent::getParameter(const char* n, IParameter** out)
{
    if (!out)
        return kInvalidArgument;
    // Matches the value's own name alone. The pointer is lent without a reference, so a caller
    // that keeps it must add one.
    if (n && owner->name.compare(n) == 0) {
        *out = owner->parameter;
        return kResultOk;
    }
    *out = nullptr;
    return kResultFalse;
}

void UPluginValue::setValue(int32_t value)
{
    // Bounding comes before the comparison, so a request whose bounded result equals the current
    // value sends nothing to the module.
    value = bound(value);
    if (!parameter || value == parameter->getValue())
        return;
    if (valueFace)
        valueFace->setValueNotify(value, false);
    else
        parameter->setValue(value);
}

int32_t UPluginValue::getValue() const { return parameter ? parameter->getValue() : 0; }
int32_t UPluginValue::getMin() const { return parameter ? parameter->getMin() : 0; }
int32_t UPluginValue::getMax() const { return parameter ? parameter->getMax() : 0; }

// Has no effect without a value face; the same holds for setMax.
void UPluginValue::setMin(int32_t value)
{
    if (valueFace)
        valueFace->setMin(value);
}

void UPluginValue::setMax(int32_t value)
{
    if (valueFace)
        valueFace->setMax(value);
}

void UPluginValue::setNormalized(float x)
{
    if (valueFace)
        valueFace->setNormalized(x, false);
    else
        UValue::setNormalized(x);
}

void UPluginValue::setNotify(bool notify)
{
    UValue::setNotify(notify);
    // The base class, the value face and the parameter's options are each told, since a parameter
    // may offer either interface, both or neither.
    if (valueFace)
        valueFace->setNotify(notify);
    if (HeldFace<IPlugParameterOptions> options{queryPlugFace<IPlugParameterOptions>(parameter)})
        options->setOption(1, notify);
}

// Brackets an edit together with endEdit: the module is told first, then the base class, whether
// or not there is a value face.
void UPluginValue::beginEdit()
{
    if (valueFace)
        valueFace->performEdit(true);
    UValue::beginEdit();
}

void UPluginValue::endEdit()
{
    if (valueFace)
        valueFace->performEdit(false);
    UValue::endEdit();
}

bool UPluginValue::isEditing() const { return valueFace ? valueFace->isEditing() : UValue::isEditing(); }

// Keeps the base flag in step with the module, although isEditing() asks the value face first when
// there is one.
void UPluginValue::setEditing(bool state)
{
    if (valueFace)
        valueFace->performEdit(state);
    setFlag(kEditing, state);
}

// The module's texts are terminated inside our buffers, whatever it wrote.
void UPluginValue::toString(FString& out) const
{
    if (valueFace) {
        // The first call passes no buffer and only asks for the size. Zero, negative and oversized
        // answers end in an empty text before anything is allocated.
        int32_t size = 0;
        valueFace->getTextSized(nullptr, &size);
        if (size <= 0 || size > kMaxTextSize) {
            out = FString();
            return;
        }
        std::unique_ptr<char[]> buffer(new (std::nothrow) char[size_t(size)]());
        if (!buffer) {
            out = FString();
            return;
        }
        // A separate variable, because the module may overwrite it; the terminator is placed by
        // the size that was really allocated. With size 12 it goes to index 11.
        int32_t room = size;
        valueFace->getTextSized(buffer.get(), &room);
        buffer[size_t(size) - 1] = 0;
        out = FString(buffer.get());
        return;
    }
    // getText takes no size, so this path has a fixed 128 byte buffer, zeroed first so that a
    // parameter that writes nothing gives an empty text.
    char buffer[128] = {};
    if (parameter)
        parameter->getText(buffer);
    buffer[sizeof buffer - 1] = 0;
    out = FString(buffer);
}

void UPluginValue::setText(const char* text)
{
    if (parameter)
        parameter->setText(text);
}

float UPluginValue::getNormalized() const
{
    return valueFace ? valueFace->getNormalized() : UValue::getNormalized();
}

// Unlike setValue, neither bounds the value nor compares it with the current one, and passes true
// as the second argument of setValueNotify.
int32_t UPluginValue::updateValue(int32_t value)
{
    if (valueFace)
        valueFace->setValueNotify(value, true);
    else if (parameter)
        parameter->setValue(value);
    return 0;
}

// ---- UPluginController -------------------------------------------------------------------------

UPluginController::SubControllers::~SubControllers()
{
    // Runs when the last controller sharing the set lets go; each entry holds the one reference it
    // was created with.
    for (auto& [key, controller] : entries)
        controller->release();
}

// Keeps context without a reference. The destructor still sends it a message, so context has to
// outlive this controller.
UPluginController::UPluginController(IPlugController* controller, CmObject* ctx)
    : plugController(controller), context(ctx)
{
    if (plugController)
        plugController->addRef();
}

// Shares the module's controller, parent, preset controller and sub-controllers by reference, but
// gives the copy its own UPluginValues. A value that can't be allocated is left out, and
// getParameter can make it later.
UPluginController::UPluginController(const UPluginController& other)
    : FController(other), IPresetListOwner(), plugController(cmHold(other.plugController)), context(other.context),
      parent(other.parent), presetController(cmHold(other.presetController)),
      subControllers(cmHold(other.subControllers))
{
    if (parent)
        parent->addRef();
    for (UPluginValue* v : other.values)
        if (auto* copy = new (std::nothrow) UPluginValue(*v))
            values.push_back(copy);
}

UPluginController::~UPluginController()
{
    if (subControllers)
        subControllers->release();
    subControllers = nullptr;
    if (plugController)
        plugController->release();
    plugController = nullptr;
    if (context) {
        // Sent while parent and values are still held but after plugController is cleared: a
        // getParameter call arriving now can find existing values but makes no new ones.
        FMessage gone("Controller Gone");
        context->notify(gone);
    }
    if (presetController)
        presetController->release();
    presetController = nullptr;
    if (parent)
        parent->release();
    parent = nullptr;
    for (UPluginValue* v : values)
        v->release();
    values.clear();
}

// Returns a borrowed pointer that callers must not release, or null when the module lacks the
// interface or there is no module controller.
template <class Face>
Face* UPluginController::ask() const
{
    Face* face = queryPlugFace<Face>(plugController);
    // The module's controller lives as long as this one holds it.
    if (face)
        face->release();
    return face;
}

void UPluginController::setParent(IController* controller)
{
    // The new parent is referenced before the old one is released, so setting the same parent
    // again can't destroy it in between.
    if (controller)
        controller->addRef();
    if (parent)
        parent->release();
    parent = controller;
}

UValue* UPluginController::getParameter(const char* name)
{
    if (!name)
        return nullptr;
    // The parent comes first, so its parameter hides a module parameter of the same name.
    if (parent)
        if (UValue* v = parent->getParameter(name))
            return v;
    // Repeated requests return the value made the first time, so several controls with one
    // parameter name share one object.
    for (UPluginValue* v : values)
        if (v->getName().compare(name) == 0)
            return v;
    IParameter* p = nullptr;
    if (!plugController || plugController->getParameter(name, &p) != kResultOk || !p)
        return nullptr;
    // A parameter that already is a framework value is used directly. It isn't added to values, so
    // the next request asks the module again.
    if (auto* own = cmCast<UValue>(cmObjectOf(p))) {
        p->release();
        return own;
    }
    auto* value = new (std::nothrow) UPluginValue(p, name);
    // Balances the reference from the module's getParameter; the new value holds its own, and if
    // the allocation failed nothing is left over.
    p->release();
    if (value)
        values.push_back(value);
    return value;
}

bool UPluginController::checkCondition(const char* name)
{
    // A module with IPlugConditions has the final say: its view provider isn't asked even when the
    // answer is no. The parent isn't consulted either.
    if (IPlugConditions* c = ask<IPlugConditions>())
        return c->checkCondition(name) == kResultOk;
    if (IPlugViewProvider* p = ask<IPlugViewProvider>())
        return p->checkCondition(name) == kResultOk;
    return false;
}

IController* UPluginController::getController(const char* name)
{
    if (!name)
        return nullptr;
    if (std::strcmp(name, "Preset") == 0) {
        if (!presetController) {
            IPlugState* state = ask<IPlugState>();
            FUID id;
            // The class id's text selects the preset list, so controllers whose modules report the
            // same id ask the pool for the same list. If any step fails, presetController stays
            // null and the next request tries again.
            if (state && state->getClassId(&id) == kResultOk) {
                char text[40] = {};
                id.toString(text);
                presetController = UPresetController::forList(nullptr, FPresetPool::getGlobal().getList(text, 0), this);
            }
        }
        return presetController;
    }
    if (!subControllers)
        subControllers = new (std::nothrow) SubControllers;
    if (!subControllers)
        return nullptr;
    auto found = subControllers->entries.find(name);
    if (found != subControllers->entries.end())
        return found->second;
    IPlugSubControllers* subs = ask<IPlugSubControllers>();
    IPlugController* inner = nullptr;
    if (!subs || subs->getController(name, &inner) != kResultOk || !inner)
        return nullptr;
    auto* sub = new (std::nothrow) UPluginController(inner, context);
    // The new controller took its own reference, so the module's goes back whether or not the
    // allocation worked.
    inner->release();
    if (!sub)
        return nullptr;
    // The set keeps the creation reference; callers get a borrowed pointer, and the same object
    // for the same name.
    subControllers->entries[name] = sub;
    return sub;
}

UView* UPluginController::createView(UIViewElement* element, UIDescription* description)
{
    IPlugViewProvider* provider = ask<IPlugViewProvider>();
    IPlugDescribedViewProvider* described = ask<IPlugDescribedViewProvider>();
    if (element && (provider || described)) {
        FTypes::Rect r{};
        element->getRect(r);
        const char* viewName = element->getName().text();
        IPlugViewPeer* peer = nullptr;
        if (described) {
            auto* description = new (std::nothrow) ViewDescription(element);
            // Goes in as the description and may come back as the module's object. If it is
            // unchanged, the module made no view and the parent gets its turn.
            FUnknown* object = description;
            if (description && described->createView(viewName, &r, &object) == kResultOk && object &&
                object != description) {
                // Two kinds of answer work: a framework view is returned as it is, and any other
                // object must offer IPlugViewPeer to be wrapped below.
                if (auto* view = cmCast<UView>(cmObjectOf(object))) {
                    description->release();
                    return view; // the module's reference passes to the builder
                }
                void* face = nullptr;
                if (object->queryInterface(IPlugViewPeer::kIID, &face) == kResultOk && face)
                    peer = static_cast<IPlugViewPeer*>(face);
                // The query gave peer its own reference, so the one on object is no longer needed.
                object->release();
            }
            // Drops the creator's reference; the description lives on if the module added one.
            if (description)
                description->release();
        } else {
            provider->createView(viewName, &r, &peer);
        }
        // A successful UPlugView takes over peer's reference. If it can't be allocated, the
        // reference is released below and the parent is tried.
        if (peer)
            if (auto* view = new (std::nothrow) UPlugView(URect(r), element->getTitle(), peer))
                return view;
        if (peer)
            peer->release();
    }
    return parent ? parent->createView(element, description) : nullptr;
}

// Returns -1 for failure, 1 for handled and 0 when nobody answers. A message goes on to the parent
// when the module lacks the matching handler.
int32_t UPluginController::notify(FMessage& message)
{
    const bool canInterpret = message.isNamed("CanInterpret");
    if (canInterpret || message.isNamed("Interpret")) {
        if (IPlugCommandHandler* handler = ask<IPlugCommandHandler>()) {
            const char* category = "";
            const char* name = "";
            if (IMenuCommands* commands = getMenuCommands())
                commands->getActionNames(message.getObjectAttribute("Action"), category, name);
            // "CanInterpret" passes true, which only asks whether the command would be accepted.
            // Results other than kResultFailed and kResultOk count as not handled and fall through
            // to the parent.
            const tresult r = handler->interpretCommand(category, name, canInterpret);
            if (r == kResultFailed)
                return -1;
            if (r == kResultOk)
                return 1;
        }
    } else if (message.isNamed("modal apply") || message.isNamed("Apply")) {
        if (IPlugApplyHandler* handler = ask<IPlugApplyHandler>())
            return handler->apply() == kResultFailed ? -1 : 1;
    } else if (message.isNamed("Selection Changed")) {
        if (IPlugSelectionHandler* handler = ask<IPlugSelectionHandler>()) {
            handler->selectionChanged(static_cast<IMessage*>(&message));
            return 1;
        }
    }
    return parent ? parent->notify(message) : 0;
}

// Returns a new object whose reference belongs to the caller, or null if the module keeps no
// state, can't store it or memory runs out.
CmObject* UPluginController::createState()
{
    IPlugState* state = ask<IPlugState>();
    if (!state)
        return nullptr;
    auto* attributes = new (std::nothrow) FAttributes;
    if (!attributes)
        return nullptr;
    if (state->storeState(attributes->getIAttributes()) != kResultOk) {
        attributes->release();
        return nullptr;
    }
    return attributes;
}

// An object that isn't an FAttributes gives false before the module is called.
bool UPluginController::applyState(CmObject* object)
{
    auto* attributes = cmCast<FAttributes>(object);
    IPlugState* state = ask<IPlugState>();
    return attributes && state && state->restoreState(attributes->getIAttributes()) == kResultOk;
}
