/*
 * Turns program, bank and script files into browser nodes whose children are read when they are
 * listed, and loads single programs from them for import. A node below a program or bank file
 * keeps no stream: it asks its parents until the file node opens one, then finds its record by the
 * offset stored in the node. Listing those files only walks their records, while loadProgram()
 * reads one record in full; script files are loaded whole and their nodes made from the result.
 * Loaded programs are held by shared pointers that keep the entire program tree alive. The code at
 * the end ties each file kind to its node class.
 */
#include "sampler/browser/VstPatchNode.h"

#include <cstring>
#include <string>

#include "framework/core/CmContainer.h"
#include "framework/core/FInitializer.h"
#include "framework/foundation/FPath.h"
#include "framework/foundation/FTranslationHook.h"
#include "sampler/browser/AutoBrowseDB.h"
#include "sampler/browser/DroppedFileImport.h"
#include "sampler/browser/FileNode.h"
#include "sampler/browser/RootNode.h"
#include "sampler/browser/VstPatchFileReading.h"
#include "sampler/browser/VstSampleNode.h"
#include "sampler/content/VsPatchCategory.h"
#include "sampler/engine/IVsEditor.h"
#include "sampler/engine/VstSample.h"
#include "sampler/engine/VstSamplesPool.h"
#include "sampler/files/IVstFileStream.h"
#include "sampler/files/VstChunkWriter.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/plugin/VstSampler.h"
#include "sampler/plugin/VstSamplerPatch.h"

namespace {

// Null until setImportSamplerLookup() is called; until then importSamplerOf() answers null and
// nothing that needs a sampler loads.
VstPatchNode::SamplerLookup gSamplerLookup = nullptr;

// A program read for browsing is a program of a root of its own, so it
// reads (and its folders read) as a program of the sampler's tree does.
struct BrowseProgram
{
    // The order of the two members matters: the root is constructed first because the program
    // takes its address, and it is destroyed last.
    explicit BrowseProgram(VstSamplesPool* pool) : root("", nullptr, pool), program("", &root) {}
    VstSamplerPatch root;
    VstSamplerPatch program;
};

std::shared_ptr<VstSamplerPatch> newBrowseProgram(VstSampler& sampler)
{
    // The pointer handed out aims at the inner program but shares ownership of the whole holder,
    // so the root above it lives as long as any copy of that pointer.
    auto holder = std::make_shared<BrowseProgram>(sampler.getSamplesPool());
    return std::shared_ptr<VstSamplerPatch>(holder, &holder->program);
}

// The samples pool's walks kept to one program while it lives.
class PoolRestriction
{
public:
    PoolRestriction(VstSampler& sampler, VstSamplerPatch* program) : pool(sampler.getSamplesPool())
    {
        if (pool)
            pool->setPatch(program);
    }
    ~PoolRestriction()
    {
        // Lifts the restriction altogether instead of restoring an earlier one, so two of these
        // must not overlap on the same pool.
        if (pool)
            pool->setPatch(nullptr);
    }
    PoolRestriction(const PoolRestriction&) = delete;
    PoolRestriction& operator=(const PoolRestriction&) = delete;

private:
    VstSamplesPool* pool;
};

// A file stream from openChunkStream, closed and deleted with this.
class ChunkFile
{
public:
    explicit ChunkFile(VstFileStream* file) : file(file) {}
    ~ChunkFile()
    {
        if (file) {
            file->close();
            file->removeReference();
        }
    }
    // A copy would close the stream and drop its reference a second time.
    ChunkFile(const ChunkFile&) = delete;
    ChunkFile& operator=(const ChunkFile&) = delete;
    VstFileStream* get() const { return file; }

private:
    VstFileStream* file;
};

// Records nest one level per program node above, a bank's programs
// standing at the top like the program of a program file.
int32_t recordDepth(const BrowserNode* node)
{
    // Counts the program nodes above, leaving out the bank. For bank, program, folder, the program
    // gets 0 and the folder 1; a folder directly in a program file gets 1 too. The record walk
    // depends on this number, as only a record at depth 0 may carry a pitch pattern.
    int32_t depth = 0;
    for (const BrowserNode* above = node->getParent(); above && above->isTypeOf(VstPatchNode::kClassName);
         above = above->getParent())
        if (!above->isA(VstBankNode::kClassName))
            ++depth;
    return depth;
}

} // namespace

// ---- VstPatchNode ----

