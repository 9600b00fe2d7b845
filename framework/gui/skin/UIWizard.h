#pragma once
// The skin wizard: it owns the current skin description, reads it from a skin
// folder, a packed skin, a module resource or text in memory (with the
// description's includes), merges further descriptions into it, reloads it on
// request and tells the wizard observers after each (re)load. It also keeps
// what building views from the description needs: the names of the
// conditions that hold and the stack of builder variables.
//
// One global wizard serves the application (instance); view code elsewhere
// builds through the current wizard, which the skin service may switch to
// its own for the length of a build.

#include <cstdint>
#include <functional>

#include "framework/core/CmArray.h"
#include "framework/core/CmLinkedList.h"
#include "framework/core/CmObject.h"
#include "framework/core/FString.h"
#include "framework/foundation/CmVariant.h"
#include "framework/gui/controls/IViewTemplateBuilder.h"
#include "framework/gui/draw/UIWizardObserver.h"
#include "framework/gui/skin/UIConditions.h"
#include "framework/gui/skin/UIElement.h"

class FFileSystem;
class FNPath;
class FPath;
class IController;
class UIDescription;
class UIForElement;
class UIFrameElement;
class UISeparatedElement;
class UITemplateElement;
class UIMutableElement;
template <int32_t Tag>
class UIConditionElement;
using UISetElement = UIConditionElement<UITag::kSet>;
class UResourceRef;
class UScheme;
class UView;
class UWindow;

// A builder variable: a name that the builder replaces by the value in the
// names and texts of the views it builds. The name text belongs to the
// element or list that declared the variable.
class UIWizardVariable : public CmObject
{
    CM_DECLARE_CLASS(UIWizardVariable, CmObject)

public:
    explicit UIWizardVariable(const char* name = nullptr) : name(name) {}
    UIWizardVariable(const UIWizardVariable& other) = default;
    ~UIWizardVariable() override;

    const char* getName() const { return name ? name : ""; }
    CmVariant& getValue() { return value; }
    const CmVariant& getValue() const { return value; }

private:
    const char* name;
    CmVariant value;
};

class UIWizard : public CmObject, public UIConditions, public USkinSource, public IViewTemplateBuilder
{
    CM_DECLARE_CLASS(UIWizard, CmObject)

public:
    // Includes nest at most this deep below the main file (read at depth 0).
    static constexpr int32_t kMaxIncludeDepth = 3;
    // "for" style words.
    static constexpr int32_t kFailSkip = 0x1;
    static constexpr int32_t kFailSpace = 0x2;
    // Templates built inside templates ("view" elements naming a template)
    // nest at most this deep; a template that names itself stops there.
    static constexpr int32_t kMaxTemplateNesting = 16;
    // One build makes at most this many templates inside its own, so that a
    // template naming itself several times cannot multiply without end below
    // the nesting bound.
    static constexpr int32_t kMaxNestedTemplates = 4096;
    // A "for" builds at most this many passes: a skin's range can't make the build run for hours.
    static constexpr int64_t kMaxLoopPasses = 4096;

    UIWizard();
    // Shares the description (with a reference of its own) and copies the
    // error texts, conditions, variables and the substitution buffer.
    UIWizard(const UIWizard& other);
    UIWizard& operator=(const UIWizard&) = delete;
    ~UIWizard() override;

    // The global wizard, made on first use and kept to the end of the process.
    static UIWizard* instance();
    // The wizard that builds now: the first one made, unless switched.
    static UIWizard* getCurrent();
    static void setCurrent(UIWizard* wizard);

    // ---- The description ----
    // The current description; an empty one is made and kept when there is none.
    UIDescription* getDescription();
    bool hasDescription() const;
    // A load put off until something reads the description: the first
    // hasDescription or getDescription while there is none runs it, once.
    // Null drops a load not yet run.
    void deferDescription(std::function<void()> load) { deferredLoad = std::move(load); }
    bool isDescriptionDeferred() const { return !description && deferredLoad != nullptr; }
    // Installs a description (a reference is taken); null drops the old one.
    void setDescription(UIDescription* newDescription);

