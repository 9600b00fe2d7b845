/*
 * Stands in for a real script engine so that tests can watch how published objects are driven. A
 * static initializer registers makeEngine; an Engine made through it hands out Contexts, which
 * collect published classes and objects, compile text into Programs and run them statement by
 * statement. Names are turned into member ids through the class descriptors before an object is
 * called. What happens is written to the log in state(), which is shared by all engines and
 * contexts and is what a test reads afterwards.
 */
#pragma once
// A script engine for the tests, registered as the "ScriptEngine" component
// while `installed` is set (its factory makes nothing otherwise). Its
// language is one command per statement, statements split by ";":
//   log WORDS          appends the words to the log
//   call OBJ METHOD A  invokes a method by its descriptor name
//   set OBJ PROP V     writes a property; get OBJ PROP logs "PROP=value"
//   new VAR CLASS A    makes an object of a published class
//   return V           the script's result
// OBJ is a published object or a variable; a value is a number, 'text',
// $variable, #object or @countdown:N (a function that logs "tick" and answers
// N-1, N-2, ... 0). A statement of any other word fails the compile with error 7.

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "framework/foundation/FComponentRegistry.h"
#include "framework/gui/skin/FScriptContext.h"
#include "framework/gui/skin/IScriptEngine.h"

namespace fakescriptengine {

// installed has to be set before the component is requested. The log and the engine count only
// grow in this code, so a test that expects exact contents clears them first.
struct State
{
    bool installed = false;
    std::vector<std::string> log;
    int32_t engines = 0;
};

inline State& state()
{
    // Built on first use, so it is ready even during static initialization, and shared by every
    // source file that includes this header.
    static State s;
    return s;
}

inline void log(const std::string& line) { state().log.push_back(line); }

// The argument behind @countdown:N. It counts down before it answers, so a start of 3 gives 2, 1,
// 0 and then goes on below zero.
class Countdown : public CmObject
{
public:
    explicit Countdown(int64_t left) : left(left) {}
    int64_t left;
};

using Statement = std::vector<std::string>;

// A compiled script. Its address is the handle given to the caller, and the Context that made it
// owns it.
struct Program
{
    std::vector<Statement> statements;
};

// Splits at blanks, tabs and line breaks. Quoted text stays one token and keeps its quotes, by
// which value() tells it from a number: set knob title 'a b' gives four tokens.
inline std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\n' || text[i] == '\t') {
            ++i;
            continue;
        }
        size_t end = i;
        if (text[i] == '\'') {
            end = text.find('\'', i + 1);
            // The closing quote belongs to the token; without one the token runs to the end of the
            // text.
            end = end == std::string::npos ? text.size() : end + 1;
        } else {
            while (end < text.size() && text[end] != ' ' && text[end] != '\n' && text[end] != '\t')
                ++end;
        }
        out.push_back(text.substr(i, end - i));
        i = end;
    }
    return out;
}

