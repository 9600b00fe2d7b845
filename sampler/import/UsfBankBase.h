#pragma once
// The programs loaded below one foreign source, shared by the browser nodes of
// that source: every node that loads or shows a program holds one reference,
// and the bank goes with the last of them.

#include <cstdint>
#include <string>

#include "framework/core/CmObject.h"

class UsfBank;
class UsfImport;
class UsfProg;

class UsfBankBase : public CmObject
{
    CM_DECLARE_CLASS(UsfBankBase, CmObject)

public:
    UsfBankBase();
    // A copy holds a bank of its own, made on first use.
    UsfBankBase(const UsfBankBase& other);
    UsfBankBase& operator=(const UsfBankBase&) = delete;
    // Releases the converted-file paths of the bank's samples, then the bank.
    ~UsfBankBase() override;

    UsfBank* getBank();
    // The program just loaded into the bank, or null; `encrypted` tells a
    // refusal for an encrypted file apart (it stays as it was when the
    // importer failed in another way than by a result). On a failure `why`,
    // when given, receives the reason as the user is told it: the samples
    // the loader left out, else the importer's result.
    UsfProg* loadProgram(UsfImport* importer, int32_t index, bool& encrypted, std::string* why = nullptr);

private:
    void releaseBank();

    UsfBank* bank = nullptr;
};