    // "skin.xml" of the packed skin held by a module resource.
    bool loadSkin(UResourceRef& reference);
    // A skin by its description file (its folder is the skin) or its packed skin file.
    bool loadSkinFromPath(const FNPath& path);
    // The same through the compiled-skin cache: the cache when it is current
    // for the skin, else the skin's files, after which the cache is written
    // anew (a failed write only costs the next start its speed).
    bool loadSkinFromPathCached(const FNPath& path);
    // Whether the last cached load came from the cache.
    bool wasLoadedFromCache() const { return loadedFromCache; }
    // One description file of the archive with its includes; a new
    // description for the caller, or null.
    UIDescription* readDescription(FFileSystem* archive, FPath* path, int32_t depth);
    // A description held as an XML resource: merged into the current one, or
    // replacing it.
    bool loadDescriptionResource(UResourceRef& reference, bool merge);
    // Description text in memory, merged into the current description (or
    // made current when there is none). Texts that do not parse are dropped.
    void addDescriptionText(const char* text) override;
    bool getHeaderInfo(const char* name, FString& value) override;
    // Builds through a temporary wizard that holds only the text's
    // description; the current description is not touched.
    UView* createViewFromDescriptionText(const char* text, const char* name, IController* controller) override;
    // The same for text that brings templates: the first template of the
    // text (now part of the current description), or null when it has none
    // (the text is then dropped).
    UIElement* addTemplatesText(const char* text);
    // Takes an element out of the current templates section and destroys it.
    void removeTemplateElement(UIElement* element);
    // Reads the current description again from its archive; the old one stays
    // when that fails. The observers are told once after a reload.
    bool reloadDescription();
    void notifyObservers();
    // "Skin validation failed: ", the error text, a line break and the position.
    void showValidationError();
    const FString& getErrorText() const { return errorText; }
    const FString& getErrorPosition() const { return errorPosition; }

    // "ReloadDescription" reloads and answers 1.
    int32_t notify(FMessage& message) override;
    void update(CmObject*, int32_t) override {}

    // The scheme the views being built use: the override when one is set,
    // else the current scheme (the global one unless a dialog set its own).
    UScheme* getCurrentScheme() const;
    void setSchemeOverride(UScheme* scheme) { schemeOverride = scheme; }
    UScheme* getSchemeOverride() const { return schemeOverride; }

    // ---- Conditions ----
    // A name is listed once; "WINDOWS" holds always and is never listed.
    void addCondition(const char* name) override;
    void removeCondition(const char* name);
    bool hasCondition(const char* name) const;
    int32_t countConditions() const { return conditions.count(); }
    // Names joined by NOT, AND and OR, left to right without precedence; with
    // a controller its answer for a name comes first.
    bool evaluateCondition(const char* expression, IController* controller);
    bool testCondition(const char* condition) override { return evaluateCondition(condition, nullptr); }

    // ---- Variables ----
    // The variable goes onto the stack (the stack takes the reference).
    void pushVariable(UIWizardVariable* variable);
    void popVariable();
    int32_t countVariables() const { return variables.count(); }
    // The text with every variable name replaced by its value, the top
    // variable first; the result stays valid until the next substitution.
    // Unchanged text (the argument itself) while no variable is bound.
    const char* substituteVariables(const char* text);

