/*
 * Presents foreign sample files, disk images and devices as a tree of browser nodes. File and
 * device nodes hold the importer, and the nodes below reach it by asking their parents. Listing a
 * node first opens its place in the importer and then turns the importer's folders, items or
 * programs into child nodes; a program node loads its program into the shared bank and lists the
 * folders and samples of that program's tree. Children hold references on their parent and bank
 * holder, because sample and folder nodes point straight into the bank's trees.
 */
#include "sampler/import/UsfBaseNode.h"

#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "framework/core/CmLinkedList.h"
#include "framework/core/FFileType.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FMessage.h"
#include "framework/foundation/FNPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "framework/persistence/FAlertHook.h"
#include "platform/Text.h"
#include "sampler/browser/FileNode.h"
#include "sampler/files/AudioFile.h"
#include "sampler/files/VstPath.h"
#include "sampler/import/UsfBank.h"
#include "sampler/import/UsfBankBase.h"
#include "sampler/import/UsfImport.h"
#include "sampler/import/UsfLib.h"
#include "sampler/import/UsfProg.h"
#include "sampler/import/UsfSamp.h"
#include "sampler/import/UsfVoice.h"

namespace {

// An opened file lists programs, or has nothing it needs to say: one that
// opens with no program but a reason is told as a refused one.
bool opensWithNothingToTell(UsfImport& importer)
{
    return importer.getProgramCount() > 0 || importer.getOpenDetail().empty();
}

} // namespace

// ---- UsfImporterHolder ----

UsfImporterHolder::~UsfImporterHolder()
{
    delete importer;
}

// Takes ownership of the new importer and deletes the old one, unless both are the same object.
// The opened mark is cleared because it belonged to the earlier state; whether a failure was told
// is left as it was.
void UsfImporterHolder::reset(UsfImport* next)
{
    if (importer != next)
        delete importer;
    importer = next;
    opened = false;
}

// ---- UsfBaseNode ----

UsfBaseNode::UsfBaseNode(BrowserNode* parent, const char* name, UsfBankBase* holder) : BrowserNode(parent, name)
{
    holdParent(parent);
    setBankHolder(holder);
    incrementObjectCount();
}

UsfBaseNode::UsfBaseNode(const UsfBaseNode& other) : BrowserNode(other)
{
    // The copy takes its own references on the parent and on the bank holder, matching those its
    // destructor gives back.
    holdParent(other.getParent());
    setBankHolder(other.bankHolder);
    incrementObjectCount();
}

UsfBaseNode::~UsfBaseNode()
{
    setBankHolder(nullptr);
    if (heldParent)
        heldParent->removeReference();
    decrementObjectCount();
}

// Holds a parent that is itself a UsfBaseNode; for another kind of browser node the cast gives
// null and nothing is held. The new reference is taken before the old one is given back, so
// passing the parent already held cannot destroy it in between.
void UsfBaseNode::holdParent(BrowserNode* node)
{
    UsfBaseNode* next = cmCast<UsfBaseNode>(node);
    if (next)
        next->addReference();
    if (heldParent)
        heldParent->removeReference();
    heldParent = next;
}

void UsfBaseNode::setParent(BrowserNode* node)
{
    holdParent(node);
    BrowserNode::setParent(node);
}

void UsfBaseNode::setBankHolder(UsfBankBase* holder)
{
    // As in holdParent, add comes before remove, so setting the same holder again cannot drop its
    // last reference.
    if (holder)
        holder->addReference();
    if (bankHolder)
        bankHolder->removeReference();
    bankHolder = holder;
}

UsfBaseNode* UsfBaseNode::getUsfParent() const
{
    // Null here marks the top of a source, where the parent is an ordinary browser node or
    // missing.
    return cmCast<UsfBaseNode>(getParent());
}

UsfImport* UsfBaseNode::getImporter()
{
    // The question climbs from parent to parent until a node with an importer holder answers it; a
    // chain that ends earlier gives null.
    UsfBaseNode* parent = getUsfParent();
    return parent ? parent->getImporter() : nullptr;
}

