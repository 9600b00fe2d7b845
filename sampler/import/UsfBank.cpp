/*
 * Builds and searches the two node trees of one import, its programs and its sample folders. The
 * new functions append what they create to a tree, which then owns it, and return a pointer that
 * is valid as long as the bank keeps the node.
 */
#include "sampler/import/UsfBank.h"

UsfSamp* UsfFolder::newSample(const char* name)
{
    auto* sample = new UsfSamp(name);
    appendChild(sample);
    return sample;
}

UsfSamp* UsfFolder::findSampleByIndex(int32_t number) const
{
    // With duplicate indexes the first sample in the folder wins.
    for (UsfNode* c = getFirstChild(); c; c = c->getNext())
        if (static_cast<UsfSamp*>(c)->index == number)
            return static_cast<UsfSamp*>(c);
    return nullptr;
}

UsfBank::~UsfBank()
{
    programs.clear();
    folders.clear();
}

UsfProg* UsfBank::newProgram(const char* name)
{
    auto* program = new UsfProg(name);
    programs.append(program);
    return program;
}

UsfFolder* UsfBank::newFolder(const char* name, UsfImport* source)
{
    auto* folder = new UsfFolder(name, source);
    folders.append(folder);
    return folder;
}

UsfFolder* UsfBank::findFolder(const char* name) const
{
    for (UsfNode* f = folders.getFirst(); f; f = f->getNext())
        if (f->hasName(name))
            return static_cast<UsfFolder*>(f);
    return nullptr;
}

UsfSamp* UsfBank::nextSample(UsfSamp* current) const
{
    UsfNode* folder;
    if (current) {
        // With folders A (a1, a2), B (empty) and C (c1), null gives a1, a1 gives a2, a2 skips B
        // and gives c1, and c1 gives null.
        if (current->getNext())
            return static_cast<UsfSamp*>(current->getNext());
        folder = current->getParent() ? current->getParent()->getNext() : nullptr;
    } else {
        folder = folders.getFirst();
    }
    for (; folder; folder = folder->getNext())
        if (folder->getFirstChild())
            return static_cast<UsfSamp*>(folder->getFirstChild());
    return nullptr;
}

int32_t UsfBank::getSampleCount() const
{
    int32_t n = 0;
    for (UsfNode* f = folders.getFirst(); f; f = f->getNext())
        n += f->getChildCount();
    return n;
}

const char* UsfBank::getName() const
{
    return getProgramCount() == 1 ? getProgram(0)->getName() : nullptr;
}
