#pragma once
// The sampler's own program-holding files in the browser. An FXP file lists
// the zones and sub-programs of its program, an FXB file its programs, and
// each program its zones and sub-programs again; a sample script ("vst
// samples") lists what its import makes. Listings read the files' records
// themselves (names, counts and positions only); a program is read into a
// program object of its own only when its zones are needed (loadProgram).

#include <cstdint>
#include <memory>

#include "sampler/browser/FileNodeBase.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/files/VstPath.h"

class CmObject;
class VstFileStream;
class VstSampler;
class VstSamplerPatch;

// One program of a program or bank file, and the base of the file nodes.
class VstPatchNode : public BrowserNode, public IImportItem, public ICategoryNode, public IProgramItem
{
    CM_DECLARE_CLASS(VstPatchNode, BrowserNode)
    BROWSER_NODE_UNKNOWN(BrowserNode)

public:
    static constexpr int16_t kUnknownCategory = -100;

    VstPatchNode(BrowserNode* parent, const char* name);
    // Shares the loaded program.
    VstPatchNode(const VstPatchNode& other);
    VstPatchNode& operator=(const VstPatchNode&) = delete;
    ~VstPatchNode() override;

    // The zones and sub-programs of the node's record, read from its file.
    void getSubNodes(CmContainer& list) override;
    // "folderIcon1".."folderIcon5" by the number of program nodes above.
    UBitmap* getIcon() override;
    const char* getTypeName() const override { return "Program"; }

    // The path the file's program or bank was saved with (the parent's
    // answer for a program inside a file); null when there is none.
    virtual const VstPath* getSavedFromPath();
    // A stream at the chunk of the file that holds the node, owned by the
    // caller (who closes and deletes it); null when there is none.
    virtual VstFileStream* openChunkStream();

    // The node's program, read once from its record (an empty program when
    // the record does not read); null without an import page controller
    // under the root or without a file. Owned by the node.
    VstSamplerPatch* loadProgram();
    VstSamplerPatch* getLoadedProgram() const { return loadedProgram.get(); }
    // A program this node shares with whatever else holds it.
    void setLoadedProgram(std::shared_ptr<VstSamplerPatch> program) { loadedProgram = std::move(program); }

    // The position of the program's record in the decoded chunk of its file.
    int32_t getRecordOffset() const { return recordOffset; }
    void setRecordOffset(int32_t offset) { recordOffset = offset; }

    // IImportItem: the programs of the dropped program nodes go into programs of the sampler.
    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;
    // ICategoryNode (answered by the program nodes that have a category).
    bool getCategory(int16_t& category, int16_t& subCategory) override;
    bool setCategory(int16_t category, int16_t subCategory) override;

    // The sampler of the import page's controller that the node's root keeps
    // as "ImportController"; the controller's module installs the lookup.
    using SamplerLookup = VstSampler* (*)(CmObject* controller);
    static void setImportSamplerLookup(SamplerLookup lookup);
    static VstSampler* importSamplerOf(BrowserNode* node);

protected:
    // Appends the sub-programs and zones of a loaded program, program nodes
    // of the owner's kind sharing the program.
    static void addLoadedProgramChildren(CmContainer& list, const std::shared_ptr<VstSamplerPatch>& program,
                                         BrowserNode* owner);
    // The file's path for the category's read and write; null for a program inside a file.
    virtual const FPath* getCategoryPath() const { return nullptr; }

    std::shared_ptr<VstSamplerPatch> loadedProgram;
    int16_t category = kUnknownCategory;
    int16_t subCategory = 0;
    int32_t recordOffset = 0;
};

// One program of a bank file.
class VstPatchProgramNode : public VstPatchNode
{
    CM_DECLARE_CLASS(VstPatchProgramNode, VstPatchNode)
    BROWSER_NODE_UNKNOWN(VstPatchNode)

public:
    using VstPatchNode::VstPatchNode;
    VstPatchProgramNode(const VstPatchProgramNode& other) = default;

    UBitmap* getIcon() override;
};

// A file of the sampler's own that holds programs.
class VstFileNode : public FileNodeBase<VstPatchNode>
{
    CM_DECLARE_CLASS(VstFileNode, VstPatchNode)

public:
    // Takes over the caller's reference to the path; named after it.
    VstFileNode(BrowserNode* parent, FPath* path);
    VstFileNode(const VstFileNode& other) = default;

    // Loads the file into a program of its own and lists that program.
    void getSubNodes(CmContainer& list) override;
    const VstPath* getSavedFromPath() override { return &savedFromPath; }
    VstPath& savedFromPathField() { return savedFromPath; }

    // Loads the file into a program through the sampler.
    virtual bool loadFileInto(const VstPath& path, VstSamplerPatch& program, VstSampler& sampler) { return false; }

protected:
    const FPath* getCategoryPath() const override { return getPath(); }

    VstPath savedFromPath;
};

// An FXP program file.
class VstProgramNode : public VstFileNode
{
    CM_DECLARE_CLASS(VstProgramNode, VstFileNode)
    BROWSER_NODE_UNKNOWN(VstFileNode)

public:
    // Named after the file without its extension.
    VstProgramNode(BrowserNode* parent, FPath* path);
    VstProgramNode(const VstProgramNode& other) = default;

    void getSubNodes(CmContainer& list) override;
    UBitmap* getIcon() override;
    const char* getTypeName() const override { return "Tessel fxp"; }
    // The file's text and, with a known category, "Category: <name> - <name>".
    bool getInfoText(FString& text) override;
    VstFileStream* openChunkStream() override;
    bool loadFileInto(const VstPath& path, VstSamplerPatch& program, VstSampler& sampler) override;
    // Dropped, the file goes through the editor's loader with the audio and script files.
    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

private:
    bool damageTold = false;
};

// An FXB bank file.
class VstBankNode : public VstFileNode
{
    CM_DECLARE_CLASS(VstBankNode, VstFileNode)

public:
    // Named after the file without its extension.
    VstBankNode(BrowserNode* parent, FPath* path);
    VstBankNode(const VstBankNode& other) = default;

    void getSubNodes(CmContainer& list) override;
    UBitmap* getIcon() override;
    const char* getTypeName() const override { return "Tessel fxb"; }
    VstFileStream* openChunkStream() override;
    bool loadFileInto(const VstPath& path, VstSamplerPatch& program, VstSampler& sampler) override;
    // Dropped, the first bank becomes the sampler's bank and the rest of the drop stays out.
    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

private:
    // The user was told that the bank cannot be listed whole.
    bool damageTold = false;
};

// A sample script of the two drum-machine instruments.
class Tamba4ScriptNode : public VstFileNode
{
    CM_DECLARE_CLASS(Tamba4ScriptNode, VstFileNode)

public:
    Tamba4ScriptNode(BrowserNode* parent, FPath* path);
    Tamba4ScriptNode(const Tamba4ScriptNode& other) = default;

    const char* getTypeName() const override { return "Tamba4/Tamba9 Script"; }
    VstFileStream* openChunkStream() override { return nullptr; }
    bool loadFileInto(const VstPath& path, VstSamplerPatch& program, VstSampler& sampler) override;
    // Dropped, the script goes through the editor's loader with the audio and program files.
    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;
};

// Kinds "fxb", "fxp" and the sample script of the file-kind list.
bool registerVstPatchFileKinds();
