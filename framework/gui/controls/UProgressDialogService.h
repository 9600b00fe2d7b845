#pragma once
// Progress dialogs for code that holds only interfaces: the service is made
// through the host class registry by its class id and drives one progress
// dialog at a time.

#include "framework/core/CmObject.h"

class UProgressDialog;

class IProgressDialogService : public FUnknown
{
public:
    static constexpr FUID kIID{0xEC01E581, 0xCC4E4A06, 0xAFD4AD62, 0xBDBDBE15};
    // Dialog kinds of open.
    static constexpr int32_t kTimeEstimate = 1, kMultiStep = 2, kBusy = 3;

    virtual tresult open(int32_t kind, const char* title, uint8_t* cancelFlag) = 0;
    virtual tresult setMinimum(int32_t value) = 0;
    virtual tresult setMaximum(int32_t value) = 0;
    virtual tresult setValue(int32_t value) = 0;
    virtual tresult setText(const char* text) = 0;
    virtual tresult setSubMaximum(int32_t value) = 0;
    virtual tresult advance(int32_t value) = 0;
    virtual tresult setSubText(const char* text) = 0;
    virtual tresult show() = 0;
    virtual tresult close() = 0;

protected:
    ~IProgressDialogService() = default;
};

class UProgressDialogService : public CmObject, public IProgressDialogService
{
public:
    UProgressDialogService() = default;
    UProgressDialogService(const UProgressDialogService&) = delete;
    ~UProgressDialogService() override;

    tresult queryInterface(const FUID& iid, void** object) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    tresult open(int32_t kind, const char* title, uint8_t* cancelFlag) override;
    tresult setMinimum(int32_t value) override;
    tresult setMaximum(int32_t value) override;
    tresult setValue(int32_t value) override;
    tresult setText(const char* text) override;
    tresult setSubMaximum(int32_t value) override;
    tresult advance(int32_t value) override;
    tresult setSubText(const char* text) override;
    tresult show() override;
    tresult close() override;

    UProgressDialog* getDialog() const { return dialog; }

private:
    // The value the range operations move: the steps of a multi-step dialog, else the progress.
    class UValue* mainValue();

    UProgressDialog* dialog = nullptr;
    uint8_t multiStep = 0;
};
