#pragma once
// The element frame of a skin description: one element object per XML element
// of "skin.xml" and its includes, its class chosen by the tag through the tag
// table (UITagTable.h). An element owns its children; the "resources" and
// "templates" sections keep theirs in name order so that lookups by name are
// binary searches.

#include <atomic>
#include <cstdint>

#include "framework/core/CmArray.h"
#include "framework/core/CmTContainer.h"
#include "framework/core/FString.h"

class FStream;
class UIDescription;
class UIElement;

// Tag indexes: the row numbers of the tag table, the kind of every element.
struct UITag
{
    static constexpr int32_t kUnknown = 0, kComment = 1, kSkin = 2, kHeader = 3, kInfo = 4, kInclude = 5,
                             kResources = 6, kRes = 7, kBitmap = 8, kFilmstrip = 9, kDBitmap = 10,
                             kThemeBitmap = 11, kCollection = 12, kSection = 13, kCursor = 14, kAnimation = 15,
                             kFontResource = 16, kBitmapFont = 17, kShape = 18, kArea = 19, kPreset = 20,
                             kScheme = 21, kColor = 22, kSize = 23, kBrush = 24, kPen = 25, kTranslations = 26,
                             kScripts = 27, kScript = 28, kDefinitions = 29, kDefine = 30, kCustomSettings = 31,
                             kCustomItem = 32, kCustomGroup = 33, kTemplates = 34, kFrame = 35, kRow = 36,
                             kCol = 37, kFont = 38, kVariant = 39, kController = 40, kSeparated = 41,
                             kProperty = 42, kFor = 43, kSet = 44, kMutable = 45, kView = 46, kTemplate = 47,
                             kControl = 48, kAlign = 49, kAlternative = 50, kButton = 51, kHelpButton = 52,
                             kSwitch = 53, kCheckBox = 54, kRadioButton = 55, kRadioGroup = 56, kScrollBar = 57,
                             kSlider = 58, kKnob = 59, kText = 60, kEdit = 61, kValueBox = 62, kRationalBox = 63,
                             kUpDownBox = 64, kOptMenu = 65, kOptToggle = 66, kBitmapText = 67, kImage = 68,
                             kLabel = 69, kTextView = 70, kExpandable = 71, kRowCol = 72, kRack = 73,
                             kBitmapScale = 74, kBitmapDisplay = 75, kDecor = 76, kMultiPane = 77, kListBox = 78,
                             kProgressBar = 79, kBitmapRadioButton = 80, kGraphics = 81, kLink = 82,
                             kCustomView = 83, kScrollDisplay = 84, kTextEditor = 85, kPathSelector = 86,
                             kMatrix = 87, kColumns = 88, kColumn = 89, kExtensible = 90, kHoverPad = 91,
                             kSizeHandle = 92;
    static constexpr int32_t kCount = 93;

    static bool isValid(int32_t tag) { return tag >= 0 && tag < kCount; }
};

// The process-wide options word of the skin system (initial value 29).
struct UISkinOptions
{
    static constexpr int32_t kUpdateScheme = 0x01;   // the loader refreshes the global scheme before a read
    static constexpr int32_t kKeepComments = 0x02;   // the reader keeps XML comments as elements
    static constexpr int32_t kFollowIncludes = 0x04; // the loader reads "include" files
    static constexpr int32_t kSortedLists = 0x08;    // insertChild files by name, findChild searches binary
    static constexpr int32_t kTranslate = 0x10;      // "title", "tip" and "href" pass the translation table
    static constexpr int32_t kDefault = 0x1D;

    static int32_t get() { return word.load(std::memory_order_relaxed); }
    static void set(int32_t value) { word.store(value, std::memory_order_relaxed); }
    static bool isSet(int32_t bit) { return (get() & bit) != 0; }
    static void setBit(int32_t bit, bool on) { on ? word.fetch_or(bit) : word.fetch_and(~bit); }

private:
    static std::atomic<int32_t> word;
};

// Exact-name order of the description (the default string comparison, with
// empty names first): negative, 0 or positive.
int32_t compareElementNames(const char* a, const char* b);
inline bool elementNamesEqual(const char* a, const char* b)
{
    return compareElementNames(a, b) == 0;
}

// The children array of an element: growth step 10, identity searches, and
// insertion at an index.
class UIElementArray : public CmTArray<UIElement*>
{
public:
    UIElementArray() : CmTArray<UIElement*>(0, 10) {}

    UIElement* get(int32_t index) const { return index >= 0 && index < used ? block[index] : nullptr; }
    int32_t indexOf(const UIElement* element) const;
    // Moves the elements from the index up by one; false for an index outside
    // 0..count, or when a full array cannot grow.
    bool insertAt(int32_t index, UIElement* element);
    // A step of 0 makes a full array refuse insertions.
    void setGrowthStep(int32_t step) { growth = step > 0 ? step : 0; }
};

// The lists that queries gather elements into.
using UIElementList = CmTLinkedList<UIElement*>;

class UIElement
{
public:
    UIElement() = default;
    // A "comment" element is made with its text as the name.
    explicit UIElement(const char* name);
    UIElement(const UIElement&) = delete;
    UIElement& operator=(const UIElement&) = delete;

