#pragma once
// One parsed parameter structure document, walked for a builder: every
// parameter gets its number from its "id" expression in the scope of the
// variables of the groups around it and its value type; every group's
// template is expanded in place. HostParamStructure offers the same to other
// modules through Vst::IParamStructure.

#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/foundation/CmVariantExprParser.h"
#include "sampler/files/VSTValueType.h"
#include "sampler/files/VSTXmlNodes.h"

class FStream;

// Receives the walk; the handles are the builder's own values.
class IVSTParamBuilder
{
public:
    virtual void addParameter(VSTXmlNodes::Param* parameter, int32_t number, VSTXmlNodes::ValueType* valueType,
                              void* parent) = 0;
    // The handle for the group's content.
    virtual void* addGroup(VSTXmlNodes::Group* group, VSTXmlNodes::Template* templateNode, void* parent) = 0;
    virtual void reportMessage(const char* text) = 0;

protected:
    ~IVSTParamBuilder() = default;
};

namespace VSTXmlNodes {

// Names (tokens that begin with a letter) become references to the variables
// of the structure being walked.
class ExpressionParser : public CmVariantExprParser
{
public:
    class VariableNode : public FDataNode<CmVariant>
    {
    public:
        explicit VariableNode(const char* name);
        // The context is the VSTParamStructure being walked.
        CmVariant evaluate(void* context) const override;
        FExpressionNode<CmVariant>* clone() const override;
    };

    FExpressionNode<CmVariant>* createDataNode(const char* token) override;
};

} // namespace VSTXmlNodes

class VSTParamStructure : public CmObject
{
    CM_DECLARE_CLASS(VSTParamStructure, CmObject)

public:
    // Bounds on what one walk of an outside document may cost: nested
    // variable uses, variable evaluations and delivered items (template
    // expansions can multiply a small document).
    static constexpr int32_t kMaxVariableNesting = 16;
    static constexpr int32_t kMaxWalkDepth = 512;
    static constexpr int64_t kMaxEvaluations = 100000;
    static constexpr int64_t kMaxWalkItems = 50000;

    VSTParamStructure();
    VSTParamStructure(const VSTParamStructure&) = delete;
    VSTParamStructure& operator=(const VSTParamStructure&) = delete;
    ~VSTParamStructure() override;

    // Replaces the tree with the document read from the stream; true when a
    // root is held afterwards, else the error text tells why.
    bool parse(FStream& stream);
    // False when nothing is parsed.
    bool build(IVSTParamBuilder& builder, void* parent);

    bool hasStructure() const { return root != nullptr; }
    const FString& getErrorText() const { return errorText; }
    VSTXmlNodes::Node* getRoot() const { return root; }
    // The first node of that kind (and name, when given), depth first in
    // document order.
    VSTXmlNodes::Node* findNode(const char* name, int32_t kind) const;

    // A variable's value in the scope of the walk under way; 0 for an
    // unknown or recursive one.
    CmVariant evaluateVariable(const char* name);
    // A parameter's number from its id: the expression's value, a plain
    // decimal number, or -1.
    int32_t evaluateParameterNumber(const VSTXmlNodes::Param& parameter);

private:
    void walkChildren(VSTXmlNodes::Node* node, void* handle);
    void walkGroup(VSTXmlNodes::Group* group, void* handle);
    void deliverParameter(VSTXmlNodes::Param* parameter, void* handle);
    bool isExpanding(const VSTXmlNodes::Template* templateNode) const;

    VSTXmlNodes::Node* root = nullptr;
    CmArray scope;
    FString errorText;
    IVSTParamBuilder* activeBuilder = nullptr;

    // Per walk.
    int32_t variableNesting = 0;
    int64_t evaluations = 0;
    int64_t walkItems = 0;
    int32_t walkDepth = 0;
    CmArray expanding; // templates being expanded, outermost first
};

namespace Vst {

class IHostParamBuilder : public FUnknown
{
public:
    virtual void addParameter(IXmlNode* parameter, int32_t number, IValueType* valueType, void* parent) = 0;
    virtual void* addGroup(IXmlNode* group, IXmlNode* templateNode, void* parent) = 0;

protected:
    ~IHostParamBuilder() = default;
};

class IParamStructure : public FUnknown
{
public:
    static constexpr FUID kIID{0xA0168CA7, 0x5FC74440, 0xB6608C40, 0xED6BF115};

    // 0 when a document was read, 1 when not, kInvalidArgument for anything
    // but a native path.
    virtual tresult load(FUnknown* path) = 0;
    // 0 when the walk ran, 1 when nothing is loaded.
    virtual tresult build(IHostParamBuilder* builder, void* parent) = 0;

protected:
    ~IParamStructure() = default;
};

} // namespace Vst

// The parameter structure of a plug-in module for hosts: its side-car file
// with the extension "vstxml", else the module's own resource.
class HostParamStructure : public CmObject, public Vst::IParamStructure
{
    CM_DECLARE_CLASS(HostParamStructure, CmObject)

public:
    HostParamStructure() = default;
    HostParamStructure(const HostParamStructure&) = delete;
    HostParamStructure& operator=(const HostParamStructure&) = delete;
    ~HostParamStructure() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult load(FUnknown* path) override;
    tresult build(Vst::IHostParamBuilder* builder, void* parent) override;

    VSTParamStructure* getStructure() const { return structure; }

    class Builder : public IVSTParamBuilder
    {
    public:
        explicit Builder(Vst::IHostParamBuilder* host) : host(host) {}
        void addParameter(VSTXmlNodes::Param* parameter, int32_t number, VSTXmlNodes::ValueType* valueType,
                          void* parent) override;
        void* addGroup(VSTXmlNodes::Group* group, VSTXmlNodes::Template* templateNode, void* parent) override;
        void reportMessage(const char* text) override {}

    private:
        Vst::IHostParamBuilder* host;
    };

private:
    VSTParamStructure* structure = nullptr;
};
