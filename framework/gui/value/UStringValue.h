#pragma once
// Text values: one text, the selection of one string of a list (the number
// is the selected position), and a bounded list of recent strings, newest
// first.

#include "framework/core/CmLinkedList.h"
#include "framework/gui/value/UIntValue.h"

class CmContainer;

class IStringList : public FUnknown
{
public:
    static constexpr FUID kIID{0xDF8E5839, 0x0F8549C9, 0x90CF0650, 0x359F5176};

    virtual void append(const char* text) = 0;
    virtual void appendList(const char* const* texts) = 0;
    virtual bool setString(int32_t index, const char* text) = 0;
    virtual const char* getString(int32_t index) = 0;
    virtual void removeAll() = 0;
    virtual void removeAt(int32_t index) = 0;
    virtual int32_t getCount() = 0;
    virtual bool contains(const char* text) = 0;

protected:
    ~IStringList() = default;
};

class UStringValue : public UValue
{
    CM_DECLARE_REGISTERED_CLASS(UStringValue, UValue)

public:
    explicit UStringValue(const char* text = nullptr);
    UStringValue(const UStringValue& other) = default;

    // The text as a length-prefixed string; a loaded text is reported.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // "String".
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // 1 when the text is not empty.
    int32_t getValue() const override { return text.isEmpty() ? 0 : 1; }
    void assign(UValue* other) override;
    void toString(FString& out) const override { out = text; }
    // Announced when different; the target hears of it in any case.
    void setText(const char* text) override;
    int32_t getValueType() const override { return kTypeString; }

    virtual const FString& getString() const { return text; }
    // Owner setters: announced when different; only the second tells the target.
    void setString(const char* text);
    void setStringAndNotify(const char* text);

private:
    FString text;
};

class UStringListValue : public UIntDefValue
{
    CM_DECLARE_REGISTERED_CLASS(UStringListValue, UIntDefValue)

public:
    // A null-terminated array of texts, or null for an empty list.
    explicit UStringListValue(const char* const* texts = nullptr);
    UStringListValue(const UStringListValue& other);

    tresult queryInterface(const FUID& iid, void** object) override;
    IStringList* getIStringList() { return &listFace; }

    // A count, then the strings (appended to those already held); the
    // selection is not stored.
    bool load(FArchive& archive) override;
    bool save(FArchive& archive) override;
    // "Value", "Min", "Max" and "Strings" (the list itself).
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    void toString(FString& out) const override;
    // Selects the first string equal to the text; another text changes nothing.
    void setText(const char* text) override;

    virtual void addSorted(const char* text);
    virtual void prepend(const char* text);
    virtual bool insertAt(int32_t index, const char* text);
    virtual void removeAll();
    virtual bool removeAt(int32_t index);

    // The IStringList operations.
    virtual void append(const char* text);
    void appendList(const char* const* texts);
    bool setString(int32_t index, const char* text);
    const char* getString(int32_t index) const;
    int32_t getCount() const { return strings.getSize(); }
    bool contains(const char* text) const { return indexOf(text) >= 0; }

    int32_t indexOf(const char* text) const;
    void copyStrings(CmContainer& destination) const;
    const CmLinkedList& getStrings() const { return strings; }

protected:
    // Range 0 to count - 1, which pulls the selection into it.
    void renewRange();

    CmLinkedList strings;

private:
    class ListFace final : public IStringList
    {
    public:
        explicit ListFace(UStringListValue* owner) : owner(owner) {}
        tresult queryInterface(const FUID& iid, void** object) override { return owner->queryInterface(iid, object); }
        uint32_t addRef() override { return owner->addRef(); }
        uint32_t release() override { return owner->release(); }
        void append(const char* text) override { owner->append(text); }
        void appendList(const char* const* texts) override { owner->appendList(texts); }
        bool setString(int32_t index, const char* text) override { return owner->setString(index, text); }
        const char* getString(int32_t index) override { return owner->getString(index); }
        void removeAll() override { owner->removeAll(); }
        void removeAt(int32_t index) override { owner->removeAt(index); }
        int32_t getCount() override { return owner->getCount(); }
        bool contains(const char* text) override { return owner->contains(text); }

    private:
        UStringListValue* owner;
    };

    ListFace listFace{this};
};

class URecentStringListValue : public UStringListValue
{
    CM_DECLARE_REGISTERED_CLASS(URecentStringListValue, UStringListValue)

public:
    explicit URecentStringListValue(int32_t maxRecent = 5);
    URecentStringListValue(const URecentStringListValue& other) = default;

    // "Max Recent" besides the list's attributes.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // The newest first; an equal string moves to the front, the oldest drops out.
    void append(const char* text) override;
    virtual void setMaxRecent(int32_t maximum);
    int32_t getMaxRecent() const { return maxRecent; }

private:
    int32_t maxRecent;
};
