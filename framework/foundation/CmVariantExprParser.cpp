#include "framework/foundation/CmVariantExprParser.h"

#include "framework/core/CmRegularExpression.h"
#include "framework/core/FString.h"

#include <cstring>

CmVariantOperationNode::CmVariantOperationNode(int32_t code, const CmVariant& left, const CmVariant& right)
    : FOperationNode<CmVariant>(code, new FDataNode<CmVariant>(left), new FDataNode<CmVariant>(right))
{
}

CmVariant CmVariantOperationNode::evaluate(void* context) const
{
    if (code == kExprUnknown || !left || !right)
        return CmVariant();
    if (code >= kExprAdd && code <= kExprOr)
        return applyOperator(context);
    const CmVariant b = right->evaluate(context);
    const CmVariant a = left->evaluate(context);
    if (code == kExprMatch) {
        const char* pattern = b.getText();
        const char* subject = a.getText();
        const CmRegularExpression expression(pattern ? pattern : "", false);
        return CmVariant(int32_t(expression.matches(subject ? subject : "")));
    }
    if (code == kExprConcat) {
        FString joined, part;
        if (a.toString(part))
            joined.appendString(part);
        part.assign("");
        if (b.toString(part))
            joined.appendString(part);
        CmVariant result;
        result.setString(joined.text(), true);
        return result;
    }
    return CmVariant();
}

FExpressionNode<CmVariant>* CmVariantOperationNode::clone() const
{
    return new CmVariantOperationNode(code, cloneLeft(), cloneRight());
}

int32_t CmVariantExprParser::getOperator(const char* token)
{
    if (token && std::strcmp(token, "=~") == 0)
        return kExprMatch;
    if (token && std::strcmp(token, ".") == 0)
        return kExprConcat;
    return FExpressionParser<CmVariant>::getOperator(token);
}

FOperationNode<CmVariant>* CmVariantExprParser::createOperationNode(int32_t code)
{
    return new CmVariantOperationNode(code);
}
