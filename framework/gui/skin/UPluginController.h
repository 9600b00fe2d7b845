#pragma once
// A module's controller and parameters in a skin-built interface. The module
// is reached only through its interfaces: UPluginController presents its
// controller interface to the view builder as an ordinary controller (the
// parameters the skin names become UPluginValues, named sub-controllers more
// UPluginControllers, view requests go to its view providers, conditions,
// commands, apply and selection messages to its handlers, and "Preset" offers
// its stored states), and what the module leaves unanswered goes to an
// optional parent controller.

#include <map>
#include <string>
#include <vector>

#include "framework/core/CmObject.h"
#include "framework/foundation/FPlugDependencies.h"
#include "framework/gui/controls/IPlugViewPeer.h"
#include "framework/gui/controls/UPresetListValue.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UValue.h"

class IAttributes;
class IMessage;
class UPresetController;

// Another face of an interface object, with the reference it came with; null when it has none.
template <class Face>
Face* queryPlugFace(FUnknown* object)
{
    void* face = nullptr;
    if (!object || object->queryInterface(Face::kIID, &face) != kResultOk)
        return nullptr;
    return static_cast<Face*>(face);
}

// ---- What the module implements ----

class IPlugController : public FUnknown
{
public:
    // 0 with the parameter (and a reference for the caller).
    virtual tresult getParameter(const char* name, IParameter** parameter) = 0;

protected:
    ~IPlugController() = default;
};

class IPlugConditions : public FUnknown
{
public:
    static constexpr FUID kIID{0x4C9BD1A4, 0x68FB4D77, 0x8DEDCCF9, 0x4F01415D};
    virtual tresult checkCondition(const char* name) = 0;

protected:
    ~IPlugConditions() = default;
};

class IPlugViewProvider : public FUnknown
{
public:
    static constexpr FUID kIID{0x5DB44BA4, 0xF1F741D5, 0xBD3121B9, 0x58BA994B};
    virtual tresult createView(const char* name, const FTypes::Rect* rect, IPlugViewPeer** peer) = 0;
    virtual tresult checkCondition(const char* name) = 0;

protected:
    ~IPlugViewProvider() = default;
};

class IPlugDescribedViewProvider : public FUnknown
{
public:
    static constexpr FUID kIID{0x53D29FE8, 0xED00400B, 0x9E6D4DD8, 0x0444B116};
    // In: the element's description; out: an object of the module's own in its place (or left).
    virtual tresult createView(const char* name, const FTypes::Rect* rect, FUnknown** object) = 0;

protected:
    ~IPlugDescribedViewProvider() = default;
};

class IPlugSubControllers : public FUnknown
{
public:
    static constexpr FUID kIID{0xE9E38A1D, 0xBFA84FBF, 0xA35B5F00, 0x907B66E1};
    virtual tresult getController(const char* name, IPlugController** controller) = 0;

protected:
    ~IPlugSubControllers() = default;
};

class IPlugState : public FUnknown
{
public:
    static constexpr FUID kIID{0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829};
    virtual tresult getClassId(FUID* id) = 0;
    virtual tresult storeState(IAttributes* attributes) = 0;
    virtual tresult restoreState(IAttributes* attributes) = 0;

protected:
    ~IPlugState() = default;
};

class IPlugCommandHandler : public FUnknown
{
public:
    static constexpr FUID kIID{0x9FC17BEB, 0x3A514077, 0xA25A7726, 0xD3D3D711};
    virtual tresult interpretCommand(const char* category, const char* name, bool checkOnly) = 0;

protected:
    ~IPlugCommandHandler() = default;
};

class IPlugApplyHandler : public FUnknown
{
public:
    static constexpr FUID kIID{0x4E1CA221, 0x835F4145, 0xAA605EE8, 0x1C07BE14};
    virtual tresult apply() = 0;

protected:
    ~IPlugApplyHandler() = default;
};

class IPlugSelectionHandler : public FUnknown
{
public:
    static constexpr FUID kIID{0x47082185, 0x6D5D4217, 0x928DE11D, 0xB0418A03};
    virtual tresult selectionChanged(IMessage* message) = 0;

protected:
    ~IPlugSelectionHandler() = default;
};

class IPlugParameterDependent;

// Offered by a parameter that tells its own dependents of changes.
class IPlugDependencySource : public FUnknown
{
public:
    static constexpr FUID kIID{0x6A1937C8, 0x5B9B4C5F, 0xBAA6082C, 0xEEAB330F};
    virtual tresult addDependent(IPlugParameterDependent* dependent) = 0;
    virtual tresult removeDependent(IPlugParameterDependent* dependent) = 0;

protected:
    ~IPlugDependencySource() = default;
};

class IPlugParameterOptions : public FUnknown
{
public:
    static constexpr FUID kIID{0xAF872C18, 0x62314AFF, 0xB5865060, 0x90323835};
    virtual tresult reserved1() = 0;
    virtual tresult reserved2() = 0;
    virtual tresult setOption(int32_t option, bool on) = 0;

protected:
    ~IPlugParameterOptions() = default;
};