VstPatchNode::VstPatchNode(BrowserNode* parent, const char* name) : BrowserNode(parent, name)
{
    setChildState(kChildrenUnlisted);
}

// The copy shares the loaded program but has its own category fields. A category set through one
// node reaches the shared program, not the pair the other node has already cached.
VstPatchNode::VstPatchNode(const VstPatchNode& other)
    : BrowserNode(other), loadedProgram(other.loadedProgram), category(other.category),
      subCategory(other.subCategory), recordOffset(other.recordOffset)
{
}

VstPatchNode::~VstPatchNode() = default;

tresult VstPatchNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<IImportItem>(this, iid, kIImportItemIID, object) ||
        answerInterface<IProgramItem>(this, iid, kIProgramItemIID, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

void VstPatchNode::setImportSamplerLookup(SamplerLookup lookup)
{
    gSamplerLookup = lookup;
}

// Answers null for a null node, a root of another type, a root without the attribute, or a lookup
// not yet set, so callers have one case to test.
VstSampler* VstPatchNode::importSamplerOf(BrowserNode* node)
{
    auto* root = node ? cmCast<RootNode>(node->getRoot()) : nullptr;
    CmObject* controller = root ? root->getAttribute("ImportController") : nullptr;
    return controller && gSamplerLookup ? gSamplerLookup(controller) : nullptr;
}

void VstPatchNode::getSubNodes(CmContainer& list)
{
    ChunkFile file(openChunkStream());
    if (!file.get())
        return;
    // Declared after the file so that it is destroyed before the stream it reads from is closed.
    VstChunkReader reader(*file.get());
    VstFileStream& stream = *reader.getStream();
    // Taken before the seek below: the voice-group count is found relative to the chunk's start,
    // not to this node's record.
    const int64_t chunkStart = stream.tell();
    const int32_t voiceGroups = chunkVoiceGroups(stream, chunkStart);
    if (stream.seek(recordOffset, 0) != recordOffset)
        return;
    listProgramRecord(stream, this, &list, voiceGroups, recordDepth(this));
}

UBitmap* VstPatchNode::getIcon()
{
    // Unlike recordDepth(), this count includes the bank. A folder in a program file has one node
    // above and gets folderIcon1, the same folder in a bank's program gets folderIcon2; with none
    // or more than four above, folderIcon5 is used.
    int32_t above = 0;
    for (BrowserNode* node = getParent(); node && node->isTypeOf(kClassName); node = node->getParent())
        ++above;
    static const char* const kIcons[] = {"folderIcon5", "folderIcon1", "folderIcon2", "folderIcon3", "folderIcon4"};
    return lookupIcon(above >= 1 && above <= 4 ? kIcons[above] : kIcons[0]);
}

const VstPath* VstPatchNode::getSavedFromPath()
{
    auto* parent = cmCast<VstPatchNode>(getParent());
    return parent ? parent->getSavedFromPath() : nullptr;
}

VstFileStream* VstPatchNode::openChunkStream()
{
    // Climbs until an override opens its file, and ends with null at a parent that is no program
    // node. Each successful call opens a new stream, which the caller must close and release.
    auto* parent = cmCast<VstPatchNode>(getParent());
    return parent ? parent->openChunkStream() : nullptr;
}

// The answer belongs to the node and is read once. Without a sampler or a stream nothing is kept,
// so a later call tries again.
VstSamplerPatch* VstPatchNode::loadProgram()
{
    if (loadedProgram)
        return loadedProgram.get();
    VstSampler* sampler = importSamplerOf(this);
    if (!sampler)
        return nullptr;
    ChunkFile file(openChunkStream());
    if (!file.get())
        return nullptr;
    VstChunkReader reader(*file.get());
    VstFileStream& stream = *reader.getStream();
    // The stream still stands at the chunk's start here; after the seek to the record this
    // position would be wrong.
    const int32_t voiceGroups = chunkVoiceGroups(stream, stream.tell());
    loadedProgram = newBrowseProgram(*sampler);
    // A record that does not read leaves the program empty, and it stays.
    if (stream.seek(recordOffset, 0) != recordOffset ||
        !loadedProgram->readFromStream(stream, voiceGroups, recordDepth(this)))
        loadedProgram = newBrowseProgram(*sampler);
    if (IVsEditor* editor = sampler->getEditorController()) {
        // Must live until the search below is done, so that the search deals with this program's
        // samples alone.
        PoolRestriction restricted(*sampler, loadedProgram.get());
        const VstPath* saved = getSavedFromPath();
        if (saved && !saved->isEmpty())
            sampler->setChunkFilePath(saved->getTextPointer());
        // The saved path was handed to the sampler first; the search itself is given the path of
        // the file that was opened.
        editor->searchInDirectories(file.get()->getPath().getTextPointer(), true);
    }
    return loadedProgram.get();
}

bool VstPatchNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    return importProgramItems(remaining, next, options);
}

