/*
 * Presents drawing, views, colours, bitmaps, timers and the application to skin scripts as objects
 * whose members the engine addresses by number. Tables pair each script name with an id and
 * describe turns them into class descriptors; a call then arrives in getProperty, setProperty or
 * invoke with the id and tagged records. The type bits of a record say which field holds its
 * value, so the helpers of FScriptObject test them before reading. Handlers answer 0 when they
 * accept a call and 1 when they refuse it. Bitmap, Rect and Timer can be created by scripts, the
 * other objects are published ready made.
 */
#include "framework/gui/skin/FScriptObject.h"

#include <cstring>
#include <new>

#include "framework/foundation/FAllocator.h"
#include "framework/foundation/IConsoleWriter.h"
#include "framework/foundation/FMessage.h"
#include "framework/gui/draw/UColor.h"
#include "framework/gui/draw/UDIBitmap.h"
#include "framework/gui/draw/UPen.h"
#include "framework/gui/skin/FScriptContext.h"
#include "framework/gui/skin/UIDescription.h"
#include "framework/gui/skin/UIResourceElement.h"
#include "framework/gui/skin/UIResourceObjects.h"
#include "framework/gui/skin/UIWizard.h"
#include "framework/gui/window/UApplication.h"
#include "framework/gui/window/UController.h"
#include "framework/gui/window/UDrawPort.h"
#include "framework/gui/window/UScheme.h"
#include "framework/gui/window/UView.h"
#include "framework/persistence/FAlertHook.h"

namespace fscriptobject {

// Null until setCommandHook is called; until then each well-formed command is answered with 0.
USApplication::CommandHook commandHook = nullptr;

// Each entry holds an id, the script name and a number of arguments. The ids must match the cases
// in the class's handlers, so a new entry needs its case there; an id without one is refused or
// ignored.
constexpr ScriptMember kPortMethods[] = {
    {USDrawDevice::kLineTo, "lineTo", 2},         {USDrawDevice::kMoveTo, "moveTo", 2},
    {USDrawDevice::kSetPen, "setPen", 1},         {USDrawDevice::kDrawString, "drawString", 3},
    {USDrawDevice::kDrawBitmap, "drawBitmap", 3},
};
constexpr ScriptMember kViewProperties[] = {{0, "title", 0}, {1, "width", 0}, {2, "height", 0}};
// Metric 0 and colour 0 by their names; the getter answers the whole ranges.
const ScriptMember kSchemeProperties[] = {{0, UScheme::getMetricName(0), 0},
                                          {USScheme::kFirstColorId, UScheme::getColorName(0), 0}};
constexpr ScriptMember kSchemeMethods[] = {{0, "getColor", 1}};
constexpr ScriptMember kSkinMethods[] = {{USSkin::kGetBitmap, "getBitmap", 1}, {USSkin::kAddBitmap, "addBitmap", 2}};
constexpr ScriptMember kBitmapProperties[] = {{0, "width", 0}, {1, "height", 0}};
constexpr ScriptMember kBitmapMethods[] = {{0, "getSection", 1}};
constexpr ScriptMember kRectProperties[] = {{0, "left", 0},  {1, "top", 0},   {2, "right", 0},
                                            {3, "bottom", 0}, {4, "width", 0}, {5, "height", 0}};
constexpr ScriptMember kRectMethods[] = {{0, "set", 4}};
constexpr ScriptMember kTimerProperties[] = {{0, "period", 0}, {1, "onTimer", 0}};
constexpr ScriptMember kTimerMethods[] = {{0, "start", 0}, {1, "kill", 0}};
constexpr ScriptMember kAlertMethods[] = {{0, "warn", 1}};
constexpr ScriptMember kConsoleMethods[] = {{0, "print", 1}};
constexpr ScriptMember kApplicationProperties[] = {{0, "name", 0}, {1, "version", 0}};
constexpr ScriptMember kApplicationMethods[] = {{0, "command", 3}};

// Builds a descriptor from two tables and takes the counts from the array sizes, so they can't
// drift apart. The descriptor keeps pointers to the tables, which therefore have to be static.
template <size_t P, size_t M>
constexpr ScriptClassDescriptor describe(const char* name, ScriptFactory factory, const ScriptMember (&properties)[P],
                                         const ScriptMember (&methods)[M])
{
    ScriptClassDescriptor d{};
    // Stops one short of the array's size. Since the descriptor starts zeroed, a name cut here
    // still ends with a zero.
    for (size_t i = 0; name[i] && i + 1 < sizeof(d.name); ++i)
        d.name[i] = name[i];
    d.factory = factory;
    d.propertyCount = int32_t(P);
    d.properties = properties;
    d.methodCount = int32_t(M);
    d.methods = methods;
    return d;
}

// Null when no wizard is current or it has no description; the skin object then refuses its calls.
UIDescription* currentDescription()
{
    UIWizard* wizard = UIWizard::getCurrent();
    return wizard ? wizard->getDescription() : nullptr;
}

// The out record takes an object it owns (one reference handed over).
tresult answerOwnedObject(AttributeVariant& out, IScriptObject* object)
{
    out.clear();
    out.type = int16_t(scriptvalue::kObject | scriptvalue::kOwned);
    out.object = object;
    return 0;
}

// The record gets the bare pointer, not a copy, so the text has to live until the engine has read
// it.
tresult answerText(AttributeVariant& out, const char* text)
{
    out.clear();
    out.type = scriptvalue::kText;
    out.string = text;
    return 0;
}

} // namespace fscriptobject


