#pragma once
// The condition test of the skin wizard as the description sees it: "variant"
// elements, "include" conditions and the reader's read-time variants ask it.
// The wizard implements it and makes itself the current one.

class UIConditions
{
public:
    // True when the condition text (names joined by NOT, AND, OR) holds.
    virtual bool testCondition(const char* condition) = 0;
    // Adds a name that holds from now on (the translation table adds
    // "Language:Asia" for the double-byte languages).
    virtual void addCondition(const char* name) = 0;

    // The current wizard's conditions, or null while there is no wizard.
    static UIConditions* getCurrent();
    static void setCurrent(UIConditions* conditions);

protected:
    ~UIConditions() = default;
};