bool VstPatchNode::getCategory(int16_t& categoryOut, int16_t& subCategoryOut)
{
    // The sources are tried from cheapest to dearest: the cached pair, the loaded program, then
    // the file through the sampler. kUnknownCategory marks a pair not read yet.
    if (category != kUnknownCategory) {
        categoryOut = category;
        subCategoryOut = subCategory;
        return true;
    }
    if (loadedProgram) {
        category = categoryOut = loadedProgram->category;
        subCategory = subCategoryOut = loadedProgram->subCategory;
        return true;
    }
    const FPath* path = getCategoryPath();
    VstSampler* sampler = path ? importSamplerOf(this) : nullptr;
    if (!sampler)
        return false;
    const bool read = sampler->readWriteProgramCategory(FileNodeOps::pathTextOf(*path).c_str(), categoryOut, subCategoryOut, false);
    category = categoryOut;
    subCategory = subCategoryOut;
    return read;
}

bool VstPatchNode::setCategory(int16_t newCategory, int16_t newSubCategory)
{
    // The node and its loaded program take the new pair before the file is tried, and keep it when
    // false is answered; the result only tells whether the file was written.
    category = newCategory;
    subCategory = newSubCategory;
    if (loadedProgram) {
        loadedProgram->category = newCategory;
        loadedProgram->subCategory = newSubCategory;
    }
    const FPath* path = getCategoryPath();
    VstSampler* sampler = path ? importSamplerOf(this) : nullptr;
    if (!sampler)
        return false;
    // Copies, because the call takes both values by reference; its last argument, false in
    // getCategory(), selects writing.
    int16_t writtenCategory = newCategory, writtenSubCategory = newSubCategory;
    if (!sampler->readWriteProgramCategory(FileNodeOps::pathTextOf(*path).c_str(), writtenCategory, writtenSubCategory, true))
        return false;
    // Reached only after the file was written, so the database does not get ahead of the file.
    AutoBrowseDB::updateFileCategory(*path, newCategory, newSubCategory);
    return true;
}

void VstPatchNode::addLoadedProgramChildren(CmContainer& list, const std::shared_ptr<VstSamplerPatch>& program,
                                            BrowserNode* owner)
{
    if (!program)
        return;
    // Children of a bank become VstPatchProgramNode, which answers ICategoryNode; elsewhere they
    // are plain folders.
    const bool inBank = owner && owner->isA(VstBankNode::kClassName);
    for (int32_t c = 0; c < program->getChildCount(); ++c) {
        VstSamplerPatch* child = program->getChild(c);
        const char* name = child->getName().c_str();
        VstPatchNode* node = inBank ? new VstPatchProgramNode(owner, name) : new VstPatchNode(owner, name);
        // Each child node points at its own sub-program but shares ownership of the whole tree, so
        // it stays valid when the owner node resets its pointer.
        node->setLoadedProgram(std::shared_ptr<VstSamplerPatch>(program, child));
        appendNew(list, node);
    }
    for (int32_t z = 0; z < program->getSampleCount(); ++z) {
        // One byte longer than the name field and zeroed, so a name that fills the field still
        // ends in a null.
        char name[sizeof(VstSample::name) + 1] = {};
        program->getSample(z)->getName(name);
        // The index is the zone's place in its program, the same numbering the record walk gives
        // its sample nodes.
        appendNew(list, new VstSampleNode(owner, name, z));
    }
}

// ---- VstPatchProgramNode ----

tresult VstPatchProgramNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<ICategoryNode>(this, iid, kICategoryNodeIID, object))
        return kResultOk;
    return VstPatchNode::queryInterface(iid, object);
}

UBitmap* VstPatchProgramNode::getIcon()
{
    return lookupIcon("icon.fxp");
}

// ---- VstFileNode ----

VstFileNode::VstFileNode(BrowserNode* parent, FPath* path)
    : FileNodeBase<VstPatchNode>(path, parent, path ? path->getName().text() : "")
{
    setChildState(kChildrenUnlisted);
}