// ---- FScriptObject ----

tresult FScriptObject::setProperty(int32_t, AttributeVariant&) { return 1; }

// The base refuses everything, so a class overrides just the handlers its tables need.
tresult FScriptObject::getProperty(int32_t, AttributeVariant&) { return 1; }

tresult FScriptObject::invoke(int32_t, ScriptArguments*, AttributeVariant&) { return 1; }

// Turns a script value back into the object behind it. The cast rules out framework objects that
// are no script objects, and the descriptor's name settles which kind it is. Callers rely on that
// name check when they use static_cast on the answer, so the name passed must belong to the class
// they cast to. The answer carries no reference.
FScriptObject* FScriptObject::fromRecord(const AttributeVariant& record, const char* descriptorName)
{
    if (!(record.type & scriptvalue::kObject) || !record.object)
        return nullptr;
    void* framework = nullptr;
    // The null id answers the framework object without a reference.
    if (record.object->queryInterface(FUID(), &framework) != kResultOk || !framework)
        return nullptr;
    auto* object = dynamic_cast<FScriptObject*>(static_cast<CmObject*>(framework));
    if (!object || std::strcmp(object->getClassDescriptor()->name, descriptorName) != 0)
        return nullptr;
    return object;
}

// An integer is taken as it is, and a float loses its fraction, so 3.9 gives 3. Text, objects and
// empty records count as 0.
int64_t FScriptObject::number(const AttributeVariant& record)
{
    if (record.type & scriptvalue::kInteger)
        return record.intValue;
    if (record.type & scriptvalue::kFloat) {
        const double value = record.floatValue;
        // Out of range (or not a number) counts as 0 rather than undefined.
        return value > -9.2e18 && value < 9.2e18 ? int64_t(value) : 0;
    }
    return 0;
}

const char* FScriptObject::text(const AttributeVariant& record)
{
    return (record.type & scriptvalue::kText) ? record.string : nullptr;
}

// Null for a missing argument; argumentNumber turns that into 0 and argumentText into null. Code
// that dereferences the answer directly must check the argument count first.
const AttributeVariant* FScriptObject::argument(ScriptArguments* arguments, int32_t index)
{
    if (!arguments || !arguments->values || index < 0 || index >= arguments->count)
        return nullptr;
    return &arguments->values[index];
}

int64_t FScriptObject::argumentNumber(ScriptArguments* arguments, int32_t index)
{
    const AttributeVariant* record = argument(arguments, index);
    return record ? number(*record) : 0;
}

const char* FScriptObject::argumentText(ScriptArguments* arguments, int32_t index)
{
    const AttributeVariant* record = argument(arguments, index);
    return record ? text(*record) : nullptr;
}

