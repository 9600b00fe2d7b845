#include "framework/gui/skin/UITagTable.h"

#include "framework/gui/skin/UIControlElement.h"
#include "framework/gui/skin/UIControlElements.h"
#include "framework/gui/skin/UIColumnsElement.h"
#include "framework/gui/skin/UIContainerElements.h"
#include "framework/gui/skin/UICustomSettingsElement.h"
#include "framework/gui/skin/UIFontElement.h"
#include "framework/gui/skin/UIFrameElement.h"
#include "framework/gui/skin/UIForElement.h"
#include "framework/gui/skin/UIHeaderElement.h"
#include "framework/gui/skin/UITemplateElement.h"
#include "framework/gui/skin/UITextElement.h"
#include "framework/gui/skin/UIResourceElement.h"

#include <cstring>
#include <new>

#include "framework/gui/skin/UIDescription.h"

namespace uitagtable {

using Factory = UIElement* (*)(int32_t tag);

template <class T>
UIElement* make(int32_t)
{
    return new (std::nothrow) T;
}

UIElement* tagged(int32_t tag)
{
    return new (std::nothrow) UITaggedElement(tag);
}

struct Row
{
    const char* name;
    Factory factory;
};

// One row per tag, in tag-index order. A row names its kind's element class.
constexpr Row kRows[UITag::kCount] = {
    {"unknown", &make<UIElement>},
    {"comment", &make<UICommentElement>},
    {"skin", &make<UISkinElement>},
    {"header", &make<UIHeaderElement>},
    {"info", &make<UIInfoElement>},
    {"include", &make<UIIncludeElement>},
    {"resources", &make<UIResourcesElement>},
    {"res", &make<UIResourceElement>},
    {"bitmap", &make<UIBitmapElement>},
    {"filmstrip", &make<UIFilmStripElement>},
    {"dbitmap", &make<UIDynamicBitmapElement>},
    {"themebitmap", &make<UIThemeBitmapElement>},
    {"collection", &make<UICollectionElement>},
    {"section", &make<UISectionElement>},
    {"cursor", &make<UICursorElement>},
    {"animation", &make<UIAnimationElement>},
    {"fontresource", nullptr},
    {"bitmapfont", &make<UIBitmapFontElement>},
    {"shape", &make<UIShapeElement>},
    {"area", &make<UIAreaElement>},
    {"preset", &make<UIPresetElement>},
    {"scheme", &make<UISchemeElement>},
    {"color", &make<UIColorElement>},
    {"size", &make<UISizeElement>},
    {"brush", nullptr},
    {"pen", nullptr},
    {"translations", &make<UITranslationsElement>},
    {"scripts", &make<UIScriptsElement>},
    {"script", &make<UIScriptElement>},
    {"definitions", &make<UIDefinitionsElement>},
    {"define", &make<UIDefineElement>},
    {"customsettings", &make<UICustomSettingsElement>},
    {"customitem", &make<UICustomItemElement>},
    {"customgroup", &make<UICustomGroupElement>},
    {"templates", &make<UITemplatesElement>},
    {"frame", &make<UIFrameElement>},
    {"row", &make<UIRowElement>},
    {"col", &make<UIColElement>},
    {"font", &make<UIFontElement>},
    {"variant", &make<UIVariantElement>},
    {"controller", &make<UIControllerElement>},
    {"separated", &make<UISeparatedElement>},
    {"property", &make<UIPropertyElement>},
    {"for", &make<UIForElement>},
    {"set", &make<UISetElement>},
    {"mutable", &make<UIMutableElement>},
    {"view", &make<UIViewElement>},
    {"template", &make<UITemplateElement>},
    {"control", &make<UIControlElement>},
    {"align", &make<UIAlignElement>},
    {"alternative", &make<UIAlternativeElement>},
    {"button", &make<UIButtonElement>},
    {"helpbutton", &make<UIHelpButtonElement>},
    {"switch", &make<UISwitchElement>},
    {"checkbox", &make<UICheckBoxElement>},
    {"radiobutton", &make<UIRadioButtonElement>},
    {"radiogroup", &make<UIRadioGroupElement>},
    {"scrollbar", &make<UIScrollBarElement>},
    {"slider", &make<UISliderElement>},
    {"knob", &make<UIKnobElement>},
    {"text", &make<UITextElement>},
    {"edit", &make<UIEditElement>},
    {"valuebox", &make<UIValueBoxElement>},
    {"rationalbox", &make<UIRationalBoxElement>},
    {"updownbox", &make<UIUpDownBoxElement>},
    {"optmenu", &make<UIOptionMenuElement>},
    {"opttoggle", &make<UIOptionToggleElement>},
    {"bitmaptext", &make<UIBitmapTextElement>},
    {"image", &make<UIImageElement>},
    {"label", &make<UILabelElement>},
    {"textview", &make<UITextViewElement>},
    {"expandable", &make<UIExpandableElement>},
    {"rowcol", &make<UIRowColumnElement>},
    {"rack", &make<UIRackElement>},
    {"bitmapscale", &make<UIBitmapScaleElement>},
    {"bitmapdisplay", &make<UIBitmapDisplayElement>},
    {"decor", &make<UIDecorElement>},
    {"multipane", &make<UIMultiPaneElement>},
    {"listbox", &make<UIListBoxElement>},
    {"progressbar", &make<UIProgressBarElement>},
    {"bitmapradiobutton", &make<UIBitmapRadioButtonElement>},
    {"graphics", &make<UIGraphicsElement>},
    {"a", &make<UILinkElement>},
    {"customview", &make<UICustomViewElement>},
    {"scrolldisplay", &make<UIScrollDisplayElement>},
    {"texteditor", &make<UITextEditorElement>},
    {"pathselector", &make<UIPathSelectorElement>},
    {"matrix", &make<UIMatrixElement>},
    {"columns", &make<UIColumnsElement>},
    {"column", &make<UIColumnElement>},
    {"extensible", &make<UIExtensibleElement>},
    {"hoverpad", &make<UIHoverPadElement>},
    {"sizehandle", &make<UISizeHandleElement>},
};

// The kinds each kind specialises, besides itself and 0 (at most two).
struct Relation
{
    int32_t first = -1;
    int32_t second = -1;
};

constexpr Relation relationOf(int32_t kind)
{
    switch (kind) {
    case UITag::kBitmap:
    case UITag::kCursor:
    case UITag::kPreset:
        return {UITag::kRes, -1};
    case UITag::kFilmstrip:
    case UITag::kDBitmap:
    case UITag::kThemeBitmap:
    case UITag::kSection:
        return {UITag::kBitmap, UITag::kRes};
    case UITag::kTranslations:
        return {UITag::kInclude, -1};
    case UITag::kRow:
    case UITag::kCol:
        return {UITag::kFrame, -1};
    case UITag::kEdit:
    case UITag::kValueBox:
    case UITag::kRationalBox:
    case UITag::kOptMenu:
    case UITag::kOptToggle:
    case UITag::kBitmapText:
        return {UITag::kView, UITag::kText};
    case UITag::kRack:
        return {UITag::kView, UITag::kRowCol};
    case UITag::kMatrix:
        return {UITag::kView, UITag::kListBox};
    case UITag::kSeparated:
        return {UITag::kView, -1};
    default:
        if ((kind >= UITag::kTemplate && kind <= UITag::kMatrix)
            || (kind >= UITag::kExtensible && kind <= UITag::kSizeHandle))
            return {UITag::kView, -1};
        return {};
    }
}

} // namespace uitagtable

