#include "framework/foundation/FExpressionParser.h"

#include "framework/foundation/CmVariant.h"

#include <cctype>
#include <cstring>

namespace {

const char* const kSymbols[10] = {"+", "-", "*", "/", ">", "<", "==", "!=", "&&", "||"};

// Character classes of the parser.
constexpr int32_t kClassOther = 0;
constexpr int32_t kClassOperator = 1;
constexpr int32_t kClassOpen = 2;
constexpr int32_t kClassClose = 3;
constexpr int32_t kClassBlank = 4;

int32_t classOf(char c)
{
    if (c == 0)
        return kClassOperator;
    if (std::isspace(static_cast<unsigned char>(c)))
        return kClassBlank;
    if (c == '(' || c == '[' || c == '{')
        return kClassOpen;
    if (c == ')' || c == ']' || c == '}')
        return kClassClose;
    if (std::strchr("+-*/&|=<>!~", c))
        return kClassOperator;
    return kClassOther;
}

bool isSignRun(const FString& token)
{
    if (token.isEmpty())
        return false;
    for (const char* p = token.text(); *p; ++p)
        if (*p != '-' && *p != '+')
            return false;
    return true;
}

int32_t signOf(const FString& token)
{
    int32_t sign = 1;
    for (const char* p = token.text(); *p; ++p)
        if (*p == '-')
            sign = -sign;
    return sign;
}

} // namespace

const char* expressionOperatorSymbol(int32_t code)
{
    return code >= 1 && code <= 10 ? kSymbols[code - 1] : nullptr;
}

// ---- Nodes ----

template <class T>
FString FDataNode<T>::getText() const
{
    const char* text = value.getText();
    return FString(text ? text : "");
}

template <class T>
FOperationNode<T>::~FOperationNode()
{
    delete left;
    delete right;
}

template <class T>
void FOperationNode<T>::setLeft(FExpressionNode<T>* node)
{
    if (node != left)
        delete left;
    left = node;
}

template <class T>
void FOperationNode<T>::setRight(FExpressionNode<T>* node)
{
    if (node != right)
        delete right;
    right = node;
}

template <class T>
FString FOperationNode<T>::getText() const
{
    const char* symbol = expressionOperatorSymbol(code);
    return FString(symbol ? symbol : "");
}

template <class T>
FExpressionNode<T>* FOperationNode<T>::clone() const
{
    return new FOperationNode(code, cloneLeft(), cloneRight());
}

template <class T>
T FOperationNode<T>::evaluate(void* context) const
{
    if (code < kExprAdd || code > kExprOr || !left || !right)
        return T(int32_t(0));
    return applyOperator(context);
}

template <class T>
T FOperationNode<T>::applyOperator(void* context) const
{
    const T b = right->evaluate(context);
    const T a = left->evaluate(context);
    switch (code) {
    case kExprAdd:
        return T(a.getFloat() + b.getFloat());
    case kExprSubtract:
        return T(a.getFloat() - b.getFloat());
    case kExprMultiply:
        return T(a.getFloat() * b.getFloat());
    case kExprDivide: {
        const double divisor = b.getFloat();
        return T(divisor == 0.0 ? 0.0 : a.getFloat() / divisor);
    }
    case kExprGreater:
        return T(int32_t(compareOperands(a, b) > 0));
    case kExprLess:
        return T(int32_t(compareOperands(a, b) < 0));
    case kExprEqual:
        return T(int32_t(operandsEqual(a, b)));
    case kExprNotEqual:
        return T(int32_t(!operandsEqual(a, b)));
    case kExprAnd:
        return T(int32_t(a.getInt() != 0 && b.getInt() != 0));
    case kExprOr:
        return T(int32_t(a.getInt() != 0 || b.getInt() != 0));
    default:
        return T(int32_t(0));
    }
}

// ---- Parser ----

template <class T>
struct FExpressionParser<T>::Level
{
    // While an operation waits for its right operand it owns the root as its left.
    FExpressionNode<T>* root = nullptr;
    FOperationNode<T>* pending = nullptr;
    int32_t sign = 1; // of the next operand

    ~Level()
    {
        if (pending)
            delete pending;
        else
            delete root;
    }
    bool expectsOperand() const { return !root || pending; }
    FExpressionNode<T>* take()
    {
        FExpressionNode<T>* result = pending ? pending : root;
        pending = nullptr;
        root = nullptr;
        return result;
    }
};

template <class T>
struct FExpressionParser<T>::Run
{
    const char** cursor;
    const char* start;
    int32_t operations = 0;
    bool failed = false;
};

template <class T>
FExpressionNode<T>* FExpressionParser<T>::parse(const char** cursor)
{
    if (!cursor || !*cursor)
        return nullptr;
    Run run{cursor, *cursor};
    FExpressionNode<T>* root = parseLevel(run, 0);
    if (run.failed) {
        delete root;
        return nullptr;
    }
    return root;
}