// Scripts keep red in the lowest byte, then green, then blue; UColor has 16 bits for each.
// 0x804020 gives red 0x2000, green 0x4000 and blue 0x8000. Bits above the third byte are ignored.
UColor FScriptObject::colorFromScript(int64_t value)
{
    return UColor(uint16_t((value & 0xFF) << 8), uint16_t(((value >> 8) & 0xFF) << 8),
                  uint16_t(((value >> 16) & 0xFF) << 8));
}

// Keeps the upper byte of each channel, so a colour that came from a script returns unchanged,
// while finer shades are cut: 0x20FF becomes 0x20.
int64_t FScriptObject::colorToScript(const UColor& color)
{
    return int64_t(color.getRed() >> 8) | int64_t(color.getGreen() >> 8) << 8 | int64_t(color.getBlue() >> 8) << 16;
}

tresult FScriptObject::answerInt(AttributeVariant& out, int64_t value)
{
    out.clear();
    out.type = scriptvalue::kInteger;
    out.intValue = value;
    return 0;
}

// ---- "port" ----

const ScriptClassDescriptor USDrawDevice::descriptor =
    fscriptobject::describe("Port", nullptr, kNoScriptMembers, fscriptobject::kPortMethods);

USDrawDevice::~USDrawDevice() { setPort(nullptr); }

// Takes over the caller's reference to the new port and adds none. Null just lets the old one go.
void USDrawDevice::setPort(UDrawPort* newPort)
{
    if (port)
        port->release();
    port = newPort;
}

// Refuses every call while no port is bound, which is the case outside a script's run. A known
// method with too few arguments draws nothing but still answers 0, so the script goes on.
tresult USDrawDevice::invoke(int32_t id, ScriptArguments* arguments, AttributeVariant&)
{
    if (!port)
        return 1;
    const int32_t count = argumentCount(arguments);
    // Reads two neighbouring arguments as a point: at(1) takes arguments 1 and 2, the place after
    // a string or bitmap.
    auto at = [arguments](int32_t first) {
        return UPoint(int32_t(argumentNumber(arguments, first)), int32_t(argumentNumber(arguments, first + 1)));
    };
    switch (id) {
    case kLineTo:
        if (count >= 2)
            port->lineTo(at(0));
        return 0;
    case kMoveTo:
        if (count >= 2)
            port->moveTo(at(0));
        return 0;
    case kSetPen:
        if (count >= 1) {
            const AttributeVariant* colour = argument(arguments, 0);
            // A colour that is not an integer record, a float included, counts as 0, which is
            // black.
            port->setPen(UPen(colorFromScript((colour->type & scriptvalue::kInteger) ? colour->intValue : 0)));
        }
        return 0;
    case kDrawString:
        if (count >= 3)
            if (const char* string = argumentText(arguments, 0))
                port->drawString(string, at(1));
        return 0;
    case kDrawBitmap:
        // The count check makes dereferencing argument 0 valid; a value that is no "Bitmap" is
        // skipped without an error.
        if (count >= 3)
            if (auto* bitmap = static_cast<USBitmap*>(fromRecord(*argument(arguments, 0), "Bitmap")))
                if (bitmap->getBitmap())
                    port->drawBitmapAt(bitmap->getBitmap(), at(1), 3);
        return 0;
    default:
        return 1;
    }
}

// ---- "view" ----

const ScriptClassDescriptor USView::descriptor =
    fscriptobject::describe("View", nullptr, fscriptobject::kViewProperties, kNoScriptMembers);

tresult USView::getProperty(int32_t id, AttributeVariant& value)
{
    if (!view)
        return 1;
    switch (id) {
    case kTitle: return fscriptobject::answerText(value, view->getName().text());
    case kWidth: return answerInt(value, view->getWidth());
    case kHeight: return answerInt(value, view->getHeight());
    default: return 1;
    }
}

// Only the title can be changed. Assigning width or height does nothing and is still answered with
// 0, and a title that is no text becomes empty.
tresult USView::setProperty(int32_t id, AttributeVariant& value)
{
    if (!view)
        return 1;
    if (id == kTitle) {
        const char* title = text(value);
        view->setName(FString(title ? title : ""));
    }
    return 0;
}

// ---- "scheme" ----