// The way for kinds without a record walk: the file is loaded in full into a fresh program and the
// nodes are made from that. Program and bank nodes override it.
void VstFileNode::getSubNodes(CmContainer& list)
{
    VstSampler* sampler = getPath() ? importSamplerOf(this) : nullptr;
    if (!sampler)
        return;
    // Lets go of the former program before the next is made; child nodes from an earlier listing
    // may still hold it.
    loadedProgram.reset();
    loadedProgram = newBrowseProgram(*sampler);
    {
        PoolRestriction restricted(*sampler, loadedProgram.get());
        const VstPathFromFNPath filePath(getPath());
        loadFileInto(filePath, *loadedProgram, *sampler);
        // Listing needs the zones, not their audio.
        loadedProgram->unloadSamples(nullptr, true);
    }
    addLoadedProgramChildren(list, loadedProgram, this);
}

// ---- VstProgramNode ----

VstProgramNode::VstProgramNode(BrowserNode* parent, FPath* path) : VstFileNode(parent, path)
{
    // When no name without extension can be had, the full file name set by the base constructor
    // stays.
    FString name;
    if (path && path->getNameWithoutExtension(name))
        setName(name.text());
}

tresult VstProgramNode::queryInterface(const FUID& iid, void** object)
{
    if (answerInterface<ICategoryNode>(this, iid, kICategoryNodeIID, object))
        return kResultOk;
    return VstFileNode::queryInterface(iid, object);
}

void VstProgramNode::getSubNodes(CmContainer& list)
{
    // Stays false when the file does not open, so an unreadable file is reported just like a
    // damaged record. The inner block closes the file before anything is reported.
    bool whole = false;
    {
        ChunkFile file(openProgramFile(*this));
        if (file.get()) {
            VstChunkReader reader(*file.get());
            VstFileStream& stream = *reader.getStream();
            // The program's record begins at the chunk's start; loadProgram() later seeks to this
            // offset.
            recordOffset = int32_t(stream.tell());
            listProgramRecord(stream, this, &list, 16, 0, &whole);
            // Relies on the walk having left the stream right behind the record, where the path's
            // record follows. Any former path is cleared first, so a file without one leaves it
            // empty.
            readSavedFromPath(*this, stream);
        }
    }
    if (whole) {
        // A good read rearms the message, so damage that appears later is told again.
        damageTold = false;
        return;
    }
    // As a damaged bank: told once for the node, and opened by itself later again.
    if (damageTold)
        return;
    damageTold = !BrowserOpenFailures::isGathering();
    const FPath* file = getPath();
    BrowserOpenFailures::report(file ? file->getName().text() : getName().text(),
                                translateText("Error: the program is damaged, cut short or not one of Tessel's"), this);
}

UBitmap* VstProgramNode::getIcon()
{
    return lookupIcon("icon.fxp");
}

bool VstProgramNode::getInfoText(FString& text)
{
    FileNodeOps::getInfoText(getPath(), text);
    int16_t pair[2] = {0, 0};
    // On false the text already holds the file's own information; only the category line is left
    // out.
    if (!getCategory(pair[0], pair[1]))
        return false;
    const VsPatchCategory code{pair[0], pair[1]};
    const char* name = VsPatchCategoryIndex::getCategoryName(code, false);
    const char* subName = VsPatchCategoryIndex::getSubCategoryName(code, false);
    if (name && subName) {
        FString line;
        line.printf("\nCategory: %s - %s", name, subName);
        text.append(line.text());
    }
    return true;
}

VstFileStream* VstProgramNode::openChunkStream()
{
    return openProgramFile(*this);
}

bool VstProgramNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    return importFileItems(remaining, next, options);
}

bool VstProgramNode::loadFileInto(const VstPath& path, VstSamplerPatch& program, VstSampler& sampler)
{
    // The sampler loads by slot number, so the program is looked up among its slots; one that is
    // not there is refused and nothing is loaded.
    for (int32_t p = 0; p < VstSampler::kNumPrograms; ++p)
        if (sampler.getProgramPatch(p) == &program)
            return sampler.loadProgramFile(path.getTextPointer(), p, false);
    return false;
}

// ---- VstBankNode ----

VstBankNode::VstBankNode(BrowserNode* parent, FPath* path) : VstFileNode(parent, path)
{
    FString name;
    if (path && path->getNameWithoutExtension(name))
        setName(name.text());
}

