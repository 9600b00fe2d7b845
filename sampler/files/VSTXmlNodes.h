#pragma once
// The plug-in's parameter structure document ("VSTXML"): a tree of named
// groups and parameters, templates whose parameter numbers are expressions
// over variables set by each group, value types whose entries name ranges of
// the normalised value, and plug-in categories. The parser builds one node
// per element; the walk over the tree lives in VSTParamStructure.

#include <cstdint>

#include "framework/core/AttributeVariant.h"
#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/CmString.h"
#include "framework/core/FString.h"
#include "framework/foundation/CmVariant.h"
#include "framework/foundation/FXmlParser.h"
#include "platform/Module.h"

class CmBuffer;
class FStream;
class VSTValueType;

namespace Vst {

class IXmlNode : public FUnknown
{
public:
    static constexpr FUID kIID{0x59AF0CF8, 0xE4674881, 0xBA6996D2, 0xFAA9FBA1};

    // "" when the node has no name.
    virtual const char* getName() = 0;
    // 0 with the value when the node answers the attribute, 1 when not. Texts
    // are lent: they live as long as the node.
    virtual tresult getAttribute(const char* name, AttributeVariant& value) = 0;

protected:
    ~IXmlNode() = default;
};

} // namespace Vst

// A named range of the normalised value: low <= v < high, or low <= v <= high
// with the upper bound included. A bound of -1 means not set.
class VSTValueRange : public CmObject
{
    CM_DECLARE_CLASS(VSTValueRange, CmObject)

public:
    VSTValueRange() = default;
    VSTValueRange(const VSTValueRange& other) = default;

    bool isSet() const { return low != -1.0f && high != -1.0f; }
    bool contains(float value) const
    {
        return value >= low && (upperIncluded ? value <= high : value < high);
    }
    // "[0.0, 0.1[" and the like; a text without a digit leaves the range unset.
    void readValue(const char* text);

    FString name;
    float low = -1.0f;
    float high = -1.0f;
    bool upperIncluded = false;
};

namespace VSTXmlNodes {

enum Kind : int32_t
{
    kKindNode = 0,
    kKindParametersStructure = 1,
    kKindParam = 2,
    kKindGroup = 3,
    kKindTemplate = 4,
    kKindValueType = 5,
    kKindValueEntry = 6,
    kKindCategory = 7,
};

// The value of an attribute of a start tag, compared exactly; null when absent.
const char* findAttribute(CmArray& attributes, const char* name);

class Node : public CmObject, public Vst::IXmlNode
{
    CM_DECLARE_CLASS(Node, CmObject)

public:
    Node() = default;
    explicit Node(const char* name) : name(name) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    ~Node() override;

    // The IXmlNode id answers the interface with a reference.
    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    const char* getName() override { return name.text(); }
    tresult getAttribute(const char* attribute, AttributeVariant& value) override { return kResultFalse; }

    bool isKind(int32_t kind) const { return kind == getKind(); }
    bool matchesKind(int32_t kind) const { return kind == 0 || kind == getKind(); }
    virtual int32_t getKind() const { return kKindNode; }
    // Reads "name"; derived nodes read their own attributes.
    virtual bool readAttributes(CmArray& attributes);

    // Takes over the caller's reference.
    void addChild(Node* child);
    int32_t countChildren() const { return children ? children->count() : 0; }
    Node* getChild(int32_t index) const;
    Node* getParent() const { return parent; }
    const FString& getNameString() const { return name; }

protected:
    Node* parent = nullptr;
    CmArray* children = nullptr;
    FString name;
};

class ParametersStructure : public Node
{
    CM_DECLARE_CLASS(ParametersStructure, Node)

public:
    int32_t getKind() const override { return kKindParametersStructure; }
};

// A piece of a short name; the longer text sorts first.
class SortedString : public CmString
{
    CM_DECLARE_CLASS(SortedString, CmString)

public:
    explicit SortedString(const char* text = nullptr) : CmString(text) {}
    SortedString(const SortedString& other) = default;
    int32_t compare(const CmObject* other) const override;
};

class Param : public Node
{
    CM_DECLARE_CLASS(Param, Node)

public:
    static constexpr int32_t kNoType = -1;
    static constexpr int32_t kSwitchType = 0;
    static constexpr int32_t kValueType = 1;