const char* getTagName(int32_t tag)
{
    return UITag::isValid(tag) ? uitagtable::kRows[tag].name : nullptr;
}

int32_t findTagIndex(const char* name)
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < UITag::kCount; ++i)
        if (std::strcmp(uitagtable::kRows[i].name, name) == 0)
            return i;
    return -1;
}

bool isTagKindOf(int32_t kind, int32_t tag)
{
    if (tag == 0 || tag == kind)
        return true;
    const uitagtable::Relation r = uitagtable::relationOf(kind);
    return tag == r.first || tag == r.second;
}

UIElement* createElementForTag(int32_t tag)
{
    if (!UITag::isValid(tag) || !uitagtable::kRows[tag].factory)
        return nullptr;
    return uitagtable::kRows[tag].factory(tag);
}

// ---- Row classes that keep their attributes ----

UIKeptAttributes::~UIKeptAttributes()
{
    if (list)
        list->release();
}

void UIKeptAttributes::read(const CmArray& attributes)
{
    if (list)
        list->release();
    list = newAttributeList();
    if (!list)
        return;
    for (int32_t i = 0; i < attributeCount(attributes); ++i) {
        const char* name = attributeNameAt(attributes, i);
        if (name && std::strcmp(name, "name") != 0 && std::strcmp(name, "data") != 0
            && !getAttributeValue(*list, name))
            setAttributeValue(*list, name, attributeValueAt(attributes, i));
    }
}

void UIKeptAttributes::write(CmArray& attributes) const
{
    if (list)
        mergeAttributes(attributes, *list);
}

bool UIKeptAttributes::load(FStream& stream)
{
    if (!list)
        list = newAttributeList();
    if (!list)
        return false;
    list->removeAll();
    return readAttributeList(stream, *list);
}

bool UIKeptAttributes::save(FStream& stream) const
{
    static const CmArray none;
    return writeAttributeList(stream, list ? *list : none);
}

void UITaggedElement::readAttributes(const CmArray& attributes)
{
    UIElement::readAttributes(attributes);
    kept.read(attributes);
}

void UITaggedElement::writeAttributes(CmArray& attributes)
{
    UIElement::writeAttributes(attributes);
    kept.write(attributes);
}

bool UITaggedElement::load(FStream& stream)
{
    return UIElement::load(stream) && kept.load(stream);
}

bool UITaggedElement::save(FStream& stream)
{
    return UIElement::save(stream) && kept.save(stream);
}

void UITaggedViewElement::readAttributes(const CmArray& attributes)
{
    UIViewElement::readAttributes(attributes);
    kept.read(attributes);
}

void UITaggedViewElement::writeAttributes(CmArray& attributes)
{
    UIViewElement::writeAttributes(attributes);
    kept.write(attributes);
}

bool UITaggedViewElement::load(FStream& stream)
{
    return UIViewElement::load(stream) && kept.load(stream);
}

bool UITaggedViewElement::save(FStream& stream)
{
    return UIViewElement::save(stream) && kept.save(stream);
}
