#include "framework/foundation/CmVariantExprParser.h"

#include "framework/core/FString.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace {

struct Result
{
    bool parsed = false;
    uint16_t kind = 0;
    std::string text; // printed, "<none>" when the value does not print
};

Result evaluateText(FExpressionParser<CmVariant>& parser, const char* text, void* context = nullptr)
{
    Result result;
    const char* cursor = text;
    std::unique_ptr<FExpressionNode<CmVariant>> root(parser.parse(&cursor));
    if (!root)
        return result;
    result.parsed = true;
    const CmVariant value = root->evaluate(context);
    result.kind = value.getType();
    FString printed("<none>");
    value.toString(printed);
    result.text = printed.text();
    return result;
}

Result evaluateText(const char* text)
{
    CmVariantExprParser parser;
    return evaluateText(parser, text);
}

constexpr uint16_t kInt = CmVariant::kInteger;
constexpr uint16_t kFloat = CmVariant::kFloat;
constexpr uint16_t kText = CmVariant::kText;
constexpr uint16_t kNone = CmVariant::kEmpty;

} // namespace

TEST(CmVariantExprParser, EvaluationTable)
{
    struct Case
    {
        const char* text;
        uint16_t kind;
        const char* printed;
    } cases[] = {
        {"1 + 2", kFloat, "3.00"},
        {"1+2", kFloat, "3.00"},
        {"7 / 0", kFloat, "0.00"},
        {"7 - 2 - 1", kFloat, "4.00"},
        // No precedence: strictly left to right, brackets group.
        {"2 + 3 * 4", kFloat, "20.00"},
        {"2 + (3 * 4)", kFloat, "14.00"},
        {"2+(3*4)", kFloat, "14.00"},
        {"[1 + 2} * 2", kFloat, "6.00"},
        {"(1 + 2", kFloat, "3.00"},
        // Numbers written as constants compare as numbers.
        {"10 > 9", kInt, "1"},
        {"9 > 10", kInt, "0"},
        {"10 == 10.0", kInt, "1"},
        {"10 + 0 == 10", kInt, "1"},
        {"2 != 3", kInt, "1"},
        {"abd > abc", kInt, "1"},
        {"abc < abd", kInt, "1"},
        {"1 && 0", kInt, "0"},
        {"2 && 3", kInt, "1"},
        {"0 || 5", kInt, "1"},
        // Signs.
        {"-5", kText, "-5"},
        {"-5 + 1", kFloat, "-4.00"},
        {"3 * -2", kFloat, "-6.00"},
        {"3*-2", kFloat, "-6.00"},
        {"3 - -2", kFloat, "5.00"},
        {"-(1 + 2)", kFloat, "-3.00"},
        {"- -4", kText, "4"},
        {"-4 < 3", kInt, "1"},
        // Texts, concatenation and patterns.
        {"a . b", kText, "ab"},
        {"a.b", kText, "a.b"},
        {"\"a b\" . c", kText, "a bc"},
        {"x . 1 + 1", kFloat, "1.00"},
        {"Hello =~ h?llo", kInt, "1"},
        {"hello =~ \"H*\"", kInt, "1"}, // a star is an operator character: quote it
        {"hello =~ \"a*\"", kInt, "0"},
        {"\"say \\\"hi\\\"\"", kText, "say \\\"hi\\\""},
        // What is no expression.
        {"a <= b", kNone, "<none>"},
        {"a >= b", kNone, "<none>"},
        {"a b", kNone, "<none>"},
        {"a +", kText, "a"},
        {"a . \"b c", kNone, "<none>"},
    };
    for (const Case& c : cases) {
        const Result result = evaluateText(c.text);
        ASSERT_TRUE(result.parsed) << c.text;
        EXPECT_EQ(c.kind, result.kind) << c.text;
        EXPECT_EQ(c.printed, result.text) << c.text;
    }
    EXPECT_FALSE(evaluateText("").parsed);
    EXPECT_FALSE(evaluateText("   ").parsed);
}

TEST(CmVariantExprParser, ClosingBracketEndsTheText)
{
    CmVariantExprParser parser;
    const char* text = "1 + 2) + 5";
    const char* cursor = text;
    std::unique_ptr<FExpressionNode<CmVariant>> root(parser.parse(&cursor));
    ASSERT_NE(nullptr, root);
    EXPECT_DOUBLE_EQ(3.0, root->evaluate(nullptr).getFloat());
    EXPECT_STREQ(" + 5", cursor);
}