int32_t UsfBaseNode::getUsfFileType()
{
    // The parent is asked first, so a program below a file takes the type that the file derives
    // from its extension. With no such parent the importer's format code decides, and 0 means
    // unknown.
    if (UsfBaseNode* parent = getUsfParent())
        return parent->getUsfFileType();
    UsfImport* importer = getImporter();
    return importer ? importer->getFormatCode() : 0;
}

void UsfBaseNode::appendPart(FString& text, const char* part)
{
    // The separator goes only between parts: an empty text becomes "A" after the first part and "A
    // - B" after the second.
    if (!text.isEmpty())
        text.append(" - ");
    text.append(part);
}

void UsfBaseNode::appendImporterDescription(FString& text)
{
    if (UsfImport* importer = getImporter())
        appendPart(text, importer->getFormatLabel());
}

bool UsfBaseNode::getInfoText(FString& text)
{
    appendImporterDescription(text);
    return true;
}

void UsfBaseNode::getSubNodes(CmContainer& list)
{
    try {
        UsfImport* importer = getImporter();
        // The importer's folder and item counts take no path and describe the place opened last,
        // so this node must be opened before they are read.
        if (!importer || !openInImporter())
            return;
        addUsfFolderNodes(importer, list, this, bankHolder);
        addUsfItemNodes(importer, list, this, bankHolder);
    } catch (...) {
        showQuestionAlert("getSubNodes: Unhandled exception in USFLIB!", "OK", nullptr);
    }
}

// ---- UsfFileNode ----

UsfFileNode::UsfFileNode(BrowserNode* parent, FPath* path)
    : FileNodeBase<UsfBaseNode>(path, parent, path ? path->getName().text() : "", nullptr),
      importerHolder(new UsfImporterHolder())
{
    setChildState(kChildrenUnlisted);
}

// Copies share the importer: it stays until the last of them is gone.
UsfFileNode::UsfFileNode(const UsfFileNode& other)
    : FileNodeBase<UsfBaseNode>(other), IImportItem(), IProgramItem(), importerHolder(other.importerHolder)
{
    importerHolder->addReference();
}

UsfFileNode::~UsfFileNode()
{
    importerHolder->removeReference();
}

