#include "framework/gui/draw/UIWizardObserver.h"

#include <algorithm>
#include <vector>

namespace {

USkinSource* currentSource = nullptr;

// Each registration carries a serial of its own, so that an observer made
// while others are told, perhaps where a removed one lived, is not taken for
// the removed one.
struct Registration
{
    UIWizardObserver* observer;
    uint64_t serial;
    bool operator==(const Registration& other) const
    {
        return observer == other.observer && serial == other.serial;
    }
};

std::vector<Registration>& observers()
{
    static std::vector<Registration> list;
    return list;
}

void add(UIWizardObserver* observer)
{
    static uint64_t serial = 0;
    observers().push_back(Registration{observer, ++serial});
}

} // namespace

USkinSource* USkinSource::getCurrent() { return currentSource; }
void USkinSource::setCurrent(USkinSource* source) { currentSource = source; }

UIWizardObserver::UIWizardObserver() { add(this); }
UIWizardObserver::UIWizardObserver(const UIWizardObserver&) { add(this); }

UIWizardObserver::~UIWizardObserver()
{
    auto& list = observers();
    list.erase(std::remove_if(list.begin(), list.end(), [this](const Registration& r) { return r.observer == this; }),
               list.end());
}

void UIWizardObserver::notifyObservers()
{
    // A copy, re-checked before each call: an observer may come or go while
    // another is told. Those that came are told from the next time on; those
    // that went are never called again.
    const std::vector<Registration> told = observers();
    for (const Registration& r : told)
        if (std::find(observers().begin(), observers().end(), r) != observers().end())
            r.observer->descriptionLoaded();
}

int32_t UIWizardObserver::countObservers() { return int32_t(observers().size()); }