// Holds a reference to each published object and owns its programs, while class descriptors, owner
// and host are plain pointers that must outlive their use here.
class Context final : public CmObject, public IScriptEngineContext, public IScriptCreationContext
{
public:
    ~Context() override
    {
        // Gives back the references taken in addObject.
        for (auto& [name, object] : objects)
            object->release();
        variables.clear();
        // What is left here are the scripts that were never passed to releaseScript.
        for (Program* p : programs)
            delete p;
    }
    // Several bases declare these three methods; sending them all to CmObject keeps one reference
    // count for the whole object.
    tresult queryInterface(const FUID& iid, void** object) override { return CmObject::queryInterface(iid, object); }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    FScriptContext* getOwner() override { return owner; }
    tresult setOwner(FScriptContext* o) override
    {
        owner = o;
        return 0;
    }
    tresult setHost(IScriptHost* h) override
    {
        host = h;
        return 0;
    }
    // The error is just logged; the running script is not stopped.
    tresult raiseError(const char* text, int32_t) override
    {
        log(std::string("raised ") + text);
        return 0;
    }
    tresult addClass(const ScriptClassDescriptor* descriptor) override
    {
        // Keeps the pointer, not a copy, so the descriptor must stay valid as long as scripts can
        // use the class.
        classes[descriptor->name] = descriptor;
        return 0;
    }
    tresult addObject(const char* name, IScriptObject* object) override
    {
        object->addRef();
        objects[name] = object;
        return 0;
    }
    tresult addFunction(const char* name, ScriptNativeFunction, int32_t, int32_t) override
    {
        functions.insert(name);
        return 0;
    }
    // Checks the first word of each statement before anything runs. On failure the handle is left
    // untouched and nothing has to be released. Argument counts and object names are not checked
    // here.
    tresult compile(void** handle, const char* source, int32_t length, int32_t, const ScriptSourceInfo* info) override
    {
        static const std::set<std::string> commands{"log", "call", "set", "get", "new", "return"};
        auto* program = new Program;
        // Built from the length, so the source needs no terminating zero.
        std::stringstream all(std::string(source, size_t(length)));
        std::string piece;
        int32_t line = 0;
        while (std::getline(all, piece, ';')) {
            ++line;
            Statement s = tokens(piece);
            if (s.empty())
                continue;
            if (!commands.count(s[0])) {
                // The texts are borrowed and end with this block, so a host that wants to keep
                // them has to copy them.
                const ScriptErrorInfo error{info ? info->sourceName : nullptr, line, 7, s[0].c_str(),
                                            "unknown command"};
                if (host)
                    host->reportError(&error);
                delete program;
                return 1;
            }
            program->statements.push_back(s);
        }
        // Being in this set is what makes a handle valid for run and releaseScript.
        programs.insert(program);
        *handle = program;
        return 0;
    }
    tresult run(void* handle, ScriptResult* result) override
    {
        auto* program = static_cast<Program*>(handle);
        // The address is looked up before it is used, so an unknown or released handle fails
        // without being read.
        if (!programs.count(program))
            return 1;
        for (const Statement& s : program->statements)
            if (!step(s, result))
                return 0;
        return 0;
    }
    tresult releaseScript(void* handle) override
    {
        auto* program = static_cast<Program*>(handle);
        // A handle that is not in the set is ignored, so releasing twice does no harm.
        if (programs.erase(program))
            delete program;
        return 0;
    }
    tresult callFunction(int32_t, FUnknown* function, ScriptArguments*, ScriptResult* result) override
    {
        // The function must be a CmObject, as those made by value() are; one that is not a
        // Countdown is refused with 1.
        auto* countdown = dynamic_cast<Countdown*>(static_cast<CmObject*>(function));
        if (!countdown)
            return 1;
        log("tick");
        // Clears the old value before the type is overwritten, while the record still knows what
        // it held.
        result->value.clear();
        result->value.type = scriptvalue::kInteger;
        result->value.intValue = --countdown->left;
        return 0;
    }

