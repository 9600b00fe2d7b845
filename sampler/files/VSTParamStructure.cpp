/*
 * Reads an XML parameter document into a node tree and walks that tree, calling a builder for the
 * groups and parameters it reaches. Parsing has to come first. A walk keeps its state in members
 * (active builder, variables in scope, templates being expanded, cost counters), so one object can
 * run only one walk at a time. Ids become expression trees whose variable nodes call back into the
 * structure, which may parse and evaluate further variables in turn. The host class at the end
 * finds the document for a module path and adapts the host's builder interface to the walk.
 */
#include "sampler/files/VSTParamStructure.h"

#include "framework/core/FFileType.h"
#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FNFileSystem.h"
#include "platform/Text.h"

#include <cctype>
#include <cstring>

using namespace VSTXmlNodes;

// ---- Expressions ----

namespace {

CmVariant ownedText(const char* text)
{
    CmVariant value;
    value.setString(text ? text : "", true);
    return value;
}

} // namespace

ExpressionParser::VariableNode::VariableNode(const char* name) : FDataNode<CmVariant>(ownedText(name)) {}

CmVariant ExpressionParser::VariableNode::evaluate(void* context) const
{
    // The void pointer must have been made from a VSTParamStructure pointer, as both evaluate
    // calls below do by passing this; the cast cannot check it.
    VSTParamStructure* structure = static_cast<VSTParamStructure*>(context);
    if (!structure)
        return CmVariant(int32_t(0));
    return structure->evaluateVariable(getValue().getText());
}

FExpressionNode<CmVariant>* ExpressionParser::VariableNode::clone() const
{
    return new VariableNode(getValue().getText());
}

FExpressionNode<CmVariant>* ExpressionParser::createDataNode(const char* token)
{
    // The cast to unsigned char matters because isalpha is undefined for negative char values,
    // which bytes of non-ASCII text can be. Numbers and tokens with any other first character go
    // to the base parser.
    if (token && std::isalpha(static_cast<unsigned char>(token[0])))
        return new VariableNode(token);
    return CmVariantExprParser::createDataNode(token);
}

// ---- The structure ----

VSTParamStructure::VSTParamStructure() : scope(0, 10), expanding(0, 10)
{
    // Both arrays only borrow nodes that the tree under root keeps alive, so removing an entry
    // must not release it.
    scope.setOwnership(CmContainer::kNotOwned);
    expanding.setOwnership(CmContainer::kNotOwned);
}

VSTParamStructure::~VSTParamStructure()
{
    if (root)
        root->removeReference();
}

bool VSTParamStructure::parse(FStream& stream)
{
    // The old tree goes first, so a failed parse leaves the object empty rather than holding the
    // previous document.
    if (root) {
        root->removeReference();
        root = nullptr;
    }
    errorText.assign("");

    Parser parser(&stream);
    const bool parsed = parser.parseDocument();
    root = parser.takeRoot();
    if (root && !parsed) {
        // A document malformed or cut short after its start is not a structure.
        root->removeReference();
        root = nullptr;
    }
    if (!root) {
        FString line;
        parser.formatErrorLine(line);
        errorText = fillPlaceholders(translateText("Failed to parse VST Parameters Structure:\n\n%s\nContext: %s"),
                                     parser.getErrorText(), line.text());
    }
    return root != nullptr;
}

bool VSTParamStructure::build(IVSTParamBuilder& builder, void* parent)
{
    // The counters start at zero for every walk, and the builder and both arrays are cleared
    // afterwards so that no pointer outlives it. The result is true even when a limit cut the walk
    // short.
    if (!root)
        return false;
    activeBuilder = &builder;
    variableNesting = 0;
    evaluations = 0;
    walkItems = 0;
    walkDepth = 0;
    walkChildren(root, parent);
    activeBuilder = nullptr;
    scope.removeAll();
    expanding.removeAll();
    return true;
}

namespace {

// Tests each child before going below it and never tests the starting node itself. A null name
// matches any node of the kind.
Node* findBelow(Node* node, const char* name, int32_t kind, int32_t depth)
{
    if (depth > FXmlParser::kMaxDepth)
        return nullptr;
    for (int32_t i = 0; i < node->countChildren(); ++i) {
        Node* child = node->getChild(i);
        if (child->isKind(kind) && (!name || child->getNameString().compare(name, kCompareDefault) == 0))
            return child;
        if (Node* found = findBelow(child, name, kind, depth + 1))
            return found;
    }
    return nullptr;
}

} // namespace

