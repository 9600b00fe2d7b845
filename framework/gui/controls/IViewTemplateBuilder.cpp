#include "framework/gui/controls/IViewTemplateBuilder.h"

namespace viewtemplatebuilder_detail {
IViewTemplateBuilder* currentBuilder = nullptr;
IViewTemplateBuilder::ElementReader elementReader = nullptr;
} // namespace viewtemplatebuilder_detail

using viewtemplatebuilder_detail::currentBuilder;
using viewtemplatebuilder_detail::elementReader;

void IViewTemplateBuilder::setElementReader(ElementReader reader) { elementReader = reader; }

bool IViewTemplateBuilder::readElement(UIViewElement* element, FString& name, URect& rect)
{
    return element && elementReader && elementReader(element, name, rect);
}

IViewTemplateBuilder* IViewTemplateBuilder::getCurrent() { return currentBuilder; }

void IViewTemplateBuilder::setCurrent(IViewTemplateBuilder* builder) { currentBuilder = builder; }

UView* IViewTemplateBuilder::build(const char* name, IController* controller, UView* parent)
{
    if (!currentBuilder || !name || !*name)
        return nullptr;
    return currentBuilder->createViewFromTemplate(name, controller, parent);
}