    // ---- Building (the control-flow elements) ----
    // Every child at any depth that is no "variant" or whose condition holds,
    // descending into added children that have children; false without a
    // container or when it stays empty.
    bool collectLiveElements(UIElement* element, IController* controller, UIElementList* container);
    // The "for" element's children once per value of its variable, each
    // pass moved by the offset.
    void buildLoop(UView* parent, UIForElement* element, IController* controller);
    // "set": the condition holds for the children's build.
    void buildSetBlock(UView* parent, UISetElement* element, IController* controller);
    // "mutable": text variables bound for the children's build.
    void buildMutableBlock(UView* parent, UIMutableElement* element, IController* controller);
    // The children of an element into a parent view, in document order.
    virtual void buildChildren(UView* parent, UIElement* element, IController* controller);
    // One view or control element built and added to the parent (which then
    // owns it; without a parent the caller does). Null when the element
    // makes no view or the controller's verifyView drops it. A controller
    // that answers verifyView with another view (or none) leaves the release
    // of the built view to the builder.
    virtual UView* createView(UView* parent, UIElement* element, IController* controller);
    // "frame", "row", "col": a row or column view around the children.
    void buildLayout(UView* parent, UIFrameElement* element, IController* controller);
    // "separated": the children, with a separator between each two of them.
    void buildSeparated(UView* parent, UISeparatedElement* element, IController* controller);
    // The template's view tree: into the target (emptied first), or a new base
    // view for the caller. Null beyond the nesting bound.
    UView* buildTemplate(UITemplateElement* element, IController* controller, UView* target);
    // The template of that name from the current description; null without
    // a description or such a template.
    UView* createViewFromTemplate(const char* name, IController* controller, UView* target) override;
    int32_t getTemplateNesting() const { return templateNesting; }
    // The template as a modal dialog, run to its end; false (nothing shown)
    // without a description, the template or a view. A title of null takes
    // the view's name, a negative margin the dialog scheme's. The scheme in
    // force before is in force again afterwards.
    bool openTemplateWindow(const char* name, IController* controller, int32_t style, const char* title,
                            int32_t margin) override;
    // The template in a new document window, shown; builds with the global scheme.
    bool openTemplateDocument(const char* name, IController* controller, int32_t style, const char* title,
                              int32_t margin);
    // Adds the view and sizes the window around it with the margin (negative:
    // the window scheme's); the window can grow but not shrink below that.
    static void placeViewInWindow(UView* view, UWindow* window, int32_t margin);

    // ---- Registered classes ----
    static bool isViewClassRegistered(const char* name);
    static bool isControlClassRegistered(const char* name);
    static bool isSchemeClassRegistered(const char* name);
    // Null at once for an empty name.
    static UScheme* findScheme(const char* name);

    // ---- The skin as the drawing layer sees it ----
    UBitmap* getBitmap(const char* name, int32_t variant) override;
    UBitmapCollection* getBitmapCollection(const char* name) override;

    // The file system of a skin and the description's path in it; false
    // (nothing made) for a path that names neither a description file nor a
    // packed skin.
    static bool openSkinFileSystem(const FNPath& path, FFileSystem*& fileSystem, FPath*& descriptionPath);
    // A path of the file type "XML File": a skin given by its description file.
    static bool isDescriptionFile(const FNPath& path);

private:
    bool loadedFromCache = false;
    // The description a text holds, read under this wizard's conditions; null
    // when there is no text or it does not parse.
    UIDescription* parseText(const char* text);
    // Installs a finished description; the wizard takes over the caller's reference.
    void install(UIDescription* newDescription);
    // Merges a finished description into the current one, or installs it
    // without presets and cursors when there is none; takes the reference.
    void mergeOrAdopt(UIDescription* other);
    // The description read at depth 0 and installed (null: none read, the
    // old one kept); gives up the references to both.
    UIDescription* readAndInstall(FFileSystem* archive, FPath* path);
    // createView, then the element's children into the view it made (a
    // radio group builds its own), then the view fitted to them when the
    // element gives it no size.
    void buildViewWithChildren(UView* parent, UIElement* element, IController* controller);

    // Runs the deferred load while there is no description.
    void runDeferredLoad() const;

    UIDescription* description = nullptr;
    mutable std::function<void()> deferredLoad;
    FString errorText;
    FString errorPosition;
    CmArray conditions;
    CmStack variables;
    FString substitution;
    UScheme* schemeOverride = nullptr;
    // The skin file or folder the description was last loaded from, and the
    // file system made over it then: a reload opens the file again, so that
    // a pack changed since is read as it is now.
    FString skinPath;
    const void* skinArchive = nullptr;
    int32_t templateNesting = 0;
    int32_t nestedTemplatesLeft = 0;
};