Node* VSTParamStructure::findNode(const char* name, int32_t kind) const
{
    return root ? findBelow(root, name, kind, 0) : nullptr;
}

void VSTParamStructure::walkChildren(Node* node, void* handle)
{
    // Reaching a limit is not reported: the walk just skips what is left. This return comes before
    // the increment, so walkDepth stays balanced.
    if (walkDepth >= kMaxWalkDepth)
        return;
    ++walkDepth;
    for (int32_t i = 0; i < node->countChildren() && walkItems < kMaxWalkItems; ++i) {
        Node* child = node->getChild(i);
        const int32_t kind = child->getKind();
        if (kind == kKindParametersStructure) {
            // A nested structure stands for the rest of this level.
            walkChildren(child, handle);
            break;
        }
        if (kind == kKindParam)
            deliverParameter(static_cast<Param*>(child), handle);
        else if (kind == kKindGroup)
            walkGroup(static_cast<Group*>(child), handle);
    }
    --walkDepth;
}

bool VSTParamStructure::isExpanding(const Template* templateNode) const
{
    return expanding.indexOfIdentical(const_cast<Template*>(templateNode)) >= 0;
}

// Announces the group, then delivers the template's content ahead of the group's own children,
// both under the handle that addGroup returned. The group's variables are in scope for both parts
// and are taken out afterwards, so sibling groups don't see them. An unknown template name gives a
// null template and the group is still walked.
void VSTParamStructure::walkGroup(Group* group, void* handle)
{
    ++walkItems;
    Template* templateNode = nullptr;
    if (!group->templateName.isEmpty())
        templateNode = static_cast<Template*>(findNode(group->templateName.text(), kKindTemplate));
    void* content = activeBuilder->addGroup(group, templateNode, handle);

    const int32_t variableCount = group->countVariables();
    for (int32_t i = 0; i < variableCount; ++i)
        scope.add(group->getVariable(i));
    // A template that names itself, directly or further down, would expand forever.
    if (templateNode && !isExpanding(templateNode)) {
        // The entry stays only while this template is being expanded, so sibling groups can use
        // the same template again.
        expanding.add(templateNode);
        walkChildren(templateNode, content);
        expanding.remove(templateNode);
    }
    walkChildren(group, content);
    for (int32_t i = 0; i < variableCount; ++i)
        scope.remove(group->getVariable(i));
}

void VSTParamStructure::deliverParameter(Param* parameter, void* handle)
{
    ++walkItems;
    const int32_t number = evaluateParameterNumber(*parameter);
    ValueType* valueType = nullptr;
    if (!parameter->typeName.isEmpty()) {
        valueType = static_cast<ValueType*>(findNode(parameter->typeName.text(), kKindValueType));
        // Writes into the shared tree node before the builder is called, so the builder already
        // sees the state count. If the named type isn't found, the count stays as it was and the
        // builder gets a null type.
        if (valueType)
            parameter->numberOfStates = valueType->getValueType()->countRanges();
    }
    activeBuilder->addParameter(parameter, number, valueType, handle);
}

// For example, with id "base" and a variable base in scope whose text is "100", the variable node
// looks up base, its text evaluates to 100 and the parameter gets number 100. The value is
// narrowed from 64 to 32 bits. Plain number parsing is tried only when no expression tree results.
int32_t VSTParamStructure::evaluateParameterNumber(const Param& parameter)
{
    ExpressionParser parser;
    const char* cursor = parameter.idExpression.text();
    FExpressionNode<CmVariant>* tree = parser.parse(&cursor);
    if (tree) {
        const int64_t value = tree->evaluate(this).getInt();
        delete tree;
        return int32_t(value);
    }
    int32_t number = -1;
    if (platform::parseInt32(parameter.idExpression.text(), number).consumed == 0)
        number = -1;
    return number;
}