tresult UsfFileNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<IImportItem>(this, iid, kIImportItemIID, object) ||
        answerInterface<IProgramItem>(this, iid, kIProgramItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

// Finds the file type by extension, ignoring case: "Piano.GIG" matches "gig" and gives
// kUsfFileGiga. Several extensions can share a code, as "dls" does with "gig". A null path, a
// missing extension or an unknown one gives 0.
int32_t UsfFileNode::fileTypeOfPath(const FPath* path)
{
    FString extension;
    if (!path || !path->getExtension(extension))
        return 0;
    struct Kind
    {
        const char* extension;
        int32_t code;
    };
    static const Kind kinds[] = {
        {"krz", kUsfFileKurzweil}, {"k25", kUsfFileKurzweil}, {"k26", kUsfFileKurzweil},
        {"gig", kUsfFileGiga},     {"sf2", kUsfFileSoundFont}, {"nki", kUsfFileKontakt},
        {"nkb", kUsfFileKontakt},  {"exs", kUsfFileExs},       {"dls", kUsfFileGiga},
        {"sf3", kUsfFileSoundFont},
    };
    for (const Kind& kind : kinds)
        if (platform::equalsNoCase(extension.text(), kind.extension))
            return kind.code;
    return 0;
}

UsfImport* UsfFileNode::getImporter()
{
    // The importer is made on first use. If that fails the holder stays empty, so the next call
    // tries again.
    if (!importerHolder->get()) {
        try {
            UsfLib library;
            importerHolder->reset(library.newFileImport(getUsfFileType()));
        } catch (...) {
            importerHolder->reset(nullptr);
        }
    }
    return importerHolder->get();
}

bool UsfFileNode::openInImporter()
{
    UsfImport* importer = getImporter();
    if (!importer)
        return false;
    FString source;
    getSourcePath(source);
    const bool opened = importer->UsfOpenFile(source.text()) >= 0;
    importerHolder->setOpened(opened);
    // A good opening forgets an earlier report, so if the file fails again later the user is told
    // again. A file that opens without programs but with a reason does not count as good here.
    if (opened && opensWithNothingToTell(*importer))
        importerHolder->setFailureTold(false);
    return opened;
}

int32_t UsfFileNode::getUsfFileType()
{
    return fileTypeOfPath(path);
}

void UsfFileNode::getSourcePath(FString& out)
{
    out.assign(nullptr);
    if (path)
        path->getFullPath(out);
}

void UsfFileNode::getSubNodes(CmContainer& list)
{
    UsfImport* importer = getImporter();
    if (!importer)
        return;
    const bool opened = openInImporter();
    if (opened)
        addUsfProgramNodes(importer, list, this, bankHolder);
    // An opened file that has no programs and no detail ends here too, as an empty list without a
    // message.
    if (opened && opensWithNothingToTell(*importer))
        return;
    // The file shows no programs: the user is told why, once for each
    // node the browser lists it with, not on every listing of its children.
    if (importerHolder->wasFailureTold())
        return;
    // A walk's list names the file too, but opened by itself later it still says why.
    importerHolder->setFailureTold(!BrowserOpenFailures::isGathering());
    // The file is named as the browser lists it, beside the rows the user just opened.
    const FString name = path ? path->getName() : getName();
    // A file that opened but lists nothing is explained as having no program; a refused one by the
    // result of its last opening. The importer's detail, if there is one, follows on a line of its
    // own.
    std::string why = translateText(UsfImport::getResultText(opened ? kUsfErrNoProgram : importer->getLastOpenResult()));
    if (!importer->getOpenDetail().empty())
        why += "\n" + importer->getOpenDetail();
    BrowserOpenFailures::report(name.text(), why.c_str(), this);
}

const char* UsfFileNode::getIconName()
{
    // Before the first opening the file keeps the icon of its type.
    UsfImport* importer = importerHolder->get();
    if (!importer || !importerHolder->isOpened())
        return nullptr;
    const int32_t version = importer->getFormatValue();
    switch (getUsfFileType()) {
    case kUsfFileGiga:
        // The format value is sorted by thousands: 1500 gives giga1Icon, 2500 giga2Icon and 3000
        // giga3Icon. At 4000 or more, or below zero, the result is null.
        if (version >= 0 && version < 2000)
            return "giga1Icon";
        if (version >= 2000 && version < 3000)
            return "giga2Icon";
        if (version >= 3000 && version < 4000)
            return "giga3Icon";
        return nullptr;
    case kUsfFileKontakt: {
        FString extension;
        if (path && path->getExtension(extension) && platform::equalsNoCase(extension.text(), "nki") &&
            version >= 2000 && version <= 2999)
            return "kontakt2Icon";
        return nullptr;
    }
    default:
        return nullptr;
    }
}

UBitmap* UsfFileNode::getIcon()
{
    const char* name = getIconName();
    // A null name falls back to the icon looked up by the file's path.
    return name ? lookupIcon(name) : lookupIcon(nullptr, path);
}

bool UsfFileNode::getInfoText(FString& text)
{
    text.assign(path ? path->getName().text() : nullptr);
    if (getImporter())
        appendImporterDescription(text);
    return true;
}

// ---- UsfImageFileNode ----

UsfImageFileNode::UsfImageFileNode(BrowserNode* parent, FPath* path) : UsfFileNode(parent, path)
{
    // The new holder starts with the creator's reference, setBankHolder adds the node's, and
    // removing the creator's leaves the node's alone, so the bank goes when the last node sharing
    // it does.
    auto* holder = new UsfBankBase();
    setBankHolder(holder);
    holder->removeReference();
}

UsfImageFileNode::UsfImageFileNode(const UsfImageFileNode& other) : UsfFileNode(other), formatLabel(other.formatLabel)
{
}

UsfImageFileNode::~UsfImageFileNode() = default;

UsfImport* UsfImageFileNode::getImporter()
{
    if (!importerHolder->get()) {
        try {
            FString source;
            // The base version is named because this class's getSourcePath gives the format label,
            // while the library needs the path of the image file itself.
            UsfFileNode::getSourcePath(source);
            UsfLib library;
            if (UsfImport* importer = library.newImageImport(source.text())) {
                importerHolder->reset(importer);
                const char* label = importer->getFormatName(0);
                formatLabel.assign(label);
            }
        } catch (...) {
        }
    }
    return importerHolder->get();
}

bool UsfImageFileNode::openInImporter()
{
    UsfImport* importer = getImporter();
    // The label is set when an importer is made, and it serves as the root folder of the image;
    // without it there is nothing to open.
    if (!importer || formatLabel.isEmpty())
        return false;
    try {
        return importer->UsfOpenFolder(formatLabel.text()) >= 0;
    } catch (...) {
        return false;
    }
}

void UsfImageFileNode::getSourcePath(FString& out)
{
    // Paths of the nodes below are built onto this one, so they start at the label and not at the
    // image's place on the computer's own disk.
    out = formatLabel;
}

// ---- UsfDeviceNode ----

namespace {
const char* deviceName(UsfImport* importer, const char* driveText)
{
    // The drive text stands in when there is no importer, or when its label is null or empty.
    const char* label = importer ? importer->getFormatLabel() : nullptr;
    return label && *label ? label : driveText;
}
} // namespace

UsfDeviceNode::UsfDeviceNode(BrowserNode* parent, UsfImport* importer, const char* driveText)
    : UsfBaseNode(parent, deviceName(importer, driveText), nullptr), importerHolder(new UsfImporterHolder(importer)),
      driveText(driveText)
{
    // As with image files, the node ends up with the one reference on its new bank holder. The
    // importer passed in now belongs to importerHolder, which deletes it once the last copy of
    // this node is gone.
    auto* holder = new UsfBankBase();
    setBankHolder(holder);
    holder->removeReference();
}

UsfDeviceNode::UsfDeviceNode(const UsfDeviceNode& other)
    : UsfBaseNode(other), IImportItem(), IProgramItem(), importerHolder(other.importerHolder),
      driveText(other.driveText)
{
    importerHolder->addReference();
}

UsfDeviceNode::~UsfDeviceNode()
{
    importerHolder->removeReference();
}

tresult UsfDeviceNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<IImportItem>(this, iid, kIImportItemIID, object) ||
        answerInterface<IProgramItem>(this, iid, kIProgramItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

UsfImport* UsfDeviceNode::getImporter()
{
    return importerHolder->get();
}

bool UsfDeviceNode::openInImporter()
{
    UsfImport* importer = getImporter();
    if (!importer || driveText.isEmpty())
        return false;
    try {
        return importer->UsfOpenFolder(driveText.text()) >= 0;
    } catch (...) {
        return false;
    }
}

bool UsfDeviceNode::keepsChildrenOnRefresh() const
{
    UsfImport* importer = importerHolder->get();
    // A device whose importer was dropped by eject keeps its children, as does one that is not a
    // disk import; a disk import answers false.
    return !importer || !importer->isDiskImport();
}

int32_t UsfDeviceNode::notify(FMessage& message)
{
    // Other messages and other menu tags return 0, meaning not handled; 1 means the eject was
    // carried out here.
    if (!message.isNamed("MenuSelect") || message.getIntAttribute("Tag") != kEjectTag)
        return 0;
    eject();
    return 1;
}

void UsfDeviceNode::eject()
{
    if (UsfImport* importer = importerHolder->get()) {
        try {
            importer->ejectDisk();
        } catch (...) {
        }
        // The importer is dropped even if ejecting threw. Copies share the holder, so they lose it
        // as well, and as getImporter does not make a new one here, nodes below the device get
        // null from then on.
        importerHolder->reset(nullptr);
    }
}

// ---- UsfFolderNode ----

UsfFolderNode::UsfFolderNode(BrowserNode* parent, const char* name, UsfBankBase* holder)
    : UsfBaseNode(parent, name, holder)
{
    setChildState(kChildrenUnlisted);
}

tresult UsfFolderNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<IImportItem>(this, iid, kIImportItemIID, object) ||
        answerInterface<IProgramItem>(this, iid, kIProgramItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

namespace {
// Folder paths inside a source: the parent's path, the separator, the name.
void childSourcePath(UsfBaseNode& node, FString& out)
{
    // The parent writes its own path into out first, so the recursion builds the path from the top
    // down: folder "Kicks" in "Drums" on source X gives X, Drums and Kicks with a separator
    // between them. Without a parent the path begins with the separator.
    out.assign(nullptr);
    if (UsfBaseNode* parent = node.getUsfParent())
        parent->getSourcePath(out);
    const char separator[2] = {kUsfSeparator, 0};
    out.append(separator);
    out.append(node.getName().text());
}

const char* folderIconOfDepth(int32_t depth)
{
    static const char* const names[] = {"folderIcon1", "folderIcon2", "folderIcon3", "folderIcon4", "folderIcon5"};
    // Depths outside 1 to 5 are pulled to the nearest icon: 0 gives folderIcon1 and 7 gives
    // folderIcon5.
    return names[depth < 1 ? 0 : depth > 5 ? 4 : depth - 1];
}

template <class Node>
int32_t depthAmong(BrowserNode* node)
{
    // The node itself counts as 1, and the count stops at the first ancestor of another kind, so a
    // folder inside a folder on a device has depth 2.
    int32_t depth = 1;
    for (BrowserNode* up = node->getParent(); cmCast<Node>(up); up = up->getParent())
        ++depth;
    return depth;
}
} // namespace

void UsfFolderNode::getSourcePath(FString& out)
{
    childSourcePath(*this, out);
}

bool UsfFolderNode::openInImporter()
{
    // The importer is shared with the other nodes of the source and may stand at another folder,
    // so the full path is opened again on each call.
    FString source;
    getSourcePath(source);
    UsfImport* importer = getImporter();
    return importer && !source.isEmpty() && importer->UsfOpenFolder(source.text()) >= 0;
}

const char* UsfFolderNode::getIconName()
{
    return folderIconOfDepth(depthAmong<UsfFolderNode>(this));
}

bool UsfFolderNode::getInfoText(FString& text)
{
    text.assign(nullptr);
    appendImporterDescription(text);
    appendPart(text, "Virtual Folder");
    return true;
}

bool UsfDiscFileNode::openInImporter()
{
    FString source;
    getSourcePath(source);
    UsfImport* importer = getImporter();
    // The item is opened as a file, where UsfFolderNode opens its path as a folder; after that its
    // programs can be listed.
    return importer && !source.isEmpty() && importer->UsfOpenFile(source.text()) >= 0;
}

void UsfDiscFileNode::getSubNodes(CmContainer& list)
{
    UsfImport* importer = getImporter();
    if (importer && openInImporter())
        addUsfProgramNodes(importer, list, this, bankHolder);
}

// ---- UsfProgramNode ----

UsfProgramNode::UsfProgramNode(BrowserNode* parent, const char* name, int32_t programIndex, UsfBankBase* holder)
    : UsfBaseNode(parent, name, holder), programIndex(programIndex)
{
    setChildState(kChildrenOne);
}

tresult UsfProgramNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<IImportItem>(this, iid, kIImportItemIID, object) ||
        answerInterface<IProgramItem>(this, iid, kIProgramItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

bool UsfProgramNode::openInImporter()
{
    // A loaded program stays in the bank, so it is used again without opening the file a second
    // time.
    if (program)
        return true;
    UsfBaseNode* parent = getUsfParent();
    // programIndex counts within the file the importer has open, so the parent must open that file
    // before the load.
    if (!parent || !parent->openInImporter())
        return false;
    // Cleared here because loadProgram leaves the flag untouched when the importer throws.
    encrypted = false;
    // A node made without a holder gets a bank of its own on its first load.
    if (!bankHolder) {
        auto* holder = new UsfBankBase();
        setBankHolder(holder);
        holder->removeReference();
    }
    program = bankHolder->loadProgram(getImporter(), programIndex, encrypted, &loadFailure);
    if (program)
        loadFailure.clear();
    // A newly loaded tree has not been through loadPrepared yet.
    prepared = false;
    return program != nullptr;
}

UsfProg* UsfProgramNode::loadPrepared()
{
    // The importer is required even for a program already loaded, so after an eject this returns
    // null although the bank still has the program.
    if (!getImporter() || !openInImporter() || !program)
        return nullptr;
    // These steps change the tree in place, so the mark keeps a second call from running them on
    // their own result. Dimensions are looked for after pruning, so the test sees the tree as it
    // will be listed, and a tree without them keeps its own folders.
    if (!prepared) {
        program->splitStereoVoices();
        program->pruneEmpty();
        if (program->hasDimensionsBelow()) {
            program->flatten();
            program->groupByDimensions();
        }
        prepared = true;
    }
    return program;
}

void UsfProgramNode::getSubNodes(CmContainer& list)
{
    if (!loadPrepared())
        return;
    addUsfProgramChildren(program, list, this, bankHolder);
    if (program->getVoice())
        addUsfSampleNodes(program, list, this);
}

bool UsfProgramNode::getInfoText(FString& text)
{
    text.assign(nullptr);
    appendImporterDescription(text);
    // Before the first load the text holds just the format. The encrypted mark stands outside this
    // block because a refused program leaves the pointer null. The type is tested because
    // UsfProgramFolderNode shares this method.
    if (program) {
        if (isTypeOf("UsfProgramFolderNode"))
            appendPart(text, "Subfolder");
        if (program->hasDimensionsBelow())
            appendPart(text, "Has CondTrig");
    }
    if (encrypted)
        appendPart(text, "Encrypted");
    return true;
}

// ---- UsfProgramFolderNode ----

UsfProgramFolderNode::UsfProgramFolderNode(BrowserNode* parent, const char* name, UsfProg* treeNode,
                                           UsfBankBase* holder)
    : UsfProgramNode(parent, name, 0, holder)
{
    // With the pointer set from the start, openInImporter returns at once and the index 0 given to
    // the base is not used for loading. The tree node belongs to the bank, which the holder keeps
    // alive.
    program = treeNode;
}

void UsfProgramFolderNode::getSourcePath(FString& out)
{
    childSourcePath(*this, out);
}

const char* UsfProgramFolderNode::getIconName()
{
    return folderIconOfDepth(depthAmong<UsfProgramFolderNode>(this));
}

void UsfProgramFolderNode::getSubNodes(CmContainer& list)
{
    // loadPrepared is not called, since the program node prepared the whole tree before this
    // folder was listed from it.
    if (getImporter() && openInImporter() && program)
        addUsfProgramChildren(program, list, this, bankHolder);
}

// ---- UsfSampleNode ----

UsfSampleNode::UsfSampleNode(BrowserNode* parent, const char* name, int32_t sampleIndex, UsfProg* modelNode)
    : UsfBaseNode(parent, name, nullptr), sampleIndex(sampleIndex), modelNode(modelNode)
{
    // No bank holder is given: modelNode points into the bank, and the reference held on the
    // parent keeps that parent's holder, and with it the bank, in place.
    setChildState(kChildrenLeaf);
}

tresult UsfSampleNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<ISampleNode>(this, iid, kISampleNodeIID, object) ||
        answerInterface<IImportItem>(this, iid, kIImportItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

bool UsfSampleNode::openInImporter()
{
    UsfBaseNode* parent = getUsfParent();
    return parent && parent->openInImporter();
}

bool UsfSampleNode::getSampleInfo(SampleInfo& info)
{
    UsfImport* importer = getImporter();
    UsfVoice* voice = modelNode ? modelNode->getVoice() : nullptr;
    if (!importer || !voice)
        return false;
    info.channels = uint8_t(voice->getChannelCount());
    info.bitsPerSample = uint8_t(voice->getBitsPerSample());
    info.sampleRate = float(voice->getSampleRate());
    info.sampleStart = int32_t(voice->getSampleStart(sampleIndex));
    info.sampleEnd = int32_t(voice->getSampleEnd(sampleIndex));
    info.loopOn = voice->isLooped() ? 1 : 0;
    info.loopStart = int32_t(voice->getLoopStart(sampleIndex));
    info.loopEnd = int32_t(voice->getLoopEnd(sampleIndex));
    info.rootKey = uint8_t(voice->getRootKey());
    info.fineTune = int8_t(voice->getTune());
    const int32_t type = getUsfFileType();
    // For these two types the voice's channels, bits and rate are replaced by those of the sample
    // file, and the call fails if that file cannot be read. Loop, root key and tuning stay as the
    // voice gave them.
    if (type == kUsfFileKontakt || type == kUsfFileExs)
        return readOutsideFileInfo(*voice, info);
    return true;
}

// Kontakt and EXS24 programs play sample files that lie outside the source:
// their format comes from the file itself.
bool UsfSampleNode::readOutsideFileInfo(UsfVoice& voice, SampleInfo& info)
{
    // The voice's first sample is read whatever sampleIndex is, so its file supplies the format.
    UsfSamp* first = voice.getSample(0);
    if (!first || !first->isExternalFile())
        return false;
    char path[UsfImport::kPathSize + 1] = {};
    if (first->getFullPath(path, sizeof path) < 0)
        return false;
    // Folders of classic Mac paths are separated by ':'; a drive letter's stays.
    for (int32_t i = 0; path[i]; ++i)
        if (path[i] == ':' && i != 1)
            path[i] = kUsfSeparator;
    struct stat status;
    // A missing path or a folder is turned away here, before an audio file is opened on it.
    if (stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    VstPath filePath(path);
    AudioFile file(filePath, 1);
    if (!file.open(1))
        return false;
    // An end of 0 is taken as not set and becomes the file's length, so a file of 44100 frames
    // gives 44100; another end is kept.
    if (info.sampleEnd == 0)
        info.sampleEnd = int32_t(file.getFrameCount());
    info.channels = uint8_t(file.getChannelCount());
    info.sampleRate = file.getSampleRate();
    info.bitsPerSample = uint8_t(file.getBitsPerSample());
    file.close();
    return true;
}

bool UsfSampleNode::playPreview(VstSampler* sampler, float position, float volume, bool loop)
{
    UsfImport* importer = getImporter();
    // previewVoice is a function pointer that may be unset, in which case there is no preview and
    // the result is false.
    if (!importer || !modelNode || !modelNode->getVoice() || !getUsfImportRuns().previewVoice)
        return false;
    UsfSampleSource source;
    source.voiceNode = modelNode;
    source.sampleIndex = sampleIndex;
    source.importer = importer;
    source.typeCode = getUsfFileType();
    return getUsfImportRuns().previewVoice(source, sampler, position, volume, loop);
}

// ---- Node builders ----

void addUsfFolderNodes(UsfImport* importer, CmContainer& list, BrowserNode* parent, UsfBankBase* holder)
{
    const int32_t count = importer->getFolderCount();
    for (int32_t i = 0; i < count; ++i)
        BrowserNode::appendNew(list, new UsfFolderNode(parent, importer->getFolderName(i), holder));
}

void addUsfItemNodes(UsfImport* importer, CmContainer& list, BrowserNode* parent, UsfBankBase* holder)
{
    const int32_t count = importer->getFolderProgramCount();
    for (int32_t i = 0; i < count; ++i)
        BrowserNode::appendNew(list, new UsfDiscFileNode(parent, importer->getFolderProgramName(i), holder));
}

void addUsfProgramNodes(UsfImport* importer, CmContainer& list, BrowserNode* parent, UsfBankBase* holder)
{
    // The position i becomes the node's programIndex and is later handed back to the importer, so
    // it must mean the same program when the file is opened again.
    const int32_t count = importer->getProgramCount();
    for (int32_t i = 0; i < count; ++i)
        BrowserNode::appendNew(list, new UsfProgramNode(parent, importer->getProgramName(i), i, holder));
}

void addUsfSampleNodes(UsfProg* treeNode, CmContainer& list, BrowserNode* parent)
{
    UsfVoice* voice = treeNode ? treeNode->getVoice() : nullptr;
    if (!voice)
        return;
    char name[65];
    // The name is made once, before the loop, so the nodes of one voice share it and differ by
    // their index.
    voice->makeSampleName(-1, name, sizeof name);
    for (int32_t i = 0; i < voice->getSampleCount(); ++i) {
        // An empty slot gets no node but still uses up its index: with slot 0 empty and slot 1
        // filled, the single node has index 1.
        if (!voice->getSample(i))
            continue;
        BrowserNode::appendNew(list, new UsfSampleNode(parent, name, i, treeNode));
        // Two samples that play as one stereo sample are one node.
        if (voice->isPlayableStereo())
            break;
    }
}

void addUsfProgramChildren(UsfProg* treeNode, CmContainer& list, BrowserNode* parent, UsfBankBase* holder)
{
    if (!treeNode)
        return;
    int32_t position = 1;
    // The position also counts children that have a voice, so an unnamed folder after one such
    // child is called "Folder 2".
    for (UsfNode* node = treeNode->getFirstChild(); node; node = node->getNext(), ++position) {
        auto* child = static_cast<UsfProg*>(node);
        // A child with a voice gets no folder node; its samples go straight into the parent's
        // list.
        if (child->getVoice()) {
            addUsfSampleNodes(child, list, parent);
            continue;
        }
        char fallback[32];
        const char* name = child->getName();
        if (!name) {
            std::snprintf(fallback, sizeof fallback, "Folder %d", int(position));
            name = fallback;
        }
        BrowserNode::appendNew(list, new UsfProgramFolderNode(parent, name, child, holder));
    }
}

// ---- File kinds ----

namespace {

BrowserNode* makeFileNode(BrowserNode* parent, FPath* path)
{
    // When memory runs out the result is null instead of an exception.
    return new (std::nothrow) UsfFileNode(parent, path);
}

BrowserNode* makeImageFileNode(BrowserNode* parent, FPath* path)
{
    return new (std::nothrow) UsfImageFileNode(parent, path);
}

bool checkDiskImage(const FPath& path)
{
    return isSamplerDiskImage(path);
}

// Constructing this object at program start hands registerUsfFileKinds to FInitializer; nothing
// else here calls it.
FInitializer usfFileKinds(&registerUsfFileKinds, "UsfFileNode");

} // namespace

// Tells whether the library can make an image importer for the file. The importer made for this
// test is not kept; UsfImageFileNode makes its own when it needs one. An exception counts as no.
bool isSamplerDiskImage(const FPath& path)
{
    try {
        FString text;
        path.getFullPath(text);
        UsfLib library;
        UsfImport* importer = library.newImageImport(text.text());
        delete importer;
        return importer != nullptr;
    } catch (...) {
        return false;
    }
}

bool registerUsfFileKinds()
{
    // The kinds, their order and their file types are the browser's table.
    for (int32_t k = FileNode::kFirstForeign; k <= FileNode::kLastKind; ++k)
        FileNode::setFileKindFactory(k, k < FileNode::kFirstDiskImage ? &makeFileNode : &makeImageFileNode,
                                     k < FileNode::kFirstDiskImage ? nullptr : &checkDiskImage);
    // These two are set after the loop, so they end up as plain files without a check whatever the
    // loop stored for them.
    for (int32_t k : {FileNode::kDls, FileNode::kSoundFont3})
        FileNode::setFileKindFactory(k, &makeFileNode, nullptr);
    return true;
}