    Param();
    ~Param() override;

    int32_t getKind() const override { return kKindParam; }
    bool readAttributes(CmArray& attributes) override;
    // "label", "shortName", "numStates", "defaultValue".
    tresult getAttribute(const char* attribute, AttributeVariant& value) override;

    FString idExpression;
    FString label;
    FString shortName;
    CmArray* shortNames; // SortedString pieces, longest first
    FString typeName;
    int32_t typeCode = kNoType;
    int32_t numberOfStates = 0;
    float defaultValue = -1.0f;
};

class GroupBase : public Node
{
    CM_DECLARE_CLASS(GroupBase, Node)
};

// A variable a group defines for the parameters below it.
class Variable : public CmObject
{
    CM_DECLARE_CLASS(Variable, CmObject)

public:
    Variable(const char* name = nullptr, const char* valueText = nullptr);
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    const char* getValueText() const
    {
        const char* text = value.getText();
        return text ? text : "";
    }

    FString name;
    CmVariant value;
    bool evaluating = false;
};

class Group : public GroupBase
{
    CM_DECLARE_CLASS(Group, GroupBase)

public:
    Group();
    ~Group() override;

    int32_t getKind() const override { return kKindGroup; }
    bool readAttributes(CmArray& attributes) override;
    // "a=1; b=2" and "EnvOffset=offset+154": each token after an '=' defines
    // the variable named by the token before it.
    void readVariables(const char* text);

    int32_t countVariables() const { return variables->count(); }
    Variable* getVariable(int32_t index) const;

    FString templateName;
    CmArray* variables;
};

class Template : public GroupBase
{
    CM_DECLARE_CLASS(Template, GroupBase)

public:
    int32_t getKind() const override { return kKindTemplate; }
};

class ValueType : public Node
{
    CM_DECLARE_CLASS(ValueType, Node)

public:
    ~ValueType() override;

    int32_t getKind() const override { return kKindValueType; }
    bool readAttributes(CmArray& attributes) override;
    // Made on the first call from the entries below the node; kept by it.
    VSTValueType* getValueType();

    FString label;

private:
    VSTValueType* valueType = nullptr;
};

class ValueEntry : public Node
{
    CM_DECLARE_CLASS(ValueEntry, Node)

public:
    int32_t getKind() const override { return kKindValueEntry; }
    bool readAttributes(CmArray& attributes) override;

    VSTValueRange range;
};

class Category : public Node
{
    CM_DECLARE_CLASS(Category, Node)

public:
    // Bits of the plug-in categories.
    static uint64_t categoryBit(const char* name);

    int32_t getKind() const override { return kKindCategory; }
    bool readAttributes(CmArray& attributes) override;

    uint64_t mask = 0;
};

// Builds the node tree from the framework's XML reader.
class Parser : public FXmlParser
{
public:
    explicit Parser(FStream* stream);
    ~Parser() override;

    bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* context) override;
    bool endElement(const char* name, void* context) override;
    void characters(const char* text, int32_t length, void* context) override {}

    // Reads the whole document; false with the reader's error code when it is
    // malformed, refused or cut short.
    bool parseDocument();
    // The root, which the parser then no longer holds; null when none.
    Node* takeRoot();

    // The node class of an element name.
    static Node* createNode(const char* elementName);

private:
    Node* root = nullptr;
    Node* current = nullptr;
};

} // namespace VSTXmlNodes

// Appends the bytes of the module's "VSTXML" resource of that number (-1
// means 1) to the buffer; a null module is this module. False when the
// resource is missing or empty.
bool loadVstXmlResource(platform::ModuleHandle module, int32_t number, CmBuffer& buffer);
// The same for resource 1 of a module file, read without running the module.
bool loadVstXmlResourceFromFile(const char* modulePath, CmBuffer& buffer);
