/*
 * Tests how parameter-structure XML is parsed into a tree and how build walks that tree, with
 * variables, templates and value types resolved, and hands numbered parameters to a builder. Most
 * tests parse a resource or a short text into a VSTParamStructure, then build into a PathBuilder,
 * which turns the nested group calls into full path names to look up. The last test goes the
 * host's way, through the registered class, with load taking a side-car file or the module's
 * resource and HostBuilder receiving the result. Build has something to deliver only after a parse
 * or load that succeeded.
 */
#include "sampler/files/VSTParamStructure.h"
#include "sampler/files/VSTValueType.h"
#include "sampler/files/VSTXmlNodes.h"

#include "framework/core/FHostClassEntry.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FNPath.h"
#include "platform/Resources.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

using namespace VSTXmlNodes;

namespace {

// Records every parameter under its group path ("Channel 1/DCA/Envelope/Attack/Duration").
class PathBuilder : public IVSTParamBuilder
{
public:
    // Both pointers are plain ones into the structure's tree, so they are good only while the
    // structure keeps that tree; valueType is null for a parameter without one.
    struct Delivered
    {
        int32_t number;
        ValueType* valueType;
        Param* parameter;
    };

    void addParameter(Param* parameter, int32_t number, ValueType* valueType, void* parent) override
    {
        const std::string path = prefix(parent) + parameter->getName();
        order.push_back(path);
        parameters[path] = {number, valueType, parameter};
    }
    void* addGroup(Group* group, Template* templateNode, void* parent) override
    {
        // The handle is the group's place in paths counted from 1, since a null parent stands for
        // the top level: the first group gets 1 and its prefix is paths[0]. paths only grows, so a
        // handle stays good for the whole build.
        paths.push_back(prefix(parent) + group->getName() + "/");
        return reinterpret_cast<void*>(paths.size());
    }
    void reportMessage(const char* text) override { messages.push_back(text); }

    int32_t number(const std::string& path) const
    {
        // -1000 marks a path that was not delivered; -1 would not do, as a parameter with an empty
        // id is delivered with that number.
        auto found = parameters.find(path);
        return found == parameters.end() ? -1000 : found->second.number;
    }
    std::vector<std::string> under(const std::string& group) const
    {
        // Give the group with its closing slash: "Channel 1/" leaves out Channel 16, while
        // "Channel 1" would match it. Names from deeper groups are returned with the rest of their
        // path.
        std::vector<std::string> names;
        for (const std::string& path : order)
            if (path.compare(0, group.size(), group) == 0)
                names.push_back(path.substr(group.size()));
        return names;
    }

