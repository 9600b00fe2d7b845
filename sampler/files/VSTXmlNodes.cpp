/*
 * Turns an XML parameter description into a tree of reference-counted nodes. For each start tag
 * Parser picks a node class by element name, lets it read its attributes and hangs it below the
 * current node; end tags move the current node back up. Attribute texts are cut and converted
 * during the start tag, but a ValueType builds its range object only on request, because its
 * entries arrive after its own tag. The tree belongs to the parser until takeRoot hands it over.
 * Two loaders at the end fetch the XML bytes from a module's resources.
 */
#include "sampler/files/VSTXmlNodes.h"

#include "framework/core/CmTokens.h"
#include "framework/core/FMemoryStream.h"
#include "platform/Resources.h"
#include "platform/Text.h"
#include "sampler/files/VSTValueType.h"

#include <cstring>
#include <vector>

namespace {

// Leaves out untouched when the text is null or does not start with a number, so callers keep
// their defaults, such as the -1 of an unset bound.
bool readFloat(const char* text, float& out)
{
    double value = 0.0;
    if (!text || platform::parseDouble(text, value).consumed == 0)
        return false;
    out = float(value);
    return true;
}

struct CategoryRow
{
    const char* name;
    uint64_t bit;
};

// Apart from "Unknown", each name owns one bit, so the categories of a plug-in can be combined
// with OR. A new row needs the next free power of two.
constexpr CategoryRow kCategories[] = {
    {"Unknown", 0},         {"Analyzer", 1},        {"Delay", 2},          {"Distortion", 4},
    {"Dynamics", 8},        {"EQ", 16},             {"Filter", 32},        {"Generator", 64},
    {"InstrumentDrum", 128}, {"InstrumentSampler", 256}, {"InstrumentSynth", 512}, {"Mastering", 1024},
    {"Modulation", 2048},   {"OfflineProcess", 4096}, {"Restoration", 8192}, {"Reverb", 16384},
    {"Shell", 32768},       {"Spacial", 65536},     {"Surround", 131072},  {"Effect", 262144},
};

// Calls the function with each trimmed, non-empty piece of the text cut at the separators.
template <class Function>
void forEachPiece(const char* text, const char* separators, Function function)
{
    CmTokens tokens(text);
    for (;;) {
        FString piece(tokens.nextToken(separators));
        // The separator has to be fetched before the next token is cut. 0 means the text has
        // ended; an empty piece is skipped but does not end the loop.
        const char separator = tokens.getLastSeparator();
        piece.trim();
        if (!piece.isEmpty())
            function(piece, separator);
        if (separator == 0)
            break;
    }
}

} // namespace

// "[0.0, 0.1[" gives low 0.0 and high 0.1 with the upper bound excluded, because the last
// character is '['. Any other last character includes the bound. A sign before the first digit is
// skipped with the bracket.
void VSTValueRange::readValue(const char* text)
{
    if (!text)
        return;
    const char* digit = text;
    while (*digit && !(*digit >= '0' && *digit <= '9'))
        ++digit;
    if (!*digit)
        return;
    readFloat(digit, low);
    if (const char* comma = std::strchr(text, ',')) {
        readFloat(comma + 1, high);
        const size_t length = std::strlen(text);
        upperIncluded = text[length - 1] != '[';
    } else {
        // A single number such as "0.5" becomes the range 0.5 to 0.5. The upper bound must be
        // included here, or contains() could not match any value.
        high = low;
        upperIncluded = true;
    }
}