// ---- What the framework implements ----

// A watcher of a parameter through the library's registry of interface dependents.
class IPlugValueObserver : public IPlugDependent
{
public:
    static constexpr FUID kIID{0xF52B7AAE, 0xDE72416D, 0x8AF18ACE, 0x9DD7BD5E};

protected:
    ~IPlugValueObserver() = default;
};

class IPlugParameterDependent : public FUnknown
{
public:
    static constexpr FUID kIID{0x0466B781, 0xA08611D5, 0xBECC00A0, 0xC9A636BC};
    // 0 with the parameter (no reference) for the value's own name; else 1 and null.
    virtual tresult getParameter(const char* name, IParameter** parameter) = 0;
    virtual tresult changed() = 0;

protected:
    ~IPlugParameterDependent() = default;
};

// One skin element as a view provider reads it. Texts stay valid while the
// element lives.
class IPlugViewDescription : public FUnknown
{
public:
    static constexpr FUID kIID{0xCE305C6E, 0xBE1E4179, 0xA81FD2A3, 0xC87F983B};
    virtual const char* getName() = 0;
    virtual const char* getTitle() = 0;
    virtual const char* getTooltip() = 0;
    virtual const char* getAttribute(const char* name) = 0;
    virtual int32_t getAttributeInt(const char* name, int32_t defaultValue) = 0;
    virtual int32_t countProperties() = 0;
    virtual const char* getPropertyName(int32_t index) = 0;
    virtual const char* getPropertyValue(int32_t index) = 0;
    virtual const char* getProperty(const char* name) = 0;

protected:
    ~IPlugViewDescription() = default;
};

// ---- The framework's side ----

class UPluginValue : public UValue
{
    CM_DECLARE_CLASS(UPluginValue, UValue)

public:
    // Holds the parameter with a reference of its own.
    UPluginValue(IParameter* parameter, const char* name);
    UPluginValue(const UPluginValue& other);
    ~UPluginValue() override;

    void setValue(int32_t value) override;
    int32_t getValue() const override;
    int32_t getMin() const override;
    int32_t getMax() const override;
    void setMin(int32_t value) override;
    void setMax(int32_t value) override;
    void setNormalized(float x) override;
    void setNotify(bool notify) override;
    void beginEdit() override;
    void endEdit() override;
    bool isEditing() const override;
    void setEditing(bool state) override;
    void toString(FString& out) const override;
    void setText(const char* text) override;
    float getNormalized() const override;
    int32_t updateValue(int32_t value) override;

    const FString& getName() const { return name; }
    IParameter* getPlugParameter() const { return parameter; }
    IPlugValueObserver* getObserver() { return &observer; }
    IPlugParameterDependent* getDependent() { return &dependent; }

private:
    void follow(bool on);

    struct Observer : IPlugValueObserver
    {
        explicit Observer(UPluginValue* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryPlug(iid, object); }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        void update(FUnknown*, int32_t code) override { owner->changed(code); }
        UPluginValue* owner;
    };
    struct Dependent : IPlugParameterDependent
    {
        explicit Dependent(UPluginValue* o) : owner(o) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryPlug(iid, object); }
        uint32_t addRef() override { return 1; }
        uint32_t release() override { return 1; }
        tresult getParameter(const char* name, IParameter** out) override;
        tresult changed() override
        {
            owner->changed(1);
            return kResultOk;
        }
        UPluginValue* owner;
    };
    tresult queryPlug(const FUID& iid, void** object);

    Observer observer{this};
    Dependent dependent{this};
    FString name;
    IParameter* parameter = nullptr;
    IValue* valueFace = nullptr; // held through the parameter's reference
    bool followsSource = false;  // registered with the parameter's own source, not the registry
};

class UPluginController : public FController, public IPresetListOwner
{
    CM_DECLARE_CLASS(UPluginController, FController)

public:
    // Takes a reference of its own on the module's controller.
    explicit UPluginController(IPlugController* controller, CmObject* context = nullptr);
    UPluginController(const UPluginController& other);
    ~UPluginController() override;

    UValue* getParameter(const char* name) override;
    bool checkCondition(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    int32_t notify(FMessage& message) override;

    // The preset list's owner: the module's state as attributes and back.
    CmObject* createPresetData(CmObject* context) override { return (void)context, createState(); }
    void applyPresetData(CmObject*, CmObject* data) override { applyState(data); }
    CmObject* createState();
    bool applyState(CmObject* object);

    void setParent(IController* controller);
    IController* getParent() const { return parent; }
    IPlugController* getPlugController() const { return plugController; }

private:
    template <class Face>
    Face* ask() const;

    IPlugController* plugController = nullptr;
    CmObject* context = nullptr;
    std::vector<UPluginValue*> values; // owned
    IController* parent = nullptr;
    UPresetController* presetController = nullptr;
    // Shared by clones (the module's sub-controllers are one set).
    struct SubControllers : CmObject
    {
        ~SubControllers() override;
        std::map<std::string, UPluginController*> entries; // one reference each
    };
    SubControllers* subControllers = nullptr;
};
