#pragma once
// The three registries through which modules add names to the skin language:
// view classes (a "view" element by its name), control classes (a "control"
// element by its "class") and schemes (a template's "scheme"). Lookups take
// the first entry of that name in registration order, so registering a name
// twice leaves the earlier entry in force.

#include "framework/core/FString.h"
#include "framework/foundation/CmILinkedList.h"

class IController;
class UControl;
class UIElement;
class UScheme;
class UView;

using UViewCreator = UView* (*)(UIElement* element, IController* controller);
using UControlCreator = UControl* (*)(UIElement* element, IController* controller);

class UViewClass : public CmILink
{
    CM_DECLARE_CLASS(UViewClass, CmILink)

public:
    UViewClass(const char* name = nullptr, UViewCreator creator = nullptr) : name(name), creator(creator) {}
    UViewClass(const UViewClass& other) : CmILink(), name(other.name), creator(other.creator) {}

    const FString& getName() const { return name; }
    UViewCreator getCreator() const { return creator; }

    static bool registerClass(const char* name, UViewCreator creator);
    // The first entry of that name, or null.
    static UViewClass* find(const char* name);

private:
    FString name;
    UViewCreator creator;
};

class UControlClass : public CmILink
{
    CM_DECLARE_CLASS(UControlClass, CmILink)

public:
    UControlClass(const char* name = nullptr, UControlCreator creator = nullptr) : name(name), creator(creator) {}
    UControlClass(const UControlClass& other) : CmILink(), name(other.name), creator(other.creator) {}

    const FString& getName() const { return name; }
    UControlCreator getCreator() const { return creator; }

    static bool registerClass(const char* name, UControlCreator creator);
    static UControlClass* find(const char* name);

private:
    FString name;
    UControlCreator creator;
};

// The pointer is the scheme itself (not owned), not a creator.
class USchemeClass : public CmILink
{
    CM_DECLARE_CLASS(USchemeClass, CmILink)

public:
    USchemeClass(const char* name = nullptr, UScheme* scheme = nullptr) : name(name), scheme(scheme) {}
    USchemeClass(const USchemeClass& other) : CmILink(), name(other.name), scheme(other.scheme) {}

    const FString& getName() const { return name; }
    UScheme* getScheme() const { return scheme; }

    static bool registerClass(const char* name, UScheme* scheme);
    static USchemeClass* find(const char* name);

private:
    FString name;
    UScheme* scheme;
};