    std::vector<std::string> order;
    std::map<std::string, Delivered> parameters;
    std::vector<std::string> messages;

private:
    std::string prefix(void* parent) const
    {
        const size_t index = reinterpret_cast<size_t>(parent);
        return index == 0 ? std::string() : paths[index - 1];
    }
    std::vector<std::string> paths;
};

bool parseText(VSTParamStructure& structure, const std::string& text)
{
    FMemoryStream stream(const_cast<char*>(text.data()), int32_t(text.size()));
    return structure.parse(stream);
}

bool parseResource(VSTParamStructure& structure, int32_t number)
{
    CmBuffer buffer;
    if (!loadVstXmlResource(nullptr, number, buffer))
        return false;
    FMemoryStream stream(buffer.getData(), int32_t(buffer.getLength()));
    return structure.parse(stream);
}

TEST(VSTParamStructure, ResourceOneNumbersEveryChannel)
{
    VSTParamStructure structure;
    ASSERT_TRUE(parseResource(structure, 1)) << structure.getErrorText().text();
    PathBuilder builder;
    ASSERT_TRUE(structure.build(builder, nullptr));
    EXPECT_TRUE(builder.messages.empty());

    EXPECT_EQ(builder.number("Volume"), 0);
    EXPECT_EQ(builder.number("M. Tune"), 1);
    EXPECT_EQ(builder.number("Volume Sensitivity"), 2);
    // Channels start at 128 and lie 237 apart, so channel n starts at 128 + (n - 1) * 237: 365 for
    // the second, 602 for the third and 3683 for the sixteenth. The sums below add a group's
    // offset within the channel and a place in the group.
    EXPECT_EQ(builder.number("Channel 1/Volume"), 128);
    EXPECT_EQ(builder.number("Channel 16/Voice Priority"), 3911);
    EXPECT_EQ(builder.number("Channel 1/DCA/Envelope/Attack/Duration"), 282);
    EXPECT_EQ(builder.number("Channel 1/DCA/Envelope/Attack/Level"), 290);
    EXPECT_EQ(builder.number("Channel 1/DCA/Envelope/Attack/Curve"), 446);
    EXPECT_EQ(builder.number("Channel 1/DCF/Envelope/Point 8/Duration"), 128 + 138 + 56);
    EXPECT_EQ(builder.number("Channel 2/Modulation/Modulators/Modulator10/Destination"), 365 + 86 + 24);
    EXPECT_EQ(builder.number("Channel 3/Trigger/Trig Bool C/Boolean3"), 602 + 214 + 19);
    EXPECT_EQ(builder.number("Channel 16/Modulation/Specific Modulations/ModWheel2/Function"), 3683 + 191 + 2);

    // Every parameter of the sixteen channels lies in the plug-in's 3920.
    for (const auto& [path, delivered] : builder.parameters) {
        // The limit is 4157, one stride of 237 above 3920, which is 128 + 16 * 237. An offset can
        // be longer than a stride: Curve's 446 lies 318 past the start of channel 1.
        EXPECT_GE(delivered.number, 0) << path;
        EXPECT_LT(delivered.number, 3920 + 237) << path;
    }
    EXPECT_EQ(builder.under("Channel 7/").size(), builder.under("Channel 1/").size());
    // Three parameters stand outside the channels. order counts repeats, so a parameter delivered
    // twice would break this sum even where the map hides it.
    EXPECT_EQ(builder.order.size(), 3 + 16 * builder.under("Channel 1/").size());
}

TEST(VSTParamStructure, ResourceOneWaveformValueType)
{
    VSTParamStructure structure;
    ASSERT_TRUE(parseResource(structure, 1));
    PathBuilder builder;
    structure.build(builder, nullptr);
    const auto& waveform = builder.parameters.at("Channel 1/Modulation/LFO1/Waveform");
    EXPECT_EQ(waveform.number, 155);
    ASSERT_NE(waveform.valueType, nullptr);
    EXPECT_EQ(waveform.parameter->numberOfStates, 10);
    VSTValueType* type = waveform.valueType->getValueType();
    EXPECT_STREQ(type->getName(), "Curve");
    char text[32];
    ASSERT_TRUE(type->valueToString(0.35f, text, sizeof text));
    EXPECT_STREQ(text, "SawTooth");
    ASSERT_TRUE(type->valueToString(1.0f, text, sizeof text));
    EXPECT_STREQ(text, "LogNeg");
    EXPECT_FALSE(type->valueToString(1.5f, text, sizeof text));
    float value = -1;
    ASSERT_TRUE(type->stringToValue("Pulse", value));
    EXPECT_FLOAT_EQ(value, 0.2f);
    EXPECT_FALSE(type->stringToValue("Square", value));
    char small[4];
    ASSERT_TRUE(type->valueToString(0.75f, small, sizeof small));
    EXPECT_STREQ(small, "Sin");

    AttributeVariant states;
    // Sync has no value type, so its two states have to come from the parameter node itself.
    const auto& sync = builder.parameters.at("Channel 1/Modulation/LFO1/Sync");
    ASSERT_EQ(sync.parameter->getAttribute("numStates", states), kResultOk);
    EXPECT_EQ(states.intValue, 2);
    EXPECT_EQ(sync.valueType, nullptr);
}

TEST(VSTParamStructure, ResourceThousandSkipsNestedComments)
{
    VSTParamStructure structure;
    ASSERT_TRUE(parseResource(structure, 1000)) << structure.getErrorText().text();
    PathBuilder builder;
    structure.build(builder, nullptr);
    EXPECT_EQ(builder.under("DCA Envelope/"), (std::vector<std::string>{"Attack", "Decay", "Sustain", "Release"}));
    EXPECT_EQ(builder.number("DCA Envelope/Attack"), 154);
    EXPECT_EQ(builder.number("DCF Envelope/Decay"), 139);
    EXPECT_EQ(builder.number("Prog. FX/Prog. FX 2/Param3"), 369);
    EXPECT_EQ(builder.number("Prog. FX/Prog. FX 2/Active"), 409);
    EXPECT_EQ(builder.number("Prog. FX/Prog. FX 4/Param12"), 391 + 11);
    EXPECT_EQ(builder.number("Modulation/Midi Contr. 4"), 416);
}

TEST(VSTParamStructure, DocumentRulesAndAttributes)
{
    VSTParamStructure structure;
    ASSERT_TRUE(parseText(structure, "<VSTPluginProperties a='1'><VSTParametersStructure/></VSTPluginProperties>"));
    Node* root = structure.getRoot();
    EXPECT_EQ(root->getKind(), kKindNode);
    EXPECT_STREQ(root->getName(), "VSTPluginProperties");
    ASSERT_EQ(root->countChildren(), 1);
    EXPECT_EQ(root->getChild(0)->getKind(), kKindParametersStructure);

    ASSERT_TRUE(parseText(structure, R"(<VSTParametersStructure>
        <Group name="g" values="a=1; b=2"/><Group name="h" values="a==1"/><Group name="e" values=" = ;x= ,y"/>
        <ValueType name="t"><Entry name="half" value="[0.3, 0.4["/><Entry name="point" value="0.5"/>
          <Entry name="none" value="[x"/><Entry name="closed" value="-.2,0.9]"/></ValueType>
        <Category name="InstrumentSampler, Effect ;Nothing"/><Other name="ignored" id="3"/>
        <Param name="p" label="L" shortName="Vol, V ,Volume" type="switch" numberOfStates="12" defaultValue="0.25"/>
      </VSTParametersStructure>)"));
    root = structure.getRoot();
    Group* g = static_cast<Group*>(root->getChild(0));
    ASSERT_EQ(g->countVariables(), 2);
    EXPECT_STREQ(g->getVariable(0)->name.text(), "a");
    EXPECT_STREQ(g->getVariable(0)->getValueText(), "1");
    EXPECT_STREQ(g->getVariable(1)->name.text(), "b");
    EXPECT_STREQ(g->getVariable(1)->getValueText(), "2");
    Group* h = static_cast<Group*>(root->getChild(1));
    ASSERT_EQ(h->countVariables(), 1);
    EXPECT_STREQ(h->getVariable(0)->getValueText(), "1");
    Group* e = static_cast<Group*>(root->getChild(2));
    // Of " = ;x= ,y" one variable is left: the part without a name is dropped, and the blank and
    // comma before y do not become part of the value.
    ASSERT_EQ(e->countVariables(), 1);
    EXPECT_STREQ(e->getVariable(0)->name.text(), "x");
    EXPECT_STREQ(e->getVariable(0)->getValueText(), "y");

    ValueType* type = static_cast<ValueType*>(root->getChild(3));
    // An outward bracket leaves the end out, as in [0.3, 0.4[, so 0.4 itself is not in this range.
    const VSTValueRange& half = static_cast<ValueEntry*>(type->getChild(0))->range;
    EXPECT_FLOAT_EQ(half.low, 0.3f);
    EXPECT_FLOAT_EQ(half.high, 0.4f);
    EXPECT_FALSE(half.upperIncluded);
    // A single number gives a range from itself to itself, which holds a value only because the
    // upper end is included.
    const VSTValueRange& point = static_cast<ValueEntry*>(type->getChild(1))->range;
    EXPECT_FLOAT_EQ(point.low, 0.5f);
    EXPECT_FLOAT_EQ(point.high, 0.5f);
    EXPECT_TRUE(point.upperIncluded);
    EXPECT_TRUE(point.contains(0.5f));
    EXPECT_FALSE(static_cast<ValueEntry*>(type->getChild(2))->range.isSet());
    // A sign and a leading point are skipped with what comes before the first digit.
    const VSTValueRange& closed = static_cast<ValueEntry*>(type->getChild(3))->range;
    EXPECT_FLOAT_EQ(closed.low, 2.0f);
    EXPECT_TRUE(closed.upperIncluded);

    // Names are split at commas and semicolons and trimmed; two of the three are known and the
    // mask has two bits set (262400 is 262144 + 256), while the unknown one adds nothing.
    EXPECT_EQ(static_cast<Category*>(root->getChild(4))->mask, 262400u);
    // An unknown element still takes its place among the children, as a plain node without a name,
    // so the indexes after it do not shift.
    Node* other = root->getChild(5);
    EXPECT_EQ(other->getKind(), kKindNode);
    EXPECT_STREQ(other->getName(), "");

    Param* p = static_cast<Param*>(root->getChild(6));
    // For this switch the attribute numStates answers 2 whatever numberOfStates says; the 12 read
    // from the document stays in the field. numberOfStates is the name in the document and is no
    // attribute to ask for.
    EXPECT_EQ(p->typeCode, Param::kSwitchType);
    AttributeVariant value;
    ASSERT_EQ(p->getAttribute("numStates", value), kResultOk);
    EXPECT_EQ(value.intValue, 2);
    ASSERT_EQ(p->getAttribute("defaultValue", value), kResultOk);
    EXPECT_DOUBLE_EQ(value.floatValue, 0.25);
    ASSERT_EQ(p->getAttribute("label", value), kResultOk);
    EXPECT_STREQ(value.string, "L");
    EXPECT_EQ(p->getAttribute("numberOfStates", value), kResultFalse);
    EXPECT_EQ(p->numberOfStates, 12);
    // Short names are split, trimmed and ordered from longest to shortest: Volume, Vol, V.
    ASSERT_EQ(p->shortNames->count(), 3);
    EXPECT_STREQ(static_cast<SortedString*>(p->shortNames->at(0))->text(), "Volume");
    EXPECT_STREQ(static_cast<SortedString*>(p->shortNames->at(2))->text(), "V");

    // The node's interface.
    Vst::IXmlNode* node = nullptr;
    ASSERT_EQ(p->queryInterface(Vst::IXmlNode::kIID, reinterpret_cast<void**>(&node)), kResultOk);
    EXPECT_STREQ(node->getName(), "p");
    EXPECT_EQ(node->getAttribute("shortName", value), kResultOk);
    EXPECT_STREQ(value.string, "Vol, V ,Volume");
    EXPECT_EQ(static_cast<Vst::IXmlNode*>(g)->getAttribute("name", value), kResultFalse);
    node->release();
}

TEST(VSTParamStructure, RefusedAndMalformedDocuments)
{
    // The first document is well-formed but holds no VSTParametersStructure; the second and third
    // leave a tag open, and the last is empty. All four must end the same way: no structure, a
    // text that starts with the fixed prefix and names a line, and a build that fails.
    const char* documents[] = {
        "<Parameters><Param id='1'/></Parameters>",
        "<VSTParametersStructure><Param id='1'></VSTParametersStructure>",
        "<VSTParametersStructure><Param id='1'/>",
        "",
    };
    for (const char* document : documents) {
        VSTParamStructure structure;
        EXPECT_FALSE(parseText(structure, document)) << document;
        EXPECT_FALSE(structure.hasStructure());
        EXPECT_EQ(structure.getErrorText().find("Failed to parse VST Parameters Structure:"), 0) << document;
        EXPECT_GE(structure.getErrorText().find("Line "), 0) << document;
        PathBuilder builder;
        EXPECT_FALSE(structure.build(builder, nullptr));
    }
}

TEST(VSTParamStructure, VariablesAndIds)
{
    VSTParamStructure structure;
    ASSERT_TRUE(parseText(structure, R"(<VSTParametersStructure>
        <Group name="r" values="x=x+1"><Param name="p" id="x"/><Param name="q" id="x"/></Group>
        <Param name="undefined" id="nothing+3"/><Param name="empty" id=""/><Param name="blank" id="  "/>
        <Group name="outer" values="v=10; w=v+1"><Group name="inner" values="v=20; u=w*2">
          <Param name="shadow" id="v"/><Param name="chain" id="u-1"/></Group></Group>
        <Param name="scopeLeft" id="v"/>
      </VSTParametersStructure>)"));
    PathBuilder builder;
    structure.build(builder, nullptr);
    // x is defined by itself. The inner x counts as 0 and brings a warning, so the id is 0 + 1.
    // The two parameters evaluate it separately, hence two equal warnings.
    EXPECT_EQ(builder.number("r/p"), 1);
    EXPECT_EQ(builder.number("r/q"), 1);
    EXPECT_EQ(builder.messages, (std::vector<std::string>{"Warning: Recursive definition of Variable 'x'!",
                                                          "Warning: Recursive definition of Variable 'x'!"}));
    // An undefined variable counts as 0, so nothing+3 is 3. An empty or blank id gives -1 instead,
    // which keeps it apart from an id that evaluates to 0.
    EXPECT_EQ(builder.number("undefined"), 3);
    EXPECT_EQ(builder.number("empty"), -1);
    EXPECT_EQ(builder.number("blank"), -1);
    EXPECT_EQ(builder.number("outer/inner/shadow"), 10); // the outer definition wins
    // v is 10, so w is 11, u is 22 and u-1 is 21; the inner v=20 has no part in it.
    EXPECT_EQ(builder.number("outer/inner/chain"), 21);
    // The variables of a group end with it, so v is undefined here and counts as 0.
    EXPECT_EQ(builder.number("scopeLeft"), 0);
}

struct ExpressionCase
{
    const char* text;
    bool parses;
    uint16_t type;
    double value;
};

TEST(VSTParamStructure, ExpressionTable)
{
    VSTParamStructure structure;
    ASSERT_TRUE(parseText(structure, "<VSTParametersStructure/>"));
    // Operators have no precedence and apply from left to right: 1+2*3 is (1+2)*3 = 9. Arithmetic
    // gives a float, comparison and logic an integer, and a lone operand stays text, read as a
    // number only by getFloat, so the quoted "1 + 2" yields its leading 1. Division by zero gives
    // 0, and an unknown name counts as 0: 0 * 4 + 1 = 1.
    const ExpressionCase cases[] = {
        {"282-128", true, CmVariant::kFloat, 154.0},
        {"1+2*3", true, CmVariant::kFloat, 9.0},
        {"(1+2)*3", true, CmVariant::kFloat, 9.0},
        {"((7))", true, CmVariant::kText, 7.0},
        {"1+", true, CmVariant::kText, 1.0},
        {"1 + ", true, CmVariant::kEmpty, 0.0},
        {"1 +", true, CmVariant::kText, 1.0},
        {"", false, 0, 0.0},
        {"   ", false, 0, 0.0},
        {"7 / 0", true, CmVariant::kFloat, 0.0},
        {"2 == 2", true, CmVariant::kInteger, 1.0},
        {"1+1 == 2", true, CmVariant::kInteger, 1.0},
        {"1 && 0", true, CmVariant::kInteger, 0.0},
        {"0 || 3", true, CmVariant::kInteger, 1.0},
        {"\"1 + 2\"", true, CmVariant::kText, 1.0},
        {"unknown * 4 + 1", true, CmVariant::kFloat, 1.0},
    };
    for (const ExpressionCase& c : cases) {
        ExpressionParser parser;
        const char* cursor = c.text;
        FExpressionNode<CmVariant>* tree = parser.parse(&cursor);
        EXPECT_EQ(tree != nullptr, c.parses) << c.text;
        if (!tree)
            continue;
        const CmVariant result = tree->evaluate(&structure);
        EXPECT_EQ(result.getType(), c.type) << c.text;
        EXPECT_DOUBLE_EQ(result.getFloat(), c.value) << c.text;
        delete tree;
    }
    ExpressionParser parser;
    const char* quoted = "\"1 b+c\"";
    FExpressionNode<CmVariant>* tree = parser.parse(&quoted);
    ASSERT_NE(tree, nullptr);
    // Quotes keep blanks and operators as plain text. The returned variant is a temporary, so its
    // text is used within the same statement.
    EXPECT_STREQ(tree->evaluate(&structure).getText(), "1 b+c");
    delete tree;
}

TEST(VSTParamStructure, NestedStructureAndEqualRanges)
{
    VSTParamStructure structure;
    ASSERT_TRUE(parseText(structure, R"(<VSTParametersStructure>
        <Category name="Effect"/>
        <VSTParametersStructure><Param name="inside" id="4" type="four"/></VSTParametersStructure>
        <Param name="after" id="5"/>
        <ValueType name="four" label="Four"><Entry name="a"/><Entry name="b"/><Entry name="c"/><Entry name="d"/></ValueType>
      </VSTParametersStructure>)"));
    PathBuilder builder;
    structure.build(builder, nullptr);
    // Once a nested structure is met only its content is delivered: the sibling named after is
    // left out, yet the value type defined behind it in the outer structure is still found for
    // inside.
    EXPECT_EQ(builder.order, std::vector<std::string>{"inside"});
    const auto& inside = builder.parameters.at("inside");
    ASSERT_NE(inside.valueType, nullptr);
    EXPECT_EQ(inside.parameter->numberOfStates, 4);
    VSTValueType* type = inside.valueType->getValueType();
    // Entries without a value share 0 to 1 equally, a quarter each for four. Only the last
    // includes its upper end, so 0.25 belongs to b alone and 1.0 still finds d.
    const float bounds[][2] = {{0.0f, 0.25f}, {0.25f, 0.5f}, {0.5f, 0.75f}, {0.75f, 1.0f}};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(type->getRange(i)->low, bounds[i][0]);
        EXPECT_FLOAT_EQ(type->getRange(i)->high, bounds[i][1]);
        EXPECT_EQ(type->getRange(i)->upperIncluded, i == 3);
    }
    char text[8];
    ASSERT_TRUE(type->valueToString(1.0f, text, sizeof text));
    EXPECT_STREQ(text, "d");
}

TEST(VSTParamStructure, HostileTemplatesEnd)
{
    // A template that expands itself, and templates that multiply each other.
    std::string text = R"(<VSTParametersStructure>
        <Template name="self"><Param name="p" id="1"/><Group name="again" template="self"/></Template>
        <Group name="start" template="self"/>)";
    // t0 to t11 each hold ten groups of the next template, and t12 does not exist. Expanded in
    // full, template i would come up 10^i times, so t11 alone would deliver 10^11 parameters; the
    // walk has to be cut off by a limit.
    for (int i = 0; i < 12; ++i) {
        text += "<Template name=\"t" + std::to_string(i) + "\">";
        for (int j = 0; j < 10; ++j)
            text += "<Group name=\"g\" template=\"t" + std::to_string(i + 1) + "\"/>";
        text += "<Param name=\"x\" id=\"a+b+c\"/></Template>";
    }
    text += R"(<Group name="bomb" template="t0" values="a=b+b; b=c+c; c=1"/></VSTParametersStructure>)";
    VSTParamStructure structure;
    ASSERT_TRUE(parseText(structure, text)) << structure.getErrorText().text();
    PathBuilder builder;
    ASSERT_TRUE(structure.build(builder, nullptr));
    EXPECT_EQ(builder.number("start/p"), 1);
    EXPECT_EQ(builder.number("start/again/p"), -1000); // not expanded inside itself
    EXPECT_LE(builder.order.size(), size_t(VSTParamStructure::kMaxWalkItems) + 1);
}

TEST(VstXmlResource, OwnModuleFileAndHandle)
{
    const platform::EmbeddedResource* own = platform::findResource(nullptr, "VSTXML", 1000);
    ASSERT_NE(own, nullptr);
    const std::string text(reinterpret_cast<const char*>(own->data), own->size);
    EXPECT_NE(text.find("<VSTParametersStructure>"), std::string::npos);
    EXPECT_EQ(platform::findResource(nullptr, "VSTXML", 2), nullptr);
    EXPECT_EQ(platform::findResource(nullptr, "VSTXM", 1000), nullptr);

    // The same bytes read out of this program's file.
    CmBuffer fromFile;
    ASSERT_TRUE(loadVstXmlResourceFromFile("/proc/self/exe", fromFile));
    CmBuffer fromModule;
    // Loaded with -1, this buffer equals the one loaded with number 1 below, so here both stand
    // for the same resource.
    ASSERT_TRUE(loadVstXmlResource(nullptr, -1, fromModule));
    EXPECT_GT(fromModule.getLength(), 1000u);
    EXPECT_TRUE(fromFile == fromModule);
    // A handle of this very program answers from memory.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    CmBuffer fromHandle;
    EXPECT_TRUE(loadVstXmlResource(self, 1, fromHandle));
    EXPECT_TRUE(fromHandle == fromModule);
    dlclose(self);
    CmBuffer missing;
    EXPECT_FALSE(loadVstXmlResourceFromFile("/dev/null", missing));
    EXPECT_FALSE(loadVstXmlResourceFromFile("/nonexistent/module.so", missing));
    EXPECT_EQ(missing.getLength(), 0u);
}

// A host's builder that keeps plain lists without group paths. It lives on the stack, so addRef
// and release count nothing and no release can delete it.
class HostBuilder : public Vst::IHostParamBuilder
{
public:
    tresult queryInterface(const FUID&, void**) override { return kNoInterface; }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    void addParameter(Vst::IXmlNode* parameter, int32_t number, Vst::IValueType* valueType, void* parent) override
    {
        names.push_back(parameter->getName());
        numbers.push_back(number);
        if (valueType)
            typed.push_back(valueType->getName());
    }
    void* addGroup(Vst::IXmlNode* group, Vst::IXmlNode* templateNode, void* parent) override { return parent; }

    std::vector<std::string> names;
    std::vector<int32_t> numbers;
    std::vector<std::string> typed;
};

TEST(HostParamStructure, FromTheRegistrySideCarAndModule)
{
    runInitFunctions();
    FUnknown* made = createHostClassInstance(Vst::IParamStructure::kIID);
    ASSERT_NE(made, nullptr);
    Vst::IParamStructure* structure = static_cast<Vst::IParamStructure*>(made);

    HostBuilder nothing;
    EXPECT_EQ(structure->build(&nothing, nullptr), kResultFalse);
    EXPECT_EQ(structure->load(nullptr), kInvalidArgument);
    CmString notAPath("x");
    EXPECT_EQ(structure->load(&notAPath), kInvalidArgument);

    // A side-car file beside the module wins.
    testsupport::TempDir dir;
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before load reads it.
    std::ofstream(dir.path() + "/Plug.vstxml")
        << "<VSTParametersStructure><ValueType name='t' label='T'><Entry name='a'/></ValueType>"
           "<Group name='g' values='o=7'><Param name='side' id='o+1' type='t'/></Group></VSTParametersStructure>";
    FNPath module((dir.path() + "/Plug.so").c_str(), kPathFile);
    ASSERT_EQ(structure->load(&module), kResultOk);
    HostBuilder sideCar;
    ASSERT_EQ(structure->build(&sideCar, nullptr), kResultOk);
    EXPECT_EQ(sideCar.names, std::vector<std::string>{"side"});
    // o is 7, so o+1 gives 8; the type is reported by its label T and not by its name t.
    EXPECT_EQ(sideCar.numbers, std::vector<int32_t>{8});
    EXPECT_EQ(sideCar.typed, std::vector<std::string>{"T"});

    // No side-car and no module: nothing loads.
    FNPath absent((dir.path() + "/Other.so").c_str(), kPathFile);
    EXPECT_EQ(structure->load(&absent), kResultFalse);
    // The load that failed also dropped the side-car's structure, or this build would succeed.
    EXPECT_EQ(structure->build(&nothing, nullptr), kResultFalse);

    // This program carries the resources, so it serves as a module.
    FNPath self("/proc/self/exe", kPathFile);
    ASSERT_EQ(structure->load(&self), kResultOk);
    HostBuilder fromModule;
    ASSERT_EQ(structure->build(&fromModule, nullptr), kResultOk);
    ASSERT_FALSE(fromModule.numbers.empty());
    EXPECT_EQ(fromModule.numbers.back(), 3683 + 214 + 19);

    // A side-car that does not parse falls back to the module's resource.
    std::filesystem::create_symlink("/proc/self/exe", dir.path() + "/Linked.so");
    std::ofstream(dir.path() + "/Linked.vstxml") << "<VSTParametersStructure><Param id='1'>";
    // Linked.so is a link to this program, which gives it a name inside the directory, so that a
    // side-car can lie beside it.
    FNPath linked((dir.path() + "/Linked.so").c_str(), kPathFile);
    ASSERT_EQ(structure->load(&linked), kResultOk);
    HostBuilder fallback;
    ASSERT_EQ(structure->build(&fallback, nullptr), kResultOk);
    EXPECT_EQ(fallback.numbers, fromModule.numbers);
    structure->release();
}

} // namespace