    // ---- The virtual operations, in slot order ----
    // Destroys the children, depth first.
    virtual ~UIElement();
    // Attribute lists are CmArrays of FXmlAttribute in document order.
    virtual void readAttributes(const CmArray& attributes);
    virtual void writeAttributes(CmArray& attributes);
    virtual void resolve();
    virtual bool isValid() { return true; }
    virtual void setText(const char* text) { (void)text; }
    virtual const char* getText() { return nullptr; }
    virtual UIDescription* getDescription();
    // The binary form of the compiled-skin cache: name, then data.
    virtual bool load(FStream& stream);
    virtual bool save(FStream& stream);
    virtual UIElement* newInstance() { return new UIElement; }
    virtual int32_t getTag() const { return UITag::kUnknown; }
    // The own tag, the tags of the kinds it specialises, and 0.
    virtual bool isTag(int32_t tag) const;
    // The attribute list the element keeps (the control and animation
    // elements), or null: the attribute queries below read it.
    virtual const CmArray* getKeptAttributes() const { return nullptr; }

    // ---- Fields ----
    UIElement* getParent() const { return parent; }
    const FString& getName() const { return name; }
    const FString& getData() const { return data; }
    void setName(const char* text) { name.assign(text ? text : ""); }
    void setData(const char* text) { data.assign(text ? text : ""); }
    void appendToName(const char* text) { name.append(text ? text : ""); }

    // ---- The tree ----
    UIElementArray& getChildren() { return children; }
    const UIElementArray& getChildren() const { return children; }
    int32_t countChildren() const { return children.count(); }
    UIElement* getChild(int32_t index) const { return children.get(index); }

    // Appends and sets the parent; false (parent unset) when the array cannot grow.
    bool addChild(UIElement* child);
    // In name order while sorted lists are on, else appended; a child that
    // does not fit keeps no parent and stays the caller's.
    bool insertChild(UIElement* child);
    // A negative index counts as 0, one past the end as the end.
    bool insertAt(UIElement* child, int32_t index);
    // Takes the child out without destroying it; it becomes the caller's.
    bool removeChild(UIElement* child);
    UIElement* findChild(const char* name, int32_t tag) const;
    UIElement* findChildRecursive(const char* name, int32_t tag, bool recursive) const;
    void collectChildrenByPrefix(UIElementList& target, const char* prefix, int32_t tag) const;
    // The nearest ancestor of exactly that tag.
    UIElement* findAncestor(int32_t tag) const;
    bool isAncestorOf(const UIElement* element) const;
    UIElement* getRoot();
    // Destroys every direct child of exactly that tag; answers how many.
    int32_t removeChildrenOfTag(int32_t tag);

    // The sorted insertion position of a name in a children array.
    static int32_t sortedPosition(const UIElementArray& array, const char* name);
    // The sorted lookup of a name and tag test in a children array.
    static UIElement* findSorted(const UIElementArray& array, const char* name, int32_t tag);

    // ---- Option words in the data text ----
    bool isDataReference() const;
    bool isDataTemporary() const;

    // ---- "property" children ----
    int32_t countProperties() const;
    const char* getPropertyName(int32_t index) const;
    const char* getPropertyValue(int32_t index) const;
    const char* getProperty(const char* name) const;
    bool getBoolProperty(const char* name, bool defaultValue) const;
    int32_t getIntProperty(const char* name, int32_t defaultValue) const;

    // ---- Queries of the kept attribute list ----
    bool getAttributeString(const char* name, FString& out) const;
    const char* getAttribute(const char* name) const;
    // out keeps its value when the text starts with no number.
    bool getIntAttribute(const char* name, int32_t& out) const;
    bool getClassName(FString& out) const;

protected:
    UIElement* parent = nullptr;
    UIElementArray children;
    FString name;
    FString data;
};

// ---- Attribute lists (CmArray of FXmlAttribute; the first match wins) ----

// The value ("" for a value without text), or null when no attribute has the name.
const char* getAttributeValue(const CmArray& list, const char* name);
bool setAttributeValue(CmArray& list, const char* name, const char* value);
// Appends the text, with the separator between two non-empty parts (0: none).
bool appendAttributeValue(CmArray& list, const char* name, const char* text, char separator);
bool mergeAttributes(CmArray& target, const CmArray& source);
const char* attributeNameAt(const CmArray& list, int32_t index);
const char* attributeValueAt(const CmArray& list, int32_t index);
int32_t attributeCount(const CmArray& list);
// A new owning list (growth step 10) of copies, in order.
CmArray* copyAttributeList(const CmArray& list);
// An empty owning list as the writers fill it.
CmArray* newAttributeList();
// An int32 count, then name and value of each as element strings.
bool writeAttributeList(FStream& stream, const CmArray& list);
bool readAttributeList(FStream& stream, CmArray& list);

// ---- The binary form of element fields ----
// The bytes from the position to the end (0 when the stream cannot tell).
int64_t streamBytesLeft(FStream& stream);
// int32 length counting the terminating zero (0 for an empty text), then the bytes.
bool writeElementString(FStream& stream, const FTypes::String& text);
// Refuses a length above 50000, beyond the bytes left, or a short read.
bool readElementString(FStream& stream, FString& out);
bool readElementInt32(FStream& stream, int32_t& out);
// A count of items of at least minItemBytes each: negative counts and counts
// the bytes left cannot hold are refused.
bool readElementCount(FStream& stream, int32_t& count, int32_t minItemBytes);
// A tag index: one outside 0..92 is refused.
bool readElementTag(FStream& stream, int32_t& tag);

// "%d" without the process locale: blanks, a sign, digits (saturated at the
// int32 limits). False when no digit follows; out is then unchanged.
bool scanSkinInt(const char* text, int32_t& out);