template <class T>
FExpressionNode<T>* FExpressionParser<T>::parseLevel(Run& run, int32_t depth)
{
    Level level;
    FString token;
    int32_t previousClass = kClassBlank;
    bool quoted = false;

    for (;;) {
        const char* at = *run.cursor;
        const char c = *at;
        const int32_t characterClass = quoted ? (c == 0 ? kClassOperator : kClassOther) : classOf(c);

        if (characterClass == kClassOpen) {
            // What stands before the bracket is complete: "2+(3*4)" is 2 + (3 * 4).
            if (!token.isEmpty()) {
                flushToken(run, level, token, previousClass);
                token.assign("");
            }
            ++*run.cursor;
            if (depth + 1 > kMaxNesting) {
                run.failed = true;
                return nullptr;
            }
            FExpressionNode<T>* group = parseLevel(run, depth + 1);
            if (run.failed) {
                delete group;
                return nullptr;
            }
            attachGroup(run, level, group);
            if (run.failed)
                return nullptr;
            previousClass = kClassBlank;
            continue;
        }

        if (characterClass != previousClass && !token.isEmpty()) {
            // The token of an unclosed quote is dropped.
            if (!(c == 0 && quoted))
                flushToken(run, level, token, previousClass);
            token.assign("");
            if (run.failed)
                return nullptr;
        }
        if (c == 0)
            break;
        ++*run.cursor;
        if (characterClass == kClassClose)
            break;
        if (characterClass == kClassBlank) {
            previousClass = kClassBlank;
            continue;
        }
        if (c == '"' && !(at > run.start && at[-1] == '\\')) {
            quoted = !quoted;
            previousClass = characterClass;
            continue;
        }
        token.appendChars(c, 1);
        previousClass = characterClass;
    }
    return level.take();
}

template <class T>
void FExpressionParser<T>::flushToken(Run& run, Level& level, const FString& token, int32_t tokenClass)
{
    if (level.expectsOperand()) {
        if (tokenClass == kClassOperator && isSignRun(token)) {
            level.sign *= signOf(token);
            return;
        }
        FExpressionNode<T>* data;
        if (level.sign < 0 && tokenClass != kClassOperator) {
            FString negated("-");
            negated.appendString(token);
            data = createDataNode(negated.text());
        } else {
            data = createDataNode(token.text());
        }
        level.sign = 1;
        if (!level.root) {
            level.root = data;
        } else {
            level.pending->setRight(data);
            level.root = level.pending;
            level.pending = nullptr;
        }
        return;
    }

    // A root and nothing pending: the token is an operator. One that ends in a
    // sign ("*-") is the operator and the sign of the next operand.
    int32_t code = getOperator(token.text());
    int32_t sign = 1;
    const int32_t length = token.length();
    if (code == kExprUnknown && tokenClass == kClassOperator && length > 1
        && (token.charAt(length - 1) == '-' || token.charAt(length - 1) == '+')) {
        const FString head(token, length - 1);
        if (const int32_t headCode = getOperator(head.text())) {
            code = headCode;
            sign = token.charAt(length - 1) == '-' ? -1 : 1;
        }
    }
    if (++run.operations > kMaxOperations) {
        run.failed = true;
        return;
    }
    FOperationNode<T>* node = createOperationNode(code);
    if (!node) {
        run.failed = true;
        return;
    }
    node->setLeft(level.root);
    level.pending = node;
    level.sign = sign;
}

template <class T>
void FExpressionParser<T>::attachGroup(Run& run, Level& level, FExpressionNode<T>* group)
{
    if (level.sign < 0 && group && level.expectsOperand()) {
        if (++run.operations > kMaxOperations) {
            delete group;
            run.failed = true;
            return;
        }
        FOperationNode<T>* negation = createOperationNode(kExprSubtract);
        if (!negation) {
            delete group;
            run.failed = true;
            return;
        }
        negation->setLeft(createDataNode("0"));
        negation->setRight(group);
        group = negation;
    }
    if (!level.root) {
        level.root = group;
        level.sign = 1;
    } else if (level.pending) {
        level.pending->setRight(group);
        level.root = level.pending;
        level.pending = nullptr;
        level.sign = 1;
    } else {
        delete group; // two operands in a row
    }
}

template <class T>
int32_t FExpressionParser<T>::getOperator(const char* token)
{
    if (!token)
        return kExprUnknown;
    for (int32_t code = kExprAdd; code <= kExprOr; ++code)
        if (std::strcmp(token, kSymbols[code - 1]) == 0)
            return code;
    return kExprUnknown;
}

template <class T>
FExpressionNode<T>* FExpressionParser<T>::createDataNode(const char* token)
{
    T value;
    value.setString(token, true);
    return new FDataNode<T>(static_cast<T&&>(value));
}

template <class T>
FOperationNode<T>* FExpressionParser<T>::createOperationNode(int32_t code)
{
    return new FOperationNode<T>(code);
}

template class FDataNode<CmVariant>;
template class FOperationNode<CmVariant>;
template class FExpressionParser<CmVariant>;
