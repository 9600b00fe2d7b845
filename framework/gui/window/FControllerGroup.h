#pragma once
// A controller that asks a group of controllers in order. It counts its own
// references (starting at 1) and may hold references to its members.

#include "framework/gui/value/IController.h"

#include <vector>

class FControllerGroup : public IController
{
public:
    explicit FControllerGroup(IController* first = nullptr, bool holdsReferences = false);
    ~FControllerGroup() override;
    FControllerGroup(const FControllerGroup&) = delete;
    FControllerGroup& operator=(const FControllerGroup&) = delete;

    void add(IController* controller);
    void remove(IController* controller);
    int32_t count() const { return int32_t(members.size()); }

    uint32_t addRef() override { return ++refCount; }
    // Deletes the group at 0.
    uint32_t release() override;
    // The first member's object.
    CmObject* getObject() override;
    // The first answer that is not 0.
    int32_t notify(FMessage& message) override;
    UValue* getParameter(const char* name) override;
    bool checkCondition(const char* name) override;
    IController* getController(const char* name) override;
    UView* createView(UIViewElement* element, UIDescription* description) override;
    // The first answer that differs from the given view.
    UView* verifyView(UView* view, UIViewElement* element) override;
    void viewsCreated(UView* root, UIViewElement* element) override;

private:
    bool isMember(IController* controller) const;

    uint32_t refCount = 1;
    bool holdsReferences;
    std::vector<IController*> members;
};
