#pragma once
// What the controls need of the skin's view builder: sections and extensions
// build their content from named templates of the current skin description.
// The builder lives in a higher layer and installs itself here when it is made.

#include "framework/core/FString.h"
#include "framework/gui/draw/URect.h"

class IController;
class UIViewElement;
class UView;

class IViewTemplateBuilder
{
public:
    // The view tree of the named template, built for the controller and with
    // a reference for the caller; null when the template is missing or
    // builds nothing.
    virtual UView* createViewFromTemplate(const char* name, IController* controller, UView* parent) = 0;
    // Description text that the program holds (the templates of its own
    // dialogs) joins the builder's current description; texts that do not
    // parse are dropped. A builder without descriptions keeps nothing.
    virtual void addDescriptionText(const char*) {}
    // The named template of description text read into a temporary
    // description of its own (gone when this returns), built for the
    // controller; a reference for the caller, or null when the text does
    // not parse or has no such template. A builder without descriptions builds none.
    virtual UView* createViewFromDescriptionText(const char*, const char*, IController*) { return nullptr; }
    // The value of the current description's header entry of that name
    // (such as "Skin-Name"); false without a description or such an entry.
    virtual bool getHeaderInfo(const char*, FString&) { return false; }
    // Runs the template as a modal dialog around its view, to its end: a null
    // title takes the view's name, a negative margin the dialog scheme's.
    // False (nothing shown) when the template builds nothing; a builder
    // without dialogs shows none.
    virtual bool openTemplateWindow(const char* name, IController* controller, int32_t style, const char* title,
                                    int32_t margin)
    {
        return false;
    }

    // The installed builder, or null while there is none.
    static IViewTemplateBuilder* getCurrent();
    static void setCurrent(IViewTemplateBuilder* builder);
    // The installed builder's view, or null without a builder or a name.
    static UView* build(const char* name, IController* controller, UView* parent);

    // What a controller's createView reads of the element it is asked for:
    // its name and rectangle. The skin layer installs the reader.
    using ElementReader = bool (*)(UIViewElement* element, FString& name, URect& rect);
    static void setElementReader(ElementReader reader);
    // False without a reader or an element.
    static bool readElement(UIViewElement* element, FString& name, URect& rect);

protected:
    ~IViewTemplateBuilder() = default;
};
