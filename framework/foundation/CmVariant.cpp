#include "framework/foundation/CmVariant.h"

#include "framework/core/AttributeVariant.h"
#include "framework/core/CmClassRecord.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributes.h"
#include "framework/foundation/CmDate.h"
#include "framework/foundation/CmDelegatingUnknown.h"
#include "framework/foundation/CmTime.h"

#include "platform/Text.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

CM_REGISTER_CLASS(CmVariant);

namespace {

std::atomic<const FVariantValueSetters*> valueSetters{nullptr};

char* copyText(const char* text)
{
    const size_t length = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(length));
    if (copy)
        std::memcpy(copy, text, length);
    return copy;
}

// A double cut toward zero, held inside the 64-bit range (NaN gives 0).
int64_t truncateToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<int64_t>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<int64_t>::min();
    return int64_t(value);
}

// A number at the start of the text, in the manner of the C library's scanf.
double readFloat(const char* text)
{
    if (!text)
        return 0.0;
    double value = 0.0;
    return platform::parseDouble(text, value).consumed ? value : 0.0;
}

int64_t readInt(const char* text)
{
    if (!text)
        return 0;
    int64_t value = 0;
    return platform::parseInt64(text, value).consumed ? value : 0;
}

double asDouble(const CmVariant& v)
{
    switch (v.getType()) {
    case CmVariant::kFloat:
        return v.getFloat();
    case CmVariant::kInteger:
        return double(v.getInt());
    case CmVariant::kText:
        return readFloat(v.getText());
    default:
        return 0.0;
    }
}

// The whole text is one finite number (blanks around it allowed).
bool readsAsNumber(const CmVariant& v, double& value)
{
    const char* text = v.getText();
    if (!text)
        return false;
    const std::string_view view(text);
    const platform::ParseResult result = platform::parseDouble(view, value);
    if (result.consumed == 0 || !std::isfinite(value))
        return false;
    for (size_t i = result.consumed; i < view.size(); ++i)
        if (view[i] != ' ' && view[i] != '\t')
            return false;
    return view.find_first_of("0123456789") != std::string_view::npos;
}

int32_t compareDoubles(double a, double b)
{
    if (a == b)
        return 0;
    return a > b ? 1 : -1;
}

} // namespace

CmVariant::CmVariant(const CmVariant& other) : CmObject(other), intValue(0)
{
    assign(other);
}

CmVariant::CmVariant(CmVariant&& other) noexcept : CmObject(), kindAndFlags(other.kindAndFlags), intValue(other.intValue)
{
    other.kindAndFlags = 0;
    other.intValue = 0;
}

CmVariant& CmVariant::operator=(const CmVariant& other)
{
    if (this != &other)
        assign(other);
    return *this;
}

CmVariant& CmVariant::operator=(CmVariant&& other) noexcept
{
    if (this != &other) {
        clear();
        kindAndFlags = other.kindAndFlags;
        intValue = other.intValue;
        other.kindAndFlags = 0;
        other.intValue = 0;
    }
    return *this;
}

CmVariant::~CmVariant()
{
    clear();
}

CmObject* CmVariant::getObjectOfClass(const char* className) const
{
    CmObject* held = getObject();
    return held && className && held->isTypeOf(className) ? held : nullptr;
}

void CmVariant::clear()
{
    if (kindAndFlags & kOwned) {
        if (getType() == kText && text)
            std::free(const_cast<char*>(text));
        else if (getType() == kObject && object)
            object->removeReference();
    }
    kindAndFlags = 0;
    intValue = 0;
}

void CmVariant::setInt(int64_t value)
{
    clear();
    kindAndFlags = kInteger;
    intValue = value;
}

void CmVariant::setFloat(double value)
{
    clear();
    kindAndFlags = kFloat;
    floatValue = value;
}

void CmVariant::setString(const char* value, bool copy)
{
    clear();
    kindAndFlags = kText;
    if (copy && value) {
        text = copyText(value);
        if (text)
            kindAndFlags |= kOwned;
    } else {
        text = value;
    }
}

void CmVariant::setObject(CmObject* value, bool owned)
{
    clear();
    kindAndFlags = uint16_t(kObject | (owned && value ? kOwned : 0));
    object = value;
}

