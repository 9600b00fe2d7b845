#pragma once
// The variant expression parser: the operators of every parser plus pattern
// matching ("=~": the left operand's text against the wildcard pattern of the
// right one, without regard to case) and concatenation (" . ": the printed
// texts of both operands). Unknown operators and missing operands give an
// empty variant.

#include "framework/foundation/CmVariant.h"
#include "framework/foundation/FExpressionParser.h"

class CmVariantOperationNode : public FOperationNode<CmVariant>
{
public:
    using FOperationNode<CmVariant>::FOperationNode;
    // An operation on two constant values.
    CmVariantOperationNode(int32_t code, const CmVariant& left, const CmVariant& right);

    CmVariant evaluate(void* context) const override;
    // Keeps the kind, so a clone evaluates as the original does.
    FExpressionNode<CmVariant>* clone() const override;
};

class CmVariantExprParser : public FExpressionParser<CmVariant>
{
public:
    int32_t getOperator(const char* token) override;
    FOperationNode<CmVariant>* createOperationNode(int32_t code) override;
};