void VstBankNode::getSubNodes(CmContainer& list)
{
    bool whole = false;
    {
        ChunkFile file(openBankFile(*this));
        if (file.get()) {
            VstChunkReader reader(*file.get());
            // Programs appended before the walk failed stay in the list. If the fourth record of a
            // bank is damaged, three nodes remain and, with a list that began empty, the message
            // below says 3.
            whole = listBankPrograms(*reader.getStream(), *this, list);
        }
    }
    if (whole) {
        damageTold = false;
        return;
    }
    // Told once for the node, not on every listing of its children; a
    // walk's list names it too, and opened by itself later it still says why.
    if (damageTold)
        return;
    damageTold = !BrowserOpenFailures::isGathering();
    std::string why = translateText("Error: the bank is damaged, cut short or not one of Tessel's");
    if (list.count() > 0)
        why += "\n" + std::string(fillPlaceholder(translateText("The browser lists the %d programs before the damage."),
                                                   int64_t(list.count()))
                                       .text());
    const FPath* file = getPath();
    BrowserOpenFailures::report(file ? file->getName().text() : getName().text(), why.c_str(), this);
}

UBitmap* VstBankNode::getIcon()
{
    return lookupIcon("icon.fxb");
}

VstFileStream* VstBankNode::openChunkStream()
{
    return openBankFile(*this);
}

bool VstBankNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    return importBankItem(remaining, next, options);
}

bool VstBankNode::loadFileInto(const VstPath& path, VstSamplerPatch& program, VstSampler& sampler)
{
    // The bank's first program goes into the program.
    VstSamplerPatch* list[VstSampler::kNumPrograms] = {&program};
    // The array's other entries are null, so the given program is the only target.
    return sampler.loadBankFile(path.getTextPointer(), list);
}

// ---- Tamba4ScriptNode ----

Tamba4ScriptNode::Tamba4ScriptNode(BrowserNode* parent, FPath* path) : VstFileNode(parent, path) {}

bool Tamba4ScriptNode::importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options)
{
    return importFileItems(remaining, next, options);
}

bool Tamba4ScriptNode::loadFileInto(const VstPath& path, VstSamplerPatch& program, VstSampler& sampler)
{
    VstSamplerPatch::KeyPlacement placement;
    int32_t count = 0;
    program.importFile(path, placement, true, count, false, &sampler);
    // Success is judged by the count, which starts at zero: an import that counts nothing answers
    // false.
    return count > 0;
}

// ---- the file kinds ----

namespace {

BrowserNode* makeBankNode(BrowserNode* parent, FPath* path)
{
    return new VstBankNode(parent, path);
}

BrowserNode* makeProgramNode(BrowserNode* parent, FPath* path)
{
    return new VstProgramNode(parent, path);
}

// The table's check passes files it cannot open itself, such as those
// inside content archives: those are read through the sampler's streams,
// and a text that is no sample script stays a plain file.
bool readsAsOtherText(const FPath* path)
{
    // False means "make a script node", also for a null path, an FNPath and a file that does not
    // open; true needs a file that was opened and did not start with the tag.
    if (!path || path->isTypeOf("FNPath"))
        return false;
    const VstPathFromFNPath filePath(path);
    VstFileStream stream(&filePath);
    if (!stream.open(kVstStreamRead))
        return false;
    static constexpr char kTag[] = "vst samples";
    // Eleven bytes, the tag without its terminating null. A file of ten bytes fails readAll() and
    // so counts as other text, as does one with the tag in capitals or behind a leading blank.
    char head[sizeof kTag - 1] = {};
    const bool script = stream.readAll(head, sizeof head) && std::memcmp(head, kTag, sizeof head) == 0;
    stream.close();
    return !script;
}

BrowserNode* makeScriptNode(BrowserNode* parent, FPath* path)
{
    if (readsAsOtherText(path))
        return new FileNode(parent, path);
    return new Tamba4ScriptNode(parent, path);
}

} // namespace

// The calls are chained, so the first one that fails keeps the later kinds from being registered.
bool registerVstPatchFileKinds()
{
    // The kinds' content checks stay the table's.
    return FileNode::setFileKindFactory(FileNode::kEffectBank, &makeBankNode, nullptr) &&
           FileNode::setFileKindFactory(FileNode::kEffectProgram, &makeProgramNode, nullptr) &&
           FileNode::setFileKindFactory(FileNode::kSampleScript, &makeScriptNode, nullptr);
}

namespace {
FInitializer gVstPatchNodeHook(&registerVstPatchFileKinds, "VstPatchNode");
} // namespace