void CmVariant::makeOwnedString()
{
    if (kindAndFlags == kText && text) {
        if (char* copy = copyText(text)) {
            text = copy;
            kindAndFlags |= kOwned;
        }
    }
}

void CmVariant::setOwned(bool owned)
{
    kindAndFlags = owned ? uint16_t(kindAndFlags | kOwned) : uint16_t(kindAndFlags & ~kOwned);
}

void CmVariant::assign(const CmVariant& other)
{
    if (this == &other)
        return;
    // Copy first: the other may hold something this one is about to let go of.
    const uint16_t kind = other.getType();
    if (kind == kText && other.text) {
        char* copy = copyText(other.text);
        clear();
        kindAndFlags = kText;
        text = copy;
        if (copy)
            kindAndFlags |= kOwned;
    } else if (kind == kObject && other.object) {
        CmObject* copy = other.object->clone();
        clear();
        kindAndFlags = kObject;
        object = copy;
        if (copy)
            kindAndFlags |= kOwned;
    } else {
        const int64_t bits = other.intValue;
        clear();
        kindAndFlags = kind;
        intValue = bits;
    }
}

int64_t CmVariant::getInt() const
{
    switch (getType()) {
    case kInteger:
        return intValue;
    case kFloat:
        return truncateToInt(floatValue);
    case kText:
        return readInt(text);
    default:
        return 0;
    }
}

double CmVariant::getFloat() const
{
    switch (getType()) {
    case kFloat:
        return floatValue;
    case kInteger:
        return double(intValue);
    case kText:
        return readFloat(text);
    default:
        return 0.0;
    }
}

