#pragma once
// A stand-in for the skin's view builder and a controller that records the
// messages it hears, for the views that build their content from templates.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "framework/foundation/FMessage.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/value/IController.h"
#include "framework/gui/window/UView.h"

namespace templatetest {

// Counts the views of its kind alive, so a test sees what was released.
class CountedView : public UView
{
public:
    explicit CountedView(const URect& r) : UView(r, FString("content")) { ++alive; }
    ~CountedView() override { --alive; }
    static inline int32_t alive = 0;
};

// Builds a CountedView of the size registered under each template name.
class FakeBuilder : public IViewTemplateBuilder
{
public:
    FakeBuilder() { IViewTemplateBuilder::setCurrent(this); }
    ~FakeBuilder() { IViewTemplateBuilder::setCurrent(nullptr); }

    UView* createViewFromTemplate(const char* name, IController* controller, UView*) override
    {
        ++built[name];
        lastController = controller;
        auto made = makers.find(name);
        if (made != makers.end())
            return made->second();
        auto it = sizes.find(name);
        if (it == sizes.end())
            return nullptr;
        return new CountedView(URect(0, 0, it->second.x, it->second.y));
    }

    std::map<std::string, UPoint> sizes;
    std::map<std::string, std::function<UView*()>> makers; // before sizes
    std::map<std::string, int32_t> built;
    IController* lastController = nullptr;
};

// Records each message's name and the object of its "Parent" attribute.
class RecordingController : public FController
{
public:
    UValue* getParameter(const char*) override { return nullptr; }
    int32_t notify(FMessage& message) override
    {
        names.push_back(message.getNameString().text());
        parents.push_back(message.hasAttribute("Parent") ? message.getObjectAttribute("Parent") : nullptr);
        return 0;
    }
    std::string joined() const
    {
        std::string text;
        for (const auto& n : names)
            text += (text.empty() ? "" : ",") + n;
        return text;
    }
    void clear()
    {
        names.clear();
        parents.clear();
    }

    std::vector<std::string> names;
    std::vector<CmObject*> parents;
};

} // namespace templatetest