namespace VSTXmlNodes {

// With duplicate names the first one wins. The text returned belongs to the attribute, so it is
// only good while the attribute list lives.
const char* findAttribute(CmArray& attributes, const char* name)
{
    for (int32_t i = 0; i < attributes.count(); ++i) {
        const FXmlAttribute* attribute = static_cast<const FXmlAttribute*>(attributes.at(i));
        if (attribute && attribute->name.equals(name))
            return attribute->value.text();
    }
    return nullptr;
}

// ---- Node ----

Node::~Node()
{
    if (children)
        children->removeReference();
}

tresult Node::queryInterface(const FUID& iid, void** object)
{
    if (object && iid == Vst::IXmlNode::kIID) {
        addReference();
        *object = static_cast<Vst::IXmlNode*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, object);
}

bool Node::readAttributes(CmArray& attributes)
{
    if (const char* value = findAttribute(attributes, "name"))
        name.assign(value);
    return true;
}

void Node::addChild(Node* child)
{
    if (!child)
        return;
    if (!children) {
        children = new CmArray(0, 10);
        children->setOwnership(CmContainer::kOwned);
    }
    // The parent link is a plain pointer without a reference, so parent and child do not keep each
    // other alive.
    child->parent = this;
    // The reference was handed over by the caller, so it must be dropped here when the array does
    // not take the child.
    if (!children->add(child))
        child->removeReference();
}

Node* Node::getChild(int32_t index) const
{
    return children ? static_cast<Node*>(children->at(index)) : nullptr;
}

// ---- Param ----

int32_t SortedString::compare(const CmObject* other) const
{
    const SortedString* string = cmCast<SortedString>(other);
    if (!string)
        return CmString::compare(other);
    const int32_t a = length();
    const int32_t b = string->length();
    return a > b ? -1 : a < b ? 1 : 0;
}

Param::Param() : shortNames(new CmArray(0, 10))
{
    shortNames->setOwnership(CmContainer::kOwned);
}

Param::~Param()
{
    shortNames->removeReference();
}

bool Param::readAttributes(CmArray& attributes)
{
    if (const char* value = findAttribute(attributes, "id"))
        idExpression.assign(value);
    if (const char* value = findAttribute(attributes, "label"))
        label.assign(value);
    if (const char* value = findAttribute(attributes, "shortName")) {
        shortName.assign(value);
        // "Cutoff,Cut" yields two pieces, and addSorted places them through SortedString::compare.
        // shortName keeps the whole text as well, and that is what getAttribute answers.
        forEachPiece(value, ",", [this](const FString& piece, char) {
            SortedString* string = new SortedString(piece.text());
            if (!shortNames->addSorted(string))
                string->removeReference();
        });
    }
    if (const char* value = findAttribute(attributes, "type")) {
        typeName.assign(value);
        // "switch" gives kSwitchType and any other non-empty text kValueType. An empty type gives
        // kNoType, the same as a missing attribute.
        if (typeName.isEmpty())
            typeCode = kNoType;
        else
            typeCode = typeName.compare("switch", kCompareDefault) == 0 ? kSwitchType : kValueType;
    }
    if (const char* value = findAttribute(attributes, "numberOfStates"); value && *value) {
        int32_t states = 0;
        if (platform::parseInt32(value, states).consumed > 0)
            numberOfStates = states;
    }
    if (const char* value = findAttribute(attributes, "defaultValue"); value && *value)
        readFloat(value, defaultValue);
    return Node::readAttributes(attributes);
}

tresult Param::getAttribute(const char* attribute, AttributeVariant& value)
{
    if (!attribute)
        return kResultFalse;
    if (std::strcmp(attribute, "label") == 0) {
        value = AttributeVariant::fromString(label.text());
        return kResultOk;
    }
    if (std::strcmp(attribute, "shortName") == 0) {
        value = AttributeVariant::fromString(shortName.text());
        return kResultOk;
    }
    if (std::strcmp(attribute, "numStates") == 0) {
        // A switch reports 2 states whatever its numberOfStates attribute said; other types report
        // the number read, or 0 when there was none.
        value = AttributeVariant::fromInteger(typeCode == kSwitchType ? 2 : numberOfStates);
        return kResultOk;
    }
    if (std::strcmp(attribute, "defaultValue") == 0) {
        value = AttributeVariant::fromFloat(defaultValue);
        return kResultOk;
    }
    return kResultFalse;
}

// ---- Group ----

Variable::Variable(const char* name, const char* valueText) : name(name)
{
    value.setString(valueText ? valueText : "", true);
}

Group::Group() : variables(new CmArray(0, 10))
{
    variables->setOwnership(CmContainer::kOwned);
}

Group::~Group()
{
    variables->removeReference();
}

bool Group::readAttributes(CmArray& attributes)
{
    if (const char* value = findAttribute(attributes, "template"))
        templateName.assign(value);
    if (const char* value = findAttribute(attributes, "values"))
        readVariables(value);
    return Node::readAttributes(attributes);
}

// For "a=1; b=2" the token "1" follows a piece that ended in '=', so it defines a; "b" follows one
// that ended in ';' and defines nothing; "2" then defines b. '+' is no separator, so "offset+154"
// stays one token and is stored as text, not evaluated here.
void Group::readVariables(const char* text)
{
    FString previous;
    char previousEnd = 0;
    forEachPiece(text, ",;=", [&](const FString& token, char separator) {
        if (previousEnd == '=') {
            Variable* variable = new Variable(previous.text(), token.text());
            if (!variables->add(variable))
                variable->removeReference();
        }
        previous = token;
        previousEnd = separator;
    });
}

Variable* Group::getVariable(int32_t index) const
{
    return static_cast<Variable*>(variables->at(index));
}

// ---- Value types and categories ----

ValueType::~ValueType()
{
    if (valueType)
        valueType->removeReference();
}

bool ValueType::readAttributes(CmArray& attributes)
{
    if (const char* value = findAttribute(attributes, "label"))
        label.assign(value);
    return Node::readAttributes(attributes);
}

// The result is lent: the node keeps the reference and drops it in its destructor. Entries added
// after the first call do not show up, so call this only once the element's children have been
// read.
VSTValueType* ValueType::getValueType()
{
    if (valueType)
        return valueType;
    valueType = new VSTValueType(label.text());
    for (int32_t i = 0; i < countChildren(); ++i)
        if (const ValueEntry* entry = cmCast<ValueEntry>(getChild(i)); entry && entry->isKind(kKindValueEntry))
            valueType->addRange(new VSTValueRange(entry->range));
    // This has to follow the loop, since it works on the ranges already added.
    valueType->fillUnsetRanges();
    return valueType;
}

bool ValueEntry::readAttributes(CmArray& attributes)
{
    if (const char* value = findAttribute(attributes, "name")) {
        name.assign(value);
        // The range carries the name too, because getValueType copies only the range out of the
        // entry.
        range.name.assign(value);
    }
    if (const char* value = findAttribute(attributes, "value"))
        range.readValue(value);
    return true;
}

// An unlisted name gives 0, just like "Unknown", so it adds nothing to a mask.
uint64_t Category::categoryBit(const char* name)
{
    const FString text(name);
    for (const CategoryRow& row : kCategories)
        if (text.compare(row.name, kCompareDefault) == 0)
            return row.bit;
    return 0;
}

bool Category::readAttributes(CmArray& attributes)
{
    mask = 0;
    if (const char* value = findAttribute(attributes, "name")) {
        name.assign(value);
        // "Filter,Delay" gives 32 | 2 = 34. Naming a category twice changes nothing.
        forEachPiece(value, ",;-:.", [this](const FString& piece, char) { mask |= categoryBit(piece.text()); });
    }
    return true;
}

// ---- Parser ----

Parser::Parser(FStream* stream) : FXmlParser(stream) {}

// A successful parse() is not enough: elements may still be open, or no root may have been seen.
// Both are reported as an unexpected end.
bool Parser::parseDocument()
{
    if (!parse())
        return false;
    if (getOpenElementCount() > 0 || !root) {
        // The input ended inside the document, or before it began.
        setErrorCode(kErrorUnexpectedEnd);
        return false;
    }
    return true;
}

Parser::~Parser()
{
    if (root)
        root->removeReference();
}

Node* Parser::createNode(const char* elementName)
{
    const FString element(elementName);
    if (element.equals("VSTParametersStructure"))
        return new ParametersStructure;
    if (element.equals("Param"))
        return new Param;
    if (element.equals("Group"))
        return new Group;
    if (element.equals("Template"))
        return new Template;
    if (element.equals("ValueType"))
        return new ValueType;
    if (element.equals("Entry"))
        return new ValueEntry;
    if (element.equals("Category"))
        return new Category;
    // Unknown elements still get a node, so that the elements inside them nest at the right depth.
    return new Node;
}

bool Parser::startElement(const char* name, CmArray& attributes, bool isEmpty, void* context)
{
    // The first element must have one of two names, or false is returned and no tree is made. The
    // root is a plain Node in both cases, so its kind is kKindNode even for
    // VSTParametersStructure; only a nested element of that name becomes a ParametersStructure.
    if (!root) {
        if (std::strcmp(name, "VSTPluginProperties") != 0 && std::strcmp(name, "VSTParametersStructure") != 0)
            return false;
        root = new Node(name);
        current = root;
        return true;
    }
    Node* node = createNode(name);
    // Elements of other names stay plain, nameless nodes.
    if (node->getKind() != kKindNode)
        node->readAttributes(attributes);
    current->addChild(node);
    // An empty element cannot have children, so it does not become current and the next element
    // lands beside it.
    if (!isEmpty)
        current = node;
    return true;
}

bool Parser::endElement(const char* name, void* context)
{
    if (!current)
        return true;
    current = current->getParent();
    // Closing the root leads to a null parent; falling back to the root keeps current valid for
    // addChild while the tree is held.
    if (!current)
        current = root;
    return true;
}

// The caller receives the parser's reference and must release it. Clearing both pointers keeps the
// destructor from releasing the tree again.
Node* Parser::takeRoot()
{
    Node* taken = root;
    root = nullptr;
    current = nullptr;
    return taken;
}

} // namespace VSTXmlNodes

namespace {

bool appendResource(const std::vector<uint8_t>& bytes, CmBuffer& buffer)
{
    // An empty resource counts as a failure, so true means that bytes were appended.
    return !bytes.empty() && buffer.append(bytes.data(), uint32_t(bytes.size()));
}

constexpr const char* kVstXmlType = "VSTXML";

} // namespace

bool loadVstXmlResource(platform::ModuleHandle module, int32_t number, CmBuffer& buffer)
{
    std::vector<uint8_t> bytes;
    if (!platform::readResource(module, kVstXmlType, number == -1 ? 1 : number, bytes))
        return false;
    return appendResource(bytes, buffer);
}

bool loadVstXmlResourceFromFile(const char* modulePath, CmBuffer& buffer)
{
    std::vector<uint8_t> bytes;
    if (!modulePath || !platform::readResourceFromFile(modulePath, kVstXmlType, 1, bytes))
        return false;
    return appendResource(bytes, buffer);
}
