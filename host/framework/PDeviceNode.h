#pragma once
// The element of the host's device model: a named tree node with a display
// name, class ids by which paths address it, node flags, the automation
// switches, a freeze lock and uniform access to its parameters. It is a
// controller, so skins bind controls to it, and it stores itself as
// attributes, as a binary record and as snapshots of its parameter values.

#include <cstdint>

#include "framework/core/CmLinkedList.h"
#include "framework/core/CmUID.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/value/UStringValue.h"
#include "framework/gui/value/UValue.h"
#include "host/framework/FNode.h"

class PDeviceNode;
class IValue2;

// How clients walk the device tree and read parameters without knowing the
// node classes.
class IDeviceNode : public FUnknown
{
public:
    static constexpr FUID kIID{0x967572B2, 0x3AA243EB, 0xA4ECACCC, 0xA81F8205};
    static constexpr FUID kOtherIID{0x727BCA64, 0xD0EE4253, 0x89BB3B0C, 0x300EAC53};

    // Texts are never null; each operation's text lives until its next call.
    virtual const char* getClassName() = 0;
    virtual const char* getDisplayName() = 0;
    virtual int32_t countParameters() = 0;
    virtual int32_t getParameterTag(int32_t index) = 0;
    virtual const char* getParameterName(int32_t tag) = 0;
    // With a reference for the caller; null when none.
    virtual IValue2* findParameter(const char* name) = 0;
    virtual IValue2* getParameterByTag(int32_t tag) = 0;
    virtual int32_t countChildren() = 0;
    // No reference added.
    virtual IDeviceNode* getChild(int32_t index) = 0;
    virtual const char* getPath() = 0;
    virtual const char* getParameterLabel(int32_t tag, bool flag) = 0;

protected:
    ~IDeviceNode() = default;
};

// The automation client a node may hold.
class IDeviceNodeListener : public FUnknown
{
public:
    virtual void reserved1() = 0;
    virtual void reserved2() = 0;
    virtual int32_t parameterEdited(double normalized, PDeviceNode* node, UValue* value) = 0;
    virtual void reserved3() = 0;
    virtual void nodeRemoved(PDeviceNode* node) = 0;
    virtual void nodeAdded(PDeviceNode* node) = 0;
    virtual void writeEnableChanged(bool on) = 0;
    virtual void readEnableChanged(bool on) = 0;

protected:
    ~IDeviceNodeListener() = default;
};

// The parameter a snapshot filter asks a node to store, with the value to
// store when it has one.
class ParameterTagState : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(ParameterTagState, CmObject)

public:
    ParameterTagState() = default;
    ParameterTagState(const ParameterTagState& other) = default;

    int32_t tag = -1;
    float value = 0.0f;
    uint8_t hasValue = 0;
};

// Chooses what a node stores in a snapshot.
class PSnapshotFilter
{
public:
    virtual bool acceptsNode(PDeviceNode* node, PSnapshotFilter* filter, void* context) = 0;
    virtual int32_t countTagStates(PDeviceNode* node) = 0;
    // Adds ParameterTagState objects to the list.
    virtual void collectTagStates(CmContainer& list, PDeviceNode* node) = 0;

protected:
    ~PSnapshotFilter() = default;
};

class PDeviceNode : public FNode, public IController
{
    CM_DECLARE_REGISTERED_CLASS(PDeviceNode, FNode)

public:
    enum NodeFlags : int32_t
    {
        kAutomationScope = 8,
        kFrozen = 0x40,
    };
    // Tags the node's own values carry when bound to it.
    static constexpr int32_t kDisplayNameTag = 1024;
    static constexpr int32_t kWriteEnableTag = 4013;
    static constexpr int32_t kReadEnableTag = 4014;

    // getParameterInfo selectors.
    enum ParameterInfo : int32_t
    {
        kCountParameters = 0,
        kTagAt = 1,
        kNameByTag = 3,
        kLabelByTag = 4,
        kValueByTag = 5,
        kValueByName = 6,
        kAutomatableByTag = 7,
    };

    PDeviceNode() : PDeviceNode(nullptr, nullptr, nullptr) {}
    PDeviceNode(const char* name, const char* displayText, FNode* parent);
    // Same names, switches, flags and class ids; no children of its own.
    PDeviceNode(const PDeviceNode& other);
    PDeviceNode& operator=(const PDeviceNode&) = delete;
    ~PDeviceNode() override;

    // ---- FNode ----
    FNode* findChild(const char* name) const override;
    bool addChild(FNode* node) override;
    bool removeChild(FNode* node) override;