const ScriptClassDescriptor USScheme::descriptor =
    fscriptobject::describe("Scheme", nullptr, fscriptobject::kSchemeProperties, fscriptobject::kSchemeMethods);

// One range of ids serves two tables: ids below kFirstColorId are metrics, and those from there to
// kLastColorId are colours, counted from 0 after the subtraction.
tresult USScheme::getProperty(int32_t id, AttributeVariant& value)
{
    UScheme* scheme = UScheme::getDefault();
    if (!scheme || id < 0 || id > kLastColorId)
        return 1;
    if (id < kFirstColorId)
        return answerInt(value, scheme->getMetric(id));
    return answerInt(value, colorToScript(scheme->getColor(id - kFirstColorId)));
}

tresult USScheme::invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result)
{
    const char* name = argumentText(arguments, 0);
    UScheme* scheme = UScheme::getDefault();
    if (id != 0 || !name || !*name || !scheme)
        return 1;
    UColor colour;
    scheme->findNamedColor(name, colour);
    return answerInt(result, colorToScript(colour));
}

// ---- "Bitmap" ----

const ScriptClassDescriptor USBitmap::descriptor =
    fscriptobject::describe("Bitmap", &USBitmap::create, fscriptobject::kBitmapProperties,
                            fscriptobject::kBitmapMethods);

// Adds a reference of its own, so a creator that passes a fresh bitmap still has to release the
// one it got from new.
USBitmap::USBitmap(UBitmap* held) : bitmap(held)
{
    if (bitmap)
        bitmap->addRef();
}

USBitmap::~USBitmap()
{
    if (bitmap)
        bitmap->release();
}

// Missing arguments have defaults: none at all gives a 1 by 1 bitmap of depth 0, and a single 64
// gives 64 by 1. The numbers are checked as 64-bit values, before the casts, since a huge one
// could otherwise wrap into the valid range.
IScriptObject* USBitmap::create(ScriptArguments* arguments)
{
    const int32_t count = argumentCount(arguments);
    const int64_t width = count >= 1 ? argumentNumber(arguments, 0) : 1;
    const int64_t height = count >= 2 ? argumentNumber(arguments, 1) : 1;
    const int64_t depth = count >= 3 ? argumentNumber(arguments, 2) : 0;
    // A script's numbers are its own: sizes past the bound would claim memory without limit.
    if (width < 1 || height < 1 || width > kMaxScriptBitmapSide || height > kMaxScriptBitmapSide || depth < 0 ||
        depth > 32)
        return nullptr;
    auto* image = new (std::nothrow) UDIBitmap(UPoint(int32_t(width), int32_t(height)), int32_t(depth), nullptr);
    if (!image)
        return nullptr;
    auto* object = new (std::nothrow) USBitmap(image);
    // Gives up the creator's reference. If the wrapper could not be made this was the last one and
    // the image goes, and null is answered.
    image->release();
    return object;
}

tresult USBitmap::getProperty(int32_t id, AttributeVariant& value)
{
    if (!bitmap || (id != 0 && id != 1))
        return 1;
    return answerInt(value, id == 0 ? bitmap->getWidth() : bitmap->getHeight());
}

// Answers a new bitmap cut out of this one. The static_cast rests on fromRecord having matched the
// name "Rect".
tresult USBitmap::invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result)
{
    const AttributeVariant* record = argument(arguments, 0);
    auto* area = record ? static_cast<USRect*>(fromRecord(*record, "Rect")) : nullptr;
    if (id != 0 || !area || area->getRect().isEmpty() || !bitmap)
        return 1;
    // Only the part inside the bitmap is taken: nothing outside its pixels is read.
    URect part = area->getRect();
    // In a bitmap of 100 by 50 the rectangle 80, 40, 120, 60 shrinks to 80, 40, 100, 50, a section
    // of 20 by 10. One that lies wholly outside is refused.
    if (!part.intersect(URect(0, 0, bitmap->getWidth(), bitmap->getHeight())) || part.isEmpty())
        return 1;
    UBitmap* section = bitmap->createPart(part);
    if (!section)
        return 1;
    auto* object = new (std::nothrow) USBitmap(section);
    section->release();
    if (!object)
        return 1;
    // The engine gets the only reference to the new object, unlike the bitmaps the skin object
    // answers from its cache.
    return fscriptobject::answerOwnedObject(result, object);
}

