#include "framework/gui/draw/UIWizardObserver.h"

#include <algorithm>
#include <vector>

namespace {

USkinSource* currentSource = nullptr;

std::vector<UIWizardObserver*>& observers()
{
    static std::vector<UIWizardObserver*> list;
    return list;
}

} // namespace

USkinSource* USkinSource::getCurrent() { return currentSource; }
void USkinSource::setCurrent(USkinSource* source) { currentSource = source; }

UIWizardObserver::UIWizardObserver() { observers().push_back(this); }
UIWizardObserver::UIWizardObserver(const UIWizardObserver&) { observers().push_back(this); }

UIWizardObserver::~UIWizardObserver()
{
    auto& list = observers();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void UIWizardObserver::notifyObservers()
{
    // A copy, re-checked before each call: an observer may come or go while
    // another is told.
    std::vector<UIWizardObserver*> told = observers();
    for (UIWizardObserver* o : told)
        if (std::find(observers().begin(), observers().end(), o) != observers().end())
            o->descriptionLoaded();
}

int32_t UIWizardObserver::countObservers() { return int32_t(observers().size()); }