bool CmVariant::toString(FString& out) const
{
    switch (getType()) {
    case kText:
        out.assign(text ? text : "");
        return true;
    case kInteger:
        out.assign(platform::formatInt(intValue).c_str());
        return true;
    case kFloat:
        out.assign(platform::formatText("%.2f", floatValue).c_str());
        return true;
    case kObject: {
        if (!object)
            return false;
        if (const CmString* string = cmCast<CmString>(object)) {
            out.assign(string->text());
            return true;
        }
        if (const CmTime* time = cmCast<CmTime>(object)) {
            CmDate date;
            time->getDate(date);
            FString datePart, timePart;
            date.format(datePart, CmDate::kShortDate);
            time->formatTime(timePart, false);
            out.assign(datePart.text());
            out.append(" ");
            out.append(timePart.text());
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool CmVariant::equals(const CmVariant& other) const
{
    if (other.kindAndFlags == 0)
        return kindAndFlags == 0;
    if (kindAndFlags == 0)
        return false;
    const uint16_t kind = getType();
    if (kind != other.getType())
        return asDouble(*this) == asDouble(other);
    switch (kind) {
    case kFloat:
        return floatValue == other.floatValue;
    case kText:
        if (text && other.text)
            return std::strcmp(text, other.text) == 0;
        // A null text and the empty text stand for the same nothing.
        return (!text || !*text) && (!other.text || !*other.text);
    case kInteger:
        return intValue == other.intValue;
    case kObject:
        return object && other.object && object->isEqual(other.object);
    default:
        return false;
    }
}

int32_t CmVariant::compareValues(const CmVariant& other) const
{
    const uint16_t kind = getType();
    if (kind == other.getType()) {
        if (kind == kText && text && other.text) {
            const int result = std::strcmp(text, other.text); // unsigned bytes
            return result < 0 ? -1 : result > 0 ? 1 : 0;
        }
        if (kind == kObject && object && other.object)
            return object->compare(other.object);
    }
    return compareDoubles(asDouble(*this), asDouble(other));
}

bool CmVariant::isEqual(const CmObject* other) const
{
    if (const CmVariant* variant = cmCast<CmVariant>(other))
        return equals(*variant);
    return CmObject::isEqual(other);
}

int32_t CmVariant::compare(const CmObject* other) const
{
    if (const CmVariant* variant = cmCast<CmVariant>(other))
        return compareValues(*variant);
    return CmObject::compare(other);
}

bool CmVariant::storeAttributes(FAttributes& attributes)
{
    bool done = attributes.setInt("type", kindAndFlags);
    switch (getType()) {
    case kObject:
        // The set holds a reference of its own; the variant keeps its object.
        if (object) {
            object->addReference();
            if (!attributes.setObject("obj", object, true)) {
                object->removeReference();
                done = false;
            }
        }
        break;
    case kFloat:
        done = attributes.setFloat("fValue", floatValue) && done;
        break;
    case kText:
        if (text)
            done = attributes.setString("str", text, true) && done;
        break;
    default:
        done = attributes.setInt("lValue", intValue) && done;
        break;
    }
    return done;
}

bool CmVariant::restoreAttributes(FAttributes& attributes)
{
    clear();
    int64_t stored = 0;
    if (!attributes.getInt64("type", stored))
        return false;
    const uint16_t kind = uint16_t(stored) & kKindMask;
    // Stored sets come from files: only a known kind is taken.
    if ((stored & ~int64_t(kKindMask | kOwned)) != 0
        || (kind != kEmpty && kind != kInteger && kind != kObject && kind != kFloat && kind != kText))
        return false;
    switch (kind) {
    case kObject:
        setObject(attributes.getObject("obj"), true);
        break;
    case kFloat: {
        double value = 0.0;
        attributes.getDouble("fValue", value);
        setFloat(value);
        break;
    }
    case kText:
        setString(attributes.getCString("str"), true);
        break;
    default: {
        int64_t value = 0;
        attributes.getInt64("lValue", value);
        kindAndFlags = kind;
        intValue = value;
        break;
    }
    }
    return true;
}

void CmVariant::toAttributeVariant(AttributeVariant& record) const
{
    record.clear();
    switch (getType()) {
    case kInteger:
        record.type = AttributeVariant::kInteger;
        record.intValue = getInt();
        break;
    case kFloat:
        record.type = AttributeVariant::kFloat;
        record.floatValue = getFloat();
        break;
    case kText:
        record.type = AttributeVariant::kString;
        record.string = text;
        break;
    case kObject:
        if (object) {
            record.type = AttributeVariant::kObject;
            record.object = object;
        }
        break;
    default:
        break;
    }
}

void CmVariant::fromAttributeVariant(const AttributeVariant& record)
{
    clear();
    switch (record.type & ~AttributeVariant::kOwner) {
    case AttributeVariant::kInteger:
        setInt(record.intValue);
        break;
    case AttributeVariant::kFloat:
        setFloat(record.floatValue);
        break;
    case AttributeVariant::kString:
        setString(record.string, true);
        break;
    case AttributeVariant::kObject: {
        FUnknown* unknown = record.object;
        if (!unknown)
            break;
        // A framework object answers the null id with itself.
        void* self = nullptr;
        if (unknown->queryInterface(kNullIID, &self) == kResultOk && self) {
            setObject(static_cast<CmObject*>(self), false);
            break;
        }
        unknown->addRef(); // handed to the wrapper, which releases it
        auto* wrapper = new (std::nothrow) CmDelegatingUnknown(unknown);
        if (!wrapper) {
            unknown->release();
            break;
        }
        setObject(wrapper, true);
        break;
    }
    default:
        break;
    }
}

void setVariantValueSetters(const FVariantValueSetters* setters)
{
    valueSetters.store(setters);
}

bool CmVariant::applyToValue(CmObject* value) const
{
    const FVariantValueSetters* setters = valueSetters.load();
    if (!value || !setters)
        return false;
    switch (getType()) {
    case kInteger:
        if (setters->setInt)
            setters->setInt(value, int32_t(intValue));
        return true;
    case kFloat:
        if (value->isTypeOf("UFloatValue")) {
            if (setters->setFloat)
                setters->setFloat(value, floatValue);
        } else if (setters->setInt) {
            setters->setInt(value, int32_t(truncateToInt(floatValue)));
        }
        return true;
    case kText:
        if (setters->setString)
            setters->setString(value, text ? text : "");
        return true;
    default: {
        FString printed;
        toString(printed);
        if (setters->setString)
            setters->setString(value, printed.text());
        return true;
    }
    }
}

int32_t compareOperands(const CmVariant& a, const CmVariant& b)
{
    double x = 0.0, y = 0.0;
    if (readsAsNumber(a, x) && readsAsNumber(b, y))
        return compareDoubles(x, y);
    return a.compareValues(b);
}

bool operandsEqual(const CmVariant& a, const CmVariant& b)
{
    double x = 0.0, y = 0.0;
    if (readsAsNumber(a, x) && readsAsNumber(b, y))
        return x == y;
    return a.equals(b);
}
