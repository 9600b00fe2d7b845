/*
 * Answers a tool's hit-testing and geometry queries from a plain list of objects paired with
 * rectangles. What a manipulator reports is appended as text to trace, and actions that arrive in
 * an Interpret message are described into sent, so a test compares strings instead of object
 * state. Added objects belong to the viewer until its destructor, which empties the selection
 * before it releases them. A test steers the answers through snapTo and finishes before it runs
 * the tool.
 */
#pragma once
// A test viewer for tools and manipulators: objects with rectangles, and a
// record of what the manipulators tell it and of the actions it is sent.

#include <string>
#include <utility>
#include <vector>

#include "framework/app/GAction.h"
#include "framework/app/GEditModifiers.h"
#include "framework/app/GManipulator.h"
#include "framework/app/GSelection.h"
#include "framework/app/GViewer.h"
#include "framework/core/CmString.h"
#include "framework/core/FAttributeValue.h"
#include "framework/foundation/FMessage.h"

namespace toolsupport {

// Tools read groups of the process-wide pool: the tests that make them take them away again.
inline void dropToolModifierGroups()
{
    for (const char* name : {"Drag & Drop", "Select Tool", "Size Objects"})
        gEditModifierPool.remove(name);
}

inline std::string at(const char* what, const UPoint& p)
{
    return std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y);
}

// Objects with rectangles; records what the manipulators tell it and the actions it is sent.
class ObjectViewer : public GViewer
{
public:
    explicit ObjectViewer(const URect& r) : GViewer(r, nullptr) {}
    ~ObjectViewer() override
    {
        // The selection is emptied while the objects still exist; releasing them first could leave
        // it listing destroyed ones.
        if (peekSelection())
            peekSelection()->removeAll();
        for (auto& item : items)
            item.first->release();
    }
    // The returned pointer is borrowed: the viewer keeps the creation reference and drops it in
    // its destructor, so callers must not release it.
    CmObject* add(const char* name, const URect& r)
    {
        items.emplace_back(new CmString(name), r);
        return items.back().first;
    }
    std::string nameOf(CmObject* o) const
    {
        auto* s = dynamic_cast<CmString*>(o);
        return s ? s->text() : "?";
    }
    CmObject* findObjectAt(const UPoint& p) override
    {
        // Searched in the order of adding, so where rectangles overlap the earliest added object
        // wins.
        for (auto& item : items)
            if (item.second.contains(p))
                return item.first;
        return nullptr;
    }
    bool getObjectRect(CmObject* o, URect& r) override
    {
        for (auto& item : items)
            if (item.first == o) {
                r = item.second;
                return true;
            }
        return false;
    }
    bool getObjectsInRect(const URect& r, CmContainer& out) override
    {
        bool any = false;
        // A rectangle has to lie wholly inside r; one that merely overlaps it is left out.
        for (auto& item : items)
            if (r.containsRect(item.second)) {
                out.add(item.first);
                any = true;
            }
        return any;
    }
    bool setFocusObject(CmObject* o, bool direct) override
    {
        trace.push_back("focus " + nameOf(o) + (direct ? " 1" : " 0"));
        return true;
    }
    bool manipulatorChanged(GManipulator* m, const UPoint& p) override
    {
        // The entry starts with the phase as a number: phase 2 at 10,20 gives "2 10,20", and the
        // direct variant below gives "d2 10,20".
        trace.push_back(at(std::to_string(m->getPhase()).c_str(), p));
        return true;
    }
    bool trackDirectManipulation(GManipulator* m, const UPoint& p) override
    {
        trace.push_back(at(("d" + std::to_string(m->getPhase())).c_str(), p));
        return true;
    }
    bool snapPoint(UPoint& p, CmObject*) override
    {
        // Counts calls even when snapTo is 0 and the point stays as it was. Otherwise x, if not
        // negative, goes to the nearest multiple and y is left alone: with snapTo 10, 14 becomes
        // 19 / 10 * 10 = 10 and 15 becomes 20.
        ++snaps;
        if (snapTo > 0)
            p.x = (p.x + snapTo / 2) / snapTo * snapTo;
        return true;
    }
    bool finishManipulation(GManipulator*) override
    {
        trace.push_back("finish");
        return finishes;
    }
    int32_t notify(FMessage& message) override
    {
        if (message.isNamed("ManipulatorFinished")) {
            trace.push_back("finished");
            return 1;
        }
        if (message.isNamed("Interpret"))
            if (auto* action = cmCast<GAction>(message.getObjectAttribute("Action"))) {
                sent.push_back(describe(action));
                // Cloning here shows which attributes a copy carries. cloneNames holds the keys of
                // the latest clone, while sent keeps growing.
                if (auto* clone = static_cast<GAction*>(action->clone())) {
                    cloneNames = names(clone);
                    clone->release();
                }
                return 1;
            }
        return GViewer::notify(message);
    }
    std::string names(GAction* a)
    {
        std::string out;
        const FAttributeList& list = a->getAttributes();
        for (int32_t i = 0; i < list.count(); ++i)
            out += std::string(out.empty() ? "" : " ") + list.at(i)->getKey();
        return out;
    }
    // Writes the action's name, then its attributes in list order as key=value. A "!" follows an
    // object attribute that is marked as not copied, so a point 3,4 under the key Delta can read "
    // Delta=3,4!". An object of a type not handled here leaves just its key.
    std::string describe(GAction* a)
    {
        std::string out = a->getName().text();
        const FAttributeList& list = a->getAttributes();
        for (int32_t i = 0; i < list.count(); ++i) {
            const char* key = list.at(i)->getKey();
            out += std::string(" ") + key;
            if (CmObject* o = a->getObject(key)) {
                if (auto* r = dynamic_cast<URect*>(o))
                    out += "=" + std::to_string(r->left) + "," + std::to_string(r->top) + "," +
                           std::to_string(r->right) + "," + std::to_string(r->bottom);
                else if (auto* p = dynamic_cast<UPoint*>(o))
                    out += "=" + std::to_string(p->x) + "," + std::to_string(p->y);
                else if (auto* s = dynamic_cast<CmString*>(o))
                    out += "=" + std::string(s->text());
                if (list.at(i)->isNotCopied())
                    out += "!";
            } else {
                // With no object under the key, the value is read as an integer.
                out += "=" + std::to_string(a->getInt(key));
            }
        }
        return out;
    }
    std::vector<std::pair<CmObject*, URect>> items;
    std::vector<std::string> trace;
    std::vector<std::string> sent;
    std::string cloneNames;
    int32_t snaps = 0;
    int32_t snapTo = 0;
    bool finishes = false;
};

} // namespace toolsupport
