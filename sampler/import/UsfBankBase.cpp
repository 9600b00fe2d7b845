/*
 * Owns a bank that is made on first use and loads programs into it through an importer, turning
 * error results and exceptions into a null program and a readable reason. The bank is deleted with
 * this object, after its samples have dropped their converted files.
 */
#include "sampler/import/UsfBankBase.h"

#include <new>

#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfProg.h"

UsfBankBase::UsfBankBase()
{
    incrementObjectCount();
}

UsfBankBase::UsfBankBase(const UsfBankBase& other) : CmObject(other)
{
    incrementObjectCount();
}

UsfBankBase::~UsfBankBase()
{
    releaseBank();
    decrementObjectCount();
}

UsfBank* UsfBankBase::getBank()
{
    if (!bank)
        bank = new (std::nothrow) UsfBank();
    return bank;
}

UsfProg* UsfBankBase::loadProgram(UsfImport* importer, int32_t index, bool& encrypted, std::string* why)
{
    UsfBank* target = getBank();
    if (!importer || !target)
        return nullptr;
    // The importer appends to the bank, so the count before the call is the position of the new
    // program: with two programs already there, the new one is read at position 2.
    const int32_t before = target->getProgramCount();
    int32_t result;
    try {
        result = importer->UsfLoadProgram(index, target);
    } catch (...) {
        if (why)
            *why = usfResultReason(kUsfErrReading);
        return nullptr;
    }
    if (result < 0) {
        encrypted = result == kUsfErrEncrypted;
        if (why) {
            why->clear();
            // A program that lost all its zones to bad samples keeps their reasons.
            if (UsfProg* program = before < target->getProgramCount() ? target->getProgram(before) : nullptr)
                for (const std::string& sample : program->leftOutSamples)
                    *why += (why->empty() ? "" : "; ") + sample;
            if (why->empty())
                *why = usfResultReason(result);
        }
        return nullptr;
    }
    encrypted = false;
    return before < target->getProgramCount() ? target->getProgram(before) : nullptr;
}

void UsfBankBase::releaseBank()
{
    if (!bank)
        return;
    // An exception while the samples drop their files ends that walk, but the bank is still
    // deleted below.
    try {
        for (UsfSamp* sample = bank->nextSample(nullptr); sample; sample = bank->nextSample(sample)) {
            // The sample lets go of the path it holds.
            if (sample->getConvertedFile())
                sample->setConvertedFile(nullptr);
        }
    } catch (...) {
    }
    delete bank;
    bank = nullptr;
}