// ---- "skin" ----

const ScriptClassDescriptor USSkin::descriptor =
    fscriptobject::describe("Skin", nullptr, kNoScriptMembers, fscriptobject::kSkinMethods);

USSkin::~USSkin() { emptyCache(); }

// Each cached wrapper carries one reference, the one from its creation, and it is given back here.
void USSkin::emptyCache()
{
    for (auto& [name, object] : cache)
        object->release();
    cache.clear();
}

// The cache is keyed by name alone, so wrappers of an earlier description would otherwise be
// answered for equal names in the new one.
void USSkin::descriptionLoaded() { emptyCache(); }

// Both methods need a name as first argument and a current description. getBitmap wraps a bitmap
// once and repeats the same object afterwards; addBitmap puts a script's bitmap among the
// description's resources.
tresult USSkin::invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result)
{
    const char* name = argumentText(arguments, 0);
    UIDescription* description = fscriptobject::currentDescription();
    if (!name || !*name || !description)
        return 1;
    if (id == kGetBitmap) {
        auto found = cache.find(name);
        USBitmap* object = found == cache.end() ? nullptr : found->second;
        if (!object) {
            UBitmap* bitmap = UIResourceObjects(*description).getBitmap(name, true);
            if (!bitmap || !(object = new (std::nothrow) USBitmap(bitmap)))
                return 1;
            // Stored only after the wrapper exists, so a failed lookup leaves no null entry and is
            // tried again next time.
            cache[name] = object;
        }
        result.clear();
        // Marked without kOwned, because the reference stays with the cache and the engine must
        // not count it as its own.
        result.type = scriptvalue::kObject;
        result.object = object->getScriptObject();
        return 0;
    }
    if (id == kAddBitmap && argumentCount(arguments) >= 2) {
        auto* image = static_cast<USBitmap*>(fromRecord(*argument(arguments, 1), "Bitmap"));
        if (!image || !image->getBitmap())
            return 1;
        auto* element = new (std::nothrow) UIBitmapElement;
        if (!element)
            return 1;
        element->setName(name);
        element->setBitmap(image->getBitmap());
        if (!description->getResources()->insertChild(element)) {
            // A refused element has no other owner, so it is deleted here.
            delete element;
            return 1;
        }
        return 0;
    }
    return 1;
}

// ---- "Rect" ----

const ScriptClassDescriptor USRect::descriptor =
    fscriptobject::describe("Rect", &USRect::create, fscriptobject::kRectProperties, fscriptobject::kRectMethods);

// Two arguments are a size at the origin: 30 and 20 give 0, 0, 30, 20. Four are the edges; any
// other count leaves the rectangle as URect makes it.
IScriptObject* USRect::create(ScriptArguments* arguments)
{
    auto n = [arguments](int32_t i) { return int32_t(argumentNumber(arguments, i)); };
    URect rect;
    if (argumentCount(arguments) == 2)
        rect = URect(0, 0, n(0), n(1));
    else if (argumentCount(arguments) == 4)
        rect = URect(n(0), n(1), n(2), n(3));
    return new (std::nothrow) USRect(rect);
}

// An unknown id answers 0 as a value here, where other classes refuse it.
tresult USRect::getProperty(int32_t id, AttributeVariant& value)
{
    switch (id) {
    case kLeft: return answerInt(value, rect.left);
    case kTop: return answerInt(value, rect.top);
    case kRight: return answerInt(value, rect.right);
    case kBottom: return answerInt(value, rect.bottom);
    // Subtracted in 64 bits: from left -2000000000 to right 2000000000 the width is 4000000000,
    // which an int32_t can't hold.
    case kWidth: return answerInt(value, int64_t(rect.right) - rect.left);
    case kHeight: return answerInt(value, int64_t(rect.bottom) - rect.top);
    default: return answerInt(value, 0);
    }
}

