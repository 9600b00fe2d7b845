#pragma once
// A small expression language over a value type: the parser turns a text such
// as a parameter formula into a tree of data and operation nodes, and
// evaluating the root gives a value. There is no precedence: operators apply
// from left to right, each taking everything before it as its left operand
// (a + b * c is (a + b) * c), and only brackets group. Constants are texts; an
// operator converts them as it needs. A sign in front of a constant or a group
// negates it ("-5", "3 * -2", "-(1 + 2)").
//
// The templates are instantiated for CmVariant (FExpressionParser.cpp).

#include <cstdint>

#include "framework/core/FString.h"

// Operator codes.
inline constexpr int32_t kExprUnknown = 0;
inline constexpr int32_t kExprAdd = 1;
inline constexpr int32_t kExprSubtract = 2;
inline constexpr int32_t kExprMultiply = 3;
inline constexpr int32_t kExprDivide = 4;
inline constexpr int32_t kExprGreater = 5;
inline constexpr int32_t kExprLess = 6;
inline constexpr int32_t kExprEqual = 7;
inline constexpr int32_t kExprNotEqual = 8;
inline constexpr int32_t kExprAnd = 9;
inline constexpr int32_t kExprOr = 10;
inline constexpr int32_t kExprMatch = 11;  // pattern match, =~
inline constexpr int32_t kExprConcat = 12; // text concatenation, .

// The symbols of the codes 1 to 10; null for any other code.
const char* expressionOperatorSymbol(int32_t code);

template <class T>
class FDataNode;
template <class T>
class FOperationNode;

template <class T>
class FExpressionVisitor
{
public:
    virtual ~FExpressionVisitor() = default;
    virtual void visitData(FDataNode<T>& node) = 0;
    virtual void visitOperation(FOperationNode<T>& node) = 0;
};

template <class T>
class FExpressionNode
{
public:
    FExpressionNode() = default;
    FExpressionNode(const FExpressionNode&) = delete;
    FExpressionNode& operator=(const FExpressionNode&) = delete;
    virtual ~FExpressionNode() = default;

    // The context is handed down unchanged; only variable nodes of derived
    // parsers use it. The result is a value of its own.
    virtual T evaluate(void* context) const = 0;
    virtual FString getText() const = 0;
    // A node of the same kind with cloned children.
    virtual FExpressionNode* clone() const = 0;
    virtual void accept(FExpressionVisitor<T>& visitor) = 0;
    virtual FExpressionNode* getLeft() const { return nullptr; }
    virtual FExpressionNode* getRight() const { return nullptr; }
};

template <class T>
class FDataNode : public FExpressionNode<T>
{
public:
    explicit FDataNode(const T& value) : value(value) {}
    explicit FDataNode(T&& value) : value(static_cast<T&&>(value)) {}

    T evaluate(void*) const override { return T(value); }
    // The text it holds; the empty text for other values.
    FString getText() const override;
    FExpressionNode<T>* clone() const override { return new FDataNode(value); }
    void accept(FExpressionVisitor<T>& visitor) override { visitor.visitData(*this); }

    const T& getValue() const { return value; }

private:
    T value;
};

// Knows the codes 1 to 10; any other code, or a missing operand, gives the
// integer 0.
template <class T>
class FOperationNode : public FExpressionNode<T>
{
public:
    // The node owns its operands.
    explicit FOperationNode(int32_t code, FExpressionNode<T>* left = nullptr, FExpressionNode<T>* right = nullptr)
        : code(code), left(left), right(right)
    {
    }
    ~FOperationNode() override;

    T evaluate(void* context) const override;
    FString getText() const override;
    FExpressionNode<T>* clone() const override;
    void accept(FExpressionVisitor<T>& visitor) override { visitor.visitOperation(*this); }
    FExpressionNode<T>* getLeft() const override { return left; }
    FExpressionNode<T>* getRight() const override { return right; }

    int32_t getCode() const { return code; }
    // Replaces (and deletes) the operand held before.
    void setLeft(FExpressionNode<T>* node);
    void setRight(FExpressionNode<T>* node);

protected:
    // The codes 1 to 10 on present operands, the right one evaluated first.
    T applyOperator(void* context) const;
    FExpressionNode<T>* cloneLeft() const { return left ? left->clone() : nullptr; }
    FExpressionNode<T>* cloneRight() const { return right ? right->clone() : nullptr; }

    int32_t code;
    FExpressionNode<T>* left;
    FExpressionNode<T>* right;
};

template <class T>
class FExpressionParser
{
public:
    // Bounds on what one text may build: bracket nesting and operators. A text
    // beyond them does not parse.
    static constexpr int32_t kMaxNesting = 100;
    static constexpr int32_t kMaxOperations = 1024;

    FExpressionParser() = default;
    virtual ~FExpressionParser() = default;

    // The root of the tree (the caller deletes it) or null; the cursor moves
    // past what was read.
    virtual FExpressionNode<T>* parse(const char** cursor);
    // 0 when the token is no operator.
    virtual int32_t getOperator(const char* token);
    // A data node holding a copy of the token as a text.
    virtual FExpressionNode<T>* createDataNode(const char* token);
    virtual FOperationNode<T>* createOperationNode(int32_t code);

private:
    struct Level;
    struct Run;
    FExpressionNode<T>* parseLevel(Run& run, int32_t depth);
    void flushToken(Run& run, Level& level, const FString& token, int32_t tokenClass);
    void attachGroup(Run& run, Level& level, FExpressionNode<T>* group);
};