TEST(CmVariantExprParser, BoundsOnNestingAndLength)
{
    const int32_t limit = CmVariantExprParser::kMaxNesting;
    const std::string nested = std::string(size_t(limit), '(') + "1 + 1" + std::string(size_t(limit), ')');
    EXPECT_EQ("2.00", evaluateText(nested.c_str()).text);
    const std::string tooDeep = std::string(size_t(limit) + 1, '(') + "1";
    EXPECT_FALSE(evaluateText(tooDeep.c_str()).parsed);
    const std::string unclosed(100000, '[');
    EXPECT_FALSE(evaluateText(unclosed.c_str()).parsed);

    std::string sum = "0";
    for (int32_t i = 0; i < CmVariantExprParser::kMaxOperations; ++i)
        sum += " + 1";
    EXPECT_EQ(std::to_string(CmVariantExprParser::kMaxOperations) + ".00", evaluateText(sum.c_str()).text);
    sum += " + 1";
    EXPECT_FALSE(evaluateText(sum.c_str()).parsed);
}

namespace {

class CountingVisitor : public FExpressionVisitor<CmVariant>
{
public:
    void visitData(FDataNode<CmVariant>& node) override { data += std::string(node.getText().text()) + ";"; }
    void visitOperation(FOperationNode<CmVariant>& node) override
    {
        operations += std::string(node.getText().text()) + ";";
        if (node.getLeft())
            node.getLeft()->accept(*this);
        if (node.getRight())
            node.getRight()->accept(*this);
    }
    std::string data, operations;
};

} // namespace

TEST(CmVariantExprParser, TreeShapeTextsAndClones)
{
    CmVariantExprParser parser;
    const char* cursor = "a =~ \"A*\" . x";
    std::unique_ptr<FExpressionNode<CmVariant>> root(parser.parse(&cursor));
    ASSERT_NE(nullptr, root);
    CountingVisitor visitor;
    root->accept(visitor);
    EXPECT_EQ("a;A*;x;", visitor.data);
    EXPECT_EQ(";;", visitor.operations); // =~ and . have no symbol text
    ASSERT_NE(nullptr, root->getLeft());
    EXPECT_EQ(nullptr, root->getLeft()->getLeft()->getLeft());

    // A clone evaluates as the original, pattern and concatenation included.
    std::unique_ptr<FExpressionNode<CmVariant>> copy(root->clone());
    FString original, cloned;
    root->evaluate(nullptr).toString(original);
    copy->evaluate(nullptr).toString(cloned);
    EXPECT_STREQ("1x", original.text());
    EXPECT_STREQ("1x", cloned.text());

    cursor = "1 + 2";
    std::unique_ptr<FExpressionNode<CmVariant>> sum(parser.parse(&cursor));
    EXPECT_STREQ("+", sum->getText().text());

    CmVariantOperationNode direct(kExprGreater, CmVariant(int64_t(3)), CmVariant("2"));
    EXPECT_EQ(1, direct.evaluate(nullptr).getInt());
    CmVariantOperationNode missing(kExprAdd);
    EXPECT_TRUE(missing.evaluate(nullptr).isEmpty());
}

TEST(CmVariantExprParser, BaseParserKnowsTheCommonOperatorsOnly)
{
    FExpressionParser<CmVariant> parser;
    EXPECT_EQ("3.00", evaluateText(parser, "1 + 2").text);
    const Result match = evaluateText(parser, "a =~ a");
    EXPECT_EQ(kInt, match.kind);
    EXPECT_EQ("0", match.text);
    EXPECT_EQ("0", evaluateText(parser, "a . b").text);
}

namespace {

// A derived parser that resolves names from the evaluation context.
class VariableParser : public CmVariantExprParser
{
public:
    using Variables = std::map<std::string, double>;

    class VariableNode : public FExpressionNode<CmVariant>
    {
    public:
        explicit VariableNode(std::string name) : name(std::move(name)) {}
        CmVariant evaluate(void* context) const override
        {
            const auto* variables = static_cast<const Variables*>(context);
            const auto found = variables ? variables->find(name) : Variables::const_iterator();
            return variables && found != variables->end() ? CmVariant(found->second) : CmVariant();
        }
        FString getText() const override { return FString(name.c_str()); }
        FExpressionNode<CmVariant>* clone() const override { return new VariableNode(name); }
        void accept(FExpressionVisitor<CmVariant>&) override {}

    private:
        std::string name;
    };

    FExpressionNode<CmVariant>* createDataNode(const char* token) override
    {
        if (token[0] == '$')
            return new VariableNode(token + 1);
        return CmVariantExprParser::createDataNode(token);
    }
};

} // namespace

TEST(CmVariantExprParser, ContextReachesDerivedNodes)
{
    VariableParser parser;
    VariableParser::Variables variables{{"gain", 0.5}, {"level", 100}};
    const Result result = evaluateText(parser, "$level * ($gain + 1) > 149", &variables);
    EXPECT_EQ("1", result.text);
    EXPECT_EQ("-50.00", evaluateText(parser, "-($level / 2)", &variables).text);
}