tresult USRect::setProperty(int32_t id, AttributeVariant& value)
{
    const auto n = int32_t(number(value));
    switch (id) {
    case kLeft: rect.left = n; break;
    case kTop: rect.top = n; break;
    case kRight: rect.right = n; break;
    case kBottom: rect.bottom = n; break;
    // Width and height are not stored. Setting one moves the right or bottom edge: with left 10, a
    // width of 30 puts right at 40. The 64-bit sum avoids a signed overflow.
    case kWidth: rect.right = int32_t(int64_t(rect.left) + n); break;
    case kHeight: rect.bottom = int32_t(int64_t(rect.top) + n); break;
    default: break;
    }
    return 0;
}

// With fewer than four arguments the rectangle keeps its edges and the call still succeeds.
tresult USRect::invoke(int32_t id, ScriptArguments* arguments, AttributeVariant&)
{
    if (id != 0)
        return 1;
    if (argumentCount(arguments) >= 4) {
        auto n = [arguments](int32_t i) { return int32_t(argumentNumber(arguments, i)); };
        rect = URect(n(0), n(1), n(2), n(3));
    }
    return 0;
}

// ---- "Timer" ----

const ScriptClassDescriptor USTimer::descriptor =
    fscriptobject::describe("Timer", &USTimer::create, fscriptobject::kTimerProperties, fscriptobject::kTimerMethods);

// Arguments are the period and the function, both optional. The timer is not started here; that
// takes a call of "start". Without a script context the owner is null, and notify then calls
// nothing.
IScriptObject* USTimer::create(ScriptArguments* arguments)
{
    FScriptContext* owner = arguments && arguments->context ? arguments->context->getOwner() : nullptr;
    auto* timer = new (std::nothrow) USTimer(owner);
    if (!timer)
        return nullptr;
    // A period of 0 or a missing one keeps the default the object was made with.
    if (const int64_t period = argumentNumber(arguments, 0))
        timer->period = int32_t(period);
    if (const AttributeVariant* function = argument(arguments, 1))
        if (function->type & scriptvalue::kFunction)
            timer->setOnTimer(function);
    return timer;
}

USTimer::~USTimer()
{
    // Stopped before the function is let go, so no tick is left to come for a timer without one.
    kill();
    setOnTimer(nullptr);
}

// Releases the function held so far and takes a reference to the new one. Null, or a record that
// is no function, just clears it, so a script can remove its handler by assigning another kind of
// value.
void USTimer::setOnTimer(const AttributeVariant* record)
{
    if ((onTimer.type & scriptvalue::kFunction) && onTimer.object)
        onTimer.object->release();
    onTimer.type = 0;
    onTimer.intValue = 0;
    if (!record || !(record->type & scriptvalue::kFunction))
        return;
    onTimer.type = scriptvalue::kFunction;
    onTimer.object = record->object;
    if (onTimer.object)
        onTimer.object->addRef();
}

void USTimer::kill() { UTimer::stopHeld(timer); }

tresult USTimer::getProperty(int32_t id, AttributeVariant& value)
{
    if (id == kPeriod)
        return answerInt(value, period);
    if (id != kOnTimer)
        return 1;
    value.clear();
    value.type = scriptvalue::kFunction;
    value.object = onTimer.object;
    return 0;
}

tresult USTimer::setProperty(int32_t id, AttributeVariant& value)
{
    // A new period is only stored: a running timer is not told and picks it up at its next start.
    // 0 is ignored.
    if (id == kPeriod) {
        if (const int64_t n = number(value))
            period = int32_t(n);
        return 0;
    }
    if (id != kOnTimer)
        return 1;
    setOnTimer(&value);
    return 0;
}

tresult USTimer::invoke(int32_t id, ScriptArguments*, AttributeVariant& result)
{
    if (id == kKill) {
        kill();
        return answerInt(result, 1);
    }
    if (id != kStart)
        return 1;
    // Starting a running timer changes nothing and answers 1, so repeated calls never hold two
    // timers.
    if (!timer) {
        if (!onTimer.object) {
            // A start without a function raises a script error where there is an engine to raise
            // it in, and answers 0.
            if (owner && owner->getEngineContext())
                owner->getEngineContext()->raiseError(kNotAssignedError, 0);
            return answerInt(result, 0);
        }
        if (UController* controller = UController::getInstance())
            timer = controller->startTimer(this, 0, period);
    }
    return answerInt(result, 1);
}