CmVariant VSTParamStructure::evaluateVariable(const char* name)
{
    Variable* variable = nullptr;
    // The search runs from the start of the scope, where the outermost group's variables are, so
    // with equal names the outer one is found. Outside a walk the scope is empty and every name
    // gives 0.
    for (int32_t i = 0; i < scope.count(); ++i) {
        Variable* candidate = static_cast<Variable*>(scope.at(i));
        if (candidate->name.compare(name ? name : "", kCompareDefault) == 0) {
            variable = candidate;
            break;
        }
    }
    if (!variable)
        return CmVariant(int32_t(0));
    // If a is defined as "b" and b as "a", evaluating a marks it, moves on to b and comes back
    // here for a, which yields 0; both then evaluate to 0.
    if (variable->evaluating) {
        if (activeBuilder) {
            const FString message = fillPlaceholder(translateText("Warning: Recursive definition of Variable '%s'!"),
                                                    variable->name.text());
            activeBuilder->reportMessage(message.text());
        }
        return CmVariant(int32_t(0));
    }
    if (variableNesting >= kMaxVariableNesting || evaluations >= kMaxEvaluations)
        return CmVariant(int32_t(0));

    ++evaluations;
    ++variableNesting;
    // The mark sits on the tree node itself, so it has to be cleared before returning, or later
    // uses of the variable would be taken for recursion.
    variable->evaluating = true;
    ExpressionParser parser;
    const char* cursor = variable->getValueText();
    FExpressionNode<CmVariant>* tree = parser.parse(&cursor);
    // Text that doesn't parse as an expression is used as the value itself.
    CmVariant result = tree ? tree->evaluate(this) : CmVariant(variable->value);
    delete tree;
    variable->evaluating = false;
    --variableNesting;
    return result;
}

// ---- Host interface ----

HostParamStructure::~HostParamStructure()
{
    if (structure)
        structure->removeReference();
}

tresult HostParamStructure::queryInterface(const FUID& iid, void** object)
{
    // The cast selects the interface's own base part of the object, whose address can differ from
    // the object's. The added reference belongs to the caller.
    if (object && iid == Vst::IParamStructure::kIID) {
        addReference();
        *object = static_cast<Vst::IParamStructure*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

tresult HostParamStructure::load(FUnknown* path)
{
    // Both argument checks come before the old structure is released, so a bad argument leaves the
    // loaded document in place. Past them it is replaced, even if loading then fails.
    if (!path)
        return kInvalidArgument;
    FNPath* modulePath = cmCast<FNPath>(cmObjectOf(path));
    if (!modulePath)
        return kInvalidArgument;
    if (structure)
        structure->removeReference();
    structure = new VSTParamStructure;

    // Works on a copy, since the unchanged module path is needed again for the resource.
    FNPath sideCar(*modulePath);
    sideCar.setFileType(FFileType("VST Parameter XML", nullptr, "vstxml"));
    sideCar.addExtension(true);
    int32_t error = 0;
    if (FStream* stream = nativeFileSystem()->openStream(&sideCar, kOpenReadShared, &error)) {
        const bool parsed = structure->parse(*stream);
        nativeFileSystem()->closeStream(stream);
        if (parsed)
            return kResultOk;
    }

    // Reached when the side-car can't be opened and also when it doesn't parse. The error text
    // then comes from the last parse attempted.
    FString moduleText;
    modulePath->getFullPath(moduleText);
    CmBuffer buffer;
    if (loadVstXmlResourceFromFile(moduleText.text(), buffer)) {
        FMemoryStream memory(buffer.getData(), int32_t(buffer.getLength()));
        if (structure->parse(memory))
            return kResultOk;
    }
    return kResultFalse;
}

tresult HostParamStructure::build(Vst::IHostParamBuilder* builder, void* parent)
{
    // After a failed load the structure object exists but has no root, so both have to be checked.
    if (!structure || !structure->hasStructure() || !builder)
        return kResultFalse;
    // The adapter can live on the stack because the walk finishes inside build, which drops its
    // pointer to it.
    Builder adapter(builder);
    structure->build(adapter, parent);
    return kResultOk;
}

void HostParamStructure::Builder::addParameter(Param* parameter, int32_t number, ValueType* valueType, void* parent)
{
    host->addParameter(parameter, number, valueType ? valueType->getValueType() : nullptr, parent);
}

void* HostParamStructure::Builder::addGroup(Group* group, Template* templateNode, void* parent)
{
    return host->addGroup(group, templateNode, parent);
}

namespace {

FUnknown* createHostParamStructure()
{
    return static_cast<Vst::IParamStructure*>(new HostParamStructure);
}

// Initialising this constant is what hands over the registration, during static initialisation.
const char* const gHostParamStructureRegistered = registerInitFunction(
    "HostParamStructure", [] { registerHostClass(Vst::IParamStructure::kIID, createHostParamStructure); });

} // namespace
