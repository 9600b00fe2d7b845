#pragma once
// The document's sections and header entries: comments kept in the tree,
// the sections that only hold children ("header", "scheme", "scripts",
// "definitions", "templates", "controller"), header information ("info"), included and
// translation files, scripts and integer definitions.

#include "framework/gui/skin/UIElement.h"

class CmObject;

// An XML comment kept in the tree: its text is the name.
class UICommentElement : public UIElement
{
public:
    UICommentElement() = default;
    explicit UICommentElement(const char* text) : UIElement(text) {}
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    UIElement* newInstance() override { return new UICommentElement; }
    int32_t getTag() const override { return UITag::kComment; }
};

// Elements with only "name" and "data" and the base binary form.
template <int32_t Tag>
class UIPlainElement : public UIElement
{
public:
    UIElement* newInstance() override { return new UIPlainElement<Tag>; }
    int32_t getTag() const override { return Tag; }
};

using UIHeaderElement = UIPlainElement<UITag::kHeader>;
using UISchemeElement = UIPlainElement<UITag::kScheme>;
using UIScriptsElement = UIPlainElement<UITag::kScripts>;
using UIDefinitionsElement = UIPlainElement<UITag::kDefinitions>;
using UITemplatesElement = UIPlainElement<UITag::kTemplates>;
// Its name names the sub-controller of its children.
using UIControllerElement = UIPlainElement<UITag::kController>;

// "info": one named text of the header.
class UIInfoElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIInfoElement; }
    int32_t getTag() const override { return UITag::kInfo; }

    const FString& getValue() const { return value; }
    void setValue(const char* text) { value.assign(text ? text : ""); }

protected:
    FString value;
};

// "include": a further description file, read when its condition holds.
// "file" takes the name's place; paths keep their "/".
class UIIncludeElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    // The base form, then the condition.
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIIncludeElement; }
    int32_t getTag() const override { return UITag::kInclude; }

    const FString& getFile() const { return name; }
    const FString& getCondition() const { return condition; }

protected:
    FString condition;
};

// "translations": a translation file of the skin.
class UITranslationsElement : public UIIncludeElement
{
public:
    UIElement* newInstance() override { return new UITranslationsElement; }
    int32_t getTag() const override { return UITag::kTranslations; }
};

// "script": its source is the element's text; the script engine's compiled
// form is kept until the source changes.
class UIScriptElement : public UIElement
{
public:
    ~UIScriptElement() override;
    void readAttributes(const CmArray& attributes) override;
    void setText(const char* text) override;
    const char* getText() override { return text.text(); }
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIScriptElement; }
    int32_t getTag() const override { return UITag::kScript; }

    // The compiled form, null until compiled; the element keeps one reference.
    CmObject* getCompiledScript() const { return compiled; }
    void setCompiledScript(CmObject* script);

protected:
    FString text;
    CmObject* compiled = nullptr;
};

// "define": a named integer ("#" and hexadecimal digits, or decimal).
class UIDefineElement : public UIElement
{
public:
    void readAttributes(const CmArray& attributes) override;
    void writeAttributes(CmArray& attributes) override;
    bool load(FStream& stream) override;
    bool save(FStream& stream) override;
    UIElement* newInstance() override { return new UIDefineElement; }
    int32_t getTag() const override { return UITag::kDefine; }

    int32_t getValue() const { return value; }
    void setValue(int32_t v) { value = v; }

protected:
    int32_t value = 0;
};