// One tick: calls the script's function without arguments and lets its answer decide about the
// next. A message other than "Timer" is left to others with 0; a tick is answered with 1 even when
// there is nothing to call.
int32_t USTimer::notify(FMessage& message)
{
    if (!message.isNamed("Timer"))
        return 0;
    if (!owner || !owner->getEngineContext() || !onTimer.object)
        return 1;
    addRef(); // the script may let the timer go while it runs
    ScriptArguments none;
    ScriptResult answer;
    answer.allocator = FDefaultMemoryAllocator::instance;
    const tresult called = owner->getEngineContext()->callFunction(0, onTimer.object, &none, &answer);
    // Only a non-zero integer keeps the timer running. A function that returns nothing, 0, a float
    // or text, or one whose call fails, stops it after this tick.
    const bool goOn = called == kResultOk && (answer.value.type & scriptvalue::kInteger) && answer.value.intValue != 0;
    // goOn has been worked out already, so the record may be cleared. Text allocated by the engine
    // is freed with the allocator it was given.
    if ((answer.value.type & scriptvalue::kEngineText) && (answer.value.type & scriptvalue::kText)) {
        answer.allocator->free(const_cast<char*>(answer.value.string));
        answer.value.type = 0;
        answer.value.intValue = 0;
    }
    if (!goOn)
        kill();
    // Ends the hold taken before the call. It has to come after kill, since the object may be
    // deleted here.
    release();
    return 1;
}

// ---- "alert" ----

const ScriptClassDescriptor USAlert::descriptor =
    fscriptobject::describe("Alert", nullptr, kNoScriptMembers, fscriptobject::kAlertMethods);

// An empty message, or one that is no text, shows nothing and is no error.
tresult USAlert::invoke(int32_t id, ScriptArguments* arguments, AttributeVariant&)
{
    if (id != 0)
        return 1;
    const char* message = argumentText(arguments, 0);
    if (message && *message)
        showAlert(message);
    return 0;
}

// ---- "console" ----

const ScriptClassDescriptor USConsole::descriptor =
    fscriptobject::describe("Console", nullptr, kNoScriptMembers, fscriptobject::kConsoleMethods);

// The console is looked up at each call, so a script may print before one is set; the line is then
// dropped.
tresult USConsole::invoke(int32_t id, ScriptArguments* arguments, AttributeVariant&)
{
    if (id != 0)
        return 1;
    const char* line = argumentText(arguments, 0);
    if (line && *line && context && context->getConsole())
        context->getConsole()->writeDeferred(line);
    return 0;
}

// ---- "theApp" ----

const ScriptClassDescriptor USApplication::descriptor =
    fscriptobject::describe("Application", nullptr, fscriptobject::kApplicationProperties,
                            fscriptobject::kApplicationMethods);

// One hook serves the whole process: a new one replaces the last, and null removes it.
void USApplication::setCommandHook(CommandHook hook) { fscriptobject::commandHook = hook; }

tresult USApplication::getProperty(int32_t id, AttributeVariant& value)
{
    UApplication* application = UApplication::getInstance();
    if (!application || (id != 0 && id != 1))
        return 1;
    const FString& answer = id == 0 ? application->getApplicationName() : application->getVersion();
    return fscriptobject::answerText(value, answer.text());
}

// Hands a category and a name to the program's command hook and answers 1 if that took the
// command, else 0. Both texts must be non-empty, while the third argument may be left out.
tresult USApplication::invoke(int32_t id, ScriptArguments* arguments, AttributeVariant& result)
{
    const char* category = argumentText(arguments, 0);
    const char* name = argumentText(arguments, 1);
    if (id != 0 || argumentCount(arguments) < 2 || !category || !*category || !name || !*name)
        return 1;
    const AttributeVariant* third = argument(arguments, 2);
    // Only an integer 0 as third argument makes it a question: the hook then gets false as its
    // last parameter. Left out, or of any other value or type, it passes true.
    const bool onlyAsk = third && (third->type & scriptvalue::kInteger) && third->intValue == 0;
    const bool done = fscriptobject::commandHook && fscriptobject::commandHook(category, name, !onlyAsk);
    return answerInt(result, done ? 1 : 0);
}
