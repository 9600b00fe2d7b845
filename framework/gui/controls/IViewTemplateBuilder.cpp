#include "framework/gui/controls/IViewTemplateBuilder.h"

namespace {
IViewTemplateBuilder* currentBuilder = nullptr;
}

IViewTemplateBuilder* IViewTemplateBuilder::getCurrent() { return currentBuilder; }

void IViewTemplateBuilder::setCurrent(IViewTemplateBuilder* builder) { currentBuilder = builder; }

UView* IViewTemplateBuilder::build(const char* name, IController* controller, UView* parent)
{
    if (!currentBuilder || !name || !*name)
        return nullptr;
    return currentBuilder->createViewFromTemplate(name, controller, parent);
}