    // Null for an unknown name. The pointer stays valid while other variables are added, because
    // map entries do not move.
    AttributeVariant* variable(const std::string& name)
    {
        auto found = variables.find(name);
        return found == variables.end() ? nullptr : &found->second;
    }

private:
    IScriptObject* objectNamed(const std::string& name)
    {
        // A published object hides a variable of the same name. The pointer is lent, without a
        // reference of its own.
        if (auto found = objects.find(name); found != objects.end())
            return found->second;
        AttributeVariant* v = variable(name);
        return v && (v->type & scriptvalue::kObject) ? static_cast<IScriptObject*>(v->object) : nullptr;
    }
    // An unknown name gives -1, which is passed on as it is, so it is up to the object to refuse
    // it.
    static int32_t memberId(const ScriptMember* members, int32_t count, const std::string& name)
    {
        for (int32_t i = 0; i < count; ++i)
            if (name == members[i].name)
                return members[i].id;
        return -1;
    }
    // A value record; objects and functions are lent.
    AttributeVariant value(const std::string& token, std::vector<CmObject*>& made)
    {
        AttributeVariant v;
        if (token.size() >= 2 && token.front() == '\'') {
            v.type = scriptvalue::kText;
            texts.push_back(token.substr(1, token.size() - 2));
            v.string = texts.back().c_str();
        } else if (token[0] == '$') {
            if (AttributeVariant* found = variable(token.substr(1))) {
                // The ownership flag is removed: the variable keeps the object, and this record
                // must not release it as well.
                v.type = int16_t(found->type & ~scriptvalue::kOwned);
                v.intValue = found->intValue;
            }
        } else if (token[0] == '#') {
            v.type = scriptvalue::kObject;
            v.object = objectNamed(token.substr(1));
        } else if (token.rfind("@countdown:", 0) == 0) {
            // The prefix "@countdown:" is 11 characters long, so "@countdown:3" leaves "3". The
            // new object goes into made, and the caller releases it after the statement.
            auto* function = new Countdown(std::stoll(token.substr(11)));
            made.push_back(function);
            v.type = scriptvalue::kFunction;
            v.object = function;
        } else {
            v.type = scriptvalue::kInteger;
            // Whatever matched no other form has to be a number; std::stoll throws on anything
            // else.
            v.intValue = std::stoll(token);
        }
        return v;
    }
    // False ends the run ("return").
    bool step(const Statement& s, ScriptResult* result)
    {
        std::vector<CmObject*> made;
        texts.clear();
        const std::string& command = s[0];
        if (command == "log") {
            std::string line;
            // Words are joined by single blanks and quotes are kept, so log a  'b c' writes a 'b
            // c'.
            for (size_t i = 1; i < s.size(); ++i)
                line += (i > 1 ? " " : "") + s[i];
            log(line);
        } else if (command == "return" && s.size() >= 2) {
            // A caller that wants no result passes null, and the value is then not evaluated.
            if (result)
                result->value = value(s[1], made);
            release(made);
            // The class is looked up with count first, because indexing the map with an unknown
            // name would add a null descriptor. A statement with an unknown class has no effect.
            return false;
        } else if (command == "new" && s.size() >= 3 && classes.count(s[2])) {
            std::vector<AttributeVariant> args;
            for (size_t i = 3; i < s.size(); ++i)
                args.push_back(value(s[i], made));
            ScriptArguments arguments{int32_t(args.size()), args.data(), this};
            // If the factory makes nothing, the variable keeps its earlier value.
            if (IScriptObject* object = classes[s[2]]->factory(&arguments)) {
                AttributeVariant& slot = variables[s[1]];
                slot.clear();
                // The reference from the factory passes to the variable without another addRef;
                // the owned flag records that.
                slot.type = int16_t(scriptvalue::kObject | scriptvalue::kOwned);
                slot.object = object;
            }
        } else if (IScriptObject* object = s.size() >= 3 ? objectNamed(s[1]) : nullptr) {
            const ScriptClassDescriptor* d = object->getClassDescriptor();
            if (command == "call") {
                std::vector<AttributeVariant> args;
                for (size_t i = 3; i < s.size(); ++i)
                    args.push_back(value(s[i], made));
                ScriptArguments arguments{int32_t(args.size()), args.data(), this};
                // The answer is kept under the name "_", so a later statement can use it as $_.
                AttributeVariant& answer = variables["_"];
                answer.clear();
                const tresult r = object->invoke(memberId(d->methods, d->methodCount, s[2]), &arguments, answer);
                // A failed call leaves a line such as "knob.turn failed", and the script goes on.
                if (r != 0)
                    log(s[1] + "." + s[2] + " failed");
            } else if (command == "set" && s.size() >= 4) {
                AttributeVariant v = value(s[3], made);
                // The outcome is not looked at, so a refused write leaves no line in the log,
                // unlike call and get.
                object->setProperty(memberId(d->properties, d->propertyCount, s[2]), v);
                v.type = 0;
            } else if (command == "get") {
                AttributeVariant v;
                // An integer 5 in value is logged as "value=5" and a null text as "value="; a
                // value of another type logs nothing.
                if (object->getProperty(memberId(d->properties, d->propertyCount, s[2]), v) != 0)
                    log(s[2] + " failed");
                else if (v.type & scriptvalue::kInteger)
                    log(s[2] + "=" + std::to_string(v.intValue));
                else if (v.type & scriptvalue::kText)
                    log(s[2] + "=" + (v.string ? v.string : ""));
                v.type = 0;
            }
        }
        // Done after the call has returned, so the functions live while the object uses them. An
        // object that keeps one longer needs its own reference.
        release(made);
        return true;
    }
    static void release(std::vector<CmObject*>& made)
    {
        for (CmObject* o : made)
            o->release();
        made.clear();
    }

    FScriptContext* owner = nullptr;
    IScriptHost* host = nullptr;
    std::map<std::string, IScriptObject*> objects;
    std::map<std::string, const ScriptClassDescriptor*> classes;
    std::map<std::string, AttributeVariant> variables;
    std::set<std::string> functions;
    std::set<Program*> programs;
    std::vector<std::string> texts;
};

class Engine final : public CmObject, public IScriptEngine
{
public:
    // Counts engines made, not engines alive; nothing subtracts when one is destroyed.
    Engine() { ++state().engines; }
    tresult queryInterface(const FUID& iid, void** object) override
    {
        if (iid == IScriptEngine::kIID) {
            // The caller receives its own reference and has to release it.
            addRef();
            *object = static_cast<IScriptEngine*>(this);
            return kResultOk;
        }
        return CmObject::queryInterface(iid, object);
    }
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    // Fails without a host context, so a test notices if none is passed.
    tresult initialize(FUnknown* hostContext) override { return hostContext ? 0 : 1; }
    tresult createContext(IScriptEngineContext** context, int32_t) override
    {
        *context = new Context;
        return 0;
    }
};

inline CmObject* makeEngine(CmObject*, FComponentDescription*)
{
    // Asked at each creation, so a test can switch the engine on and off without registering it
    // again.
    return state().installed ? new Engine : nullptr;
}

// Runs before main. As an inline variable it exists once per program, so the component is
// registered once however many test files include this header.
inline const bool registered =
    FComponentRegistry::getInstance()->registerComponent("Script Engine", kScriptEngineComponentName,
                                                         kUnlimitedCardinality, &makeEngine);

} // namespace fakescriptengine
