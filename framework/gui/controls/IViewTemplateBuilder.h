#pragma once
// What the controls need of the skin's view builder: sections and extensions
// build their content from named templates of the current skin description.
// The builder lives in a higher layer and installs itself here when it is made.

class IController;
class UView;

class IViewTemplateBuilder
{
public:
    // The view tree of the named template, built for the controller and with
    // a reference for the caller; null when the template is missing or
    // builds nothing.
    virtual UView* createViewFromTemplate(const char* name, IController* controller, UView* parent) = 0;

    // The installed builder, or null while there is none.
    static IViewTemplateBuilder* getCurrent();
    static void setCurrent(IViewTemplateBuilder* builder);
    // The installed builder's view, or null without a builder or a name.
    static UView* build(const char* name, IController* controller, UView* parent);

protected:
    ~IViewTemplateBuilder() = default;
};