    // ---- CmObject ----
    tresult queryInterface(const FUID& iid, void** object) override;
    void update(CmObject* sender, int32_t code) override;
    int32_t notify(FMessage& message) override;
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // ---- The node's operations ----
    virtual bool queryAncestors();
    virtual PDeviceNode* getDevice();
    virtual void setDisplayName(const char* text);
    virtual FString getDisplayName();
    virtual int32_t countClassIDs();
    virtual CmUID* getClassID(int32_t index);
    virtual bool getParameterName(int32_t tag, FString& out);
    virtual bool getParameterNameAt(int32_t index, FString& out);
    virtual bool getParameterLabel(int32_t tag, FString& out);
    virtual bool isParameterAutomatable(int32_t tag);
    virtual bool getAutomatableTagAt(int32_t index, int32_t& tag);
    virtual UValue* getParameterByTag(int32_t tag);
    virtual void setParameterValue(int32_t tag, int32_t value);
    virtual int32_t getParameterValue(int32_t tag);
    virtual const char* getFixedParameterName(int32_t tag);
    virtual bool hasFixedParameterName(int32_t tag, const char* text);
    virtual bool reportParameterEdit(UValue* value, double normalized);
    virtual bool applyParameterEdit(UValue* value, double normalized) { return true; }
    virtual void setParameterNormalized(int32_t tag, double normalized);
    virtual double toNormalized(int32_t tag, double number) { return number; }
    virtual double fromNormalized(int32_t tag, double number) { return number; }
    virtual bool setWriteEnable(bool on, bool withinScope);
    virtual bool isWriteEnabled() { return writeEnable.getValue() > 0; }
    virtual UValue* getWriteEnableValue();
    virtual bool setReadEnable(bool on, bool withinScope);
    virtual bool isReadEnabled() { return readEnable.getValue() > 0; }
    virtual UValue* getReadEnableValue();
    virtual void setListener(IDeviceNodeListener* newListener);
    virtual int32_t countPresetBanks() { return 0; }
    virtual CmObject* getPresetBank(int32_t index) { return nullptr; }
    virtual bool storeSnapshot(FAttributes& attributes, PSnapshotFilter* filter, void* context);
    virtual bool restoreSnapshot(FAttributes& attributes);
    virtual bool beginPresetLoad(int32_t index, FAttributes* attributes, CmObject* bank) { return true; }
    virtual bool endPresetLoad(int32_t index, FAttributes* attributes, CmObject* bank) { return true; }
    virtual UValue* getPresetChoice();
    virtual int32_t countPresetSources() { return 0; }
    virtual CmObject* getPresetOwner(int32_t index) { return nullptr; }
    virtual int32_t queryOption(int32_t a, int32_t b, int32_t c, int32_t* out);
    // Pointer-sized: a setup command answers the view it made.
    virtual intptr_t doCommand(int32_t command);
    virtual void setFreezeLock(bool on);
    // The one entry through which a node describes its parameters: a count,
    // a tag, a text (const char*), a value (UValue*) or a non-null mark,
    // by selector.
    virtual intptr_t getParameterInfo(int32_t selector, int32_t indexOrTag, const char* name) { return 0; }

    // ---- IController ----
    CmObject* getObject() override { return this; }
    UValue* getParameter(const char* name) override;
    bool checkCondition(const char* name) override;
    // "Presets" of class "PresetChoice": the preset choice control.
    UView* createView(UIViewElement* element, UIDescription* description) override;

    // Follows a class-id path from the node; the rest of the name goes to
    // `remainder`. Null when the path does not lead to a node.
    static PDeviceNode* resolvePath(PDeviceNode* node, const char* name, const char** remainder);

    const FString& getClassNameText() const { return className; }
    void setClassName(const char* text) { className = text ? text : ""; }
    int32_t getNodeFlags() const { return nodeFlags; }
    void setNodeFlags(int32_t flags) { nodeFlags = flags; }
    IDeviceNodeListener* getListener() const { return listener; }
    // Takes over the caller's reference.
    void addClassID(CmUID* id)
    {
        if (id && classIDs.add(id))
            id->removeReference();
    }
    void removeClassIDs() { classIDs.removeAll(); }
    void setModified(bool state) { modified = state ? 1 : 0; }

    IDeviceNode* getDeviceNodeFace() { return &face; }

    static bool isModified(PDeviceNode* node);
    static void clearModified(PDeviceNode* node);

private:
    class Face : public IDeviceNode
    {
    public:
        explicit Face(PDeviceNode* node) : node(node) {}
        tresult queryInterface(const FUID& iid, void** object) override { return node->queryInterface(iid, object); }
        uint32_t addRef() override { return node->CmObject::addRef(); }
        uint32_t release() override { return node->CmObject::release(); }
        const char* getClassName() override { return node->className.text(); }
        const char* getDisplayName() override;
        int32_t countParameters() override { return int32_t(node->getParameterInfo(kCountParameters, 0, nullptr)); }
        int32_t getParameterTag(int32_t index) override { return int32_t(node->getParameterInfo(kTagAt, index, nullptr)); }
        const char* getParameterName(int32_t tag) override;
        IValue2* findParameter(const char* name) override;
        IValue2* getParameterByTag(int32_t tag) override;
        int32_t countChildren() override { return node->countChildren(); }
        IDeviceNode* getChild(int32_t index) override;
        const char* getPath() override;
        const char* getParameterLabel(int32_t tag, bool flag) override;

    private:
        PDeviceNode* node;
        FString displayText, nameText, pathText, labelText;
    };

    IDeviceNodeListener* nearestListener();
    // A new preset choice over the node's first bank at the index, bound to
    // the node; false without a bank.
    bool makePresetChoice(int32_t index);
    void applyChosenPreset();
    PDeviceNode* automationScope();

    UStringValue displayName;
    FString className;
    IDeviceNodeListener* listener = nullptr;
    UValue writeEnable;
    UValue readEnable;
    int32_t nodeFlags = 0;
    UValue* presetChoice = nullptr;
    CmLinkedList classIDs;
    uint8_t modified = 0;
    uint8_t extra[3] = {};
    Face face{this};
};
