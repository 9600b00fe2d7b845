#pragma once
// Browser nodes of foreign sources: a foreign file, a disk image or a drive
// opens into volumes and folders, a folder into items, an item or file into
// programs, a program into sub-folders and voices. Every level reads through
// the one importer of its source.
//
// Lifetimes: the importer belongs to a holder that the top node of the source
// and its copies share. Each node of a source also holds a reference to its
// parent node (when that is a node of the same kind), so the chain up to the
// top node, its importer and the programs loaded below it outlive every node
// still held somewhere (a drag's import list, a tree entry) even after the
// browser let go of the top node.

#include <cstdint>
#include <string>

#include "framework/core/FString.h"
#include "sampler/browser/BrowserNode.h"
#include "sampler/browser/FileNodeBase.h"
#include "sampler/browser/IImportItem.h"
#include "sampler/import/UsfImportRun.h"

class CmContainer;
class FMessage;
class UsfBankBase;
class UsfImport;
class UsfProg;
class UsfVoice;

// The importer of one source, owned here and shared by counted references.
class UsfImporterHolder : public CmObject
{
    CM_DECLARE_CLASS(UsfImporterHolder, CmObject)

public:
    explicit UsfImporterHolder(UsfImport* importer = nullptr) : importer(importer) {}
    UsfImporterHolder(const UsfImporterHolder&) = delete;
    UsfImporterHolder& operator=(const UsfImporterHolder&) = delete;
    ~UsfImporterHolder() override;

    UsfImport* get() const { return importer; }
    // Deletes the held importer and keeps the new one.
    void reset(UsfImport* next = nullptr);
    // Whether the last opening of the source succeeded: until then the
    // importer's format fields are only defaults.
    bool isOpened() const { return opened; }
    void setOpened(bool value) { opened = value; }
    // Whether the user was told why the source does not open.
    bool wasFailureTold() const { return failureTold; }
    void setFailureTold(bool value) { failureTold = value; }

private:
    UsfImport* importer;
    bool opened = false;
    bool failureTold = false;
};

class UsfBaseNode : public BrowserNode
{
    CM_DECLARE_CLASS(UsfBaseNode, BrowserNode)

public:
    // The holder (may be null) gets a reference of the node.
    UsfBaseNode(BrowserNode* parent, const char* name, UsfBankBase* holder);
    UsfBaseNode(const UsfBaseNode& other);
    UsfBaseNode& operator=(const UsfBaseNode&) = delete;
    ~UsfBaseNode() override;

    int32_t notify(FMessage& message) override { return 0; }
    // Folders, then items of the place the node opens in its importer.
    void getSubNodes(CmContainer& list) override;
    bool getInfoText(FString& text) override;
    bool keepsChildrenOnRefresh() const override { return bankHolder != nullptr; }
    void setParent(BrowserNode* node) override;

    virtual UsfImport* getImporter();
    // Makes the node's place (folder, item, program) current in the importer.
    virtual bool openInImporter() { return true; }
    virtual int32_t getUsfFileType();
    virtual void getSourcePath(FString& out) {}

    UsfBankBase* getBankHolder() const { return bankHolder; }
    UsfBaseNode* getUsfParent() const;

    // Appends " - " (when the text is not empty) and the importer's description.
    void appendImporterDescription(FString& text);
    static void appendPart(FString& text, const char* part);
    // The skin bitmap a node of this kind shows; null: the path's own icon.
    virtual const char* getIconName() { return nullptr; }

protected:
    void setBankHolder(UsfBankBase* holder);

    UsfBankBase* bankHolder = nullptr;

private:
    void holdParent(BrowserNode* node);
    UsfBaseNode* heldParent = nullptr;
};

// A foreign file: Kurzweil, SoundFont, GigaStudio, EXS24, Kontakt.
class UsfFileNode : public FileNodeBase<UsfBaseNode>, public IImportItem, public IProgramItem
{
    CM_DECLARE_CLASS(UsfFileNode, UsfBaseNode)
    BROWSER_NODE_UNKNOWN(UsfBaseNode)

public:
    // Takes over the reference to the path.
    UsfFileNode(BrowserNode* parent, FPath* path);
    UsfFileNode(const UsfFileNode& other);
    UsfFileNode& operator=(const UsfFileNode&) = delete;
    ~UsfFileNode() override;

    UsfImport* getImporter() override;
    bool openInImporter() override;
    int32_t getUsfFileType() override;
    void getSourcePath(FString& out) override;
    void getSubNodes(CmContainer& list) override;
    UBitmap* getIcon() override;
    const char* getIconName() override;
    bool getInfoText(FString& text) override;

    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

    // The type code of a path by its extension; 0 for none of the foreign kinds.
    static int32_t fileTypeOfPath(const FPath* path);

protected:
    UsfImporterHolder* importerHolder;
};

// A disk-image file that holds a sampler disk.
class UsfImageFileNode : public UsfFileNode
{
    CM_DECLARE_CLASS(UsfImageFileNode, UsfFileNode)

public:
    UsfImageFileNode(BrowserNode* parent, FPath* path);
    UsfImageFileNode(const UsfImageFileNode& other);
    ~UsfImageFileNode() override;

    UsfImport* getImporter() override;
    bool openInImporter() override;
    void getSourcePath(FString& out) override;
    void getSubNodes(CmContainer& list) override { UsfBaseNode::getSubNodes(list); }
    const char* getIconName() override { return "discDriveIcon"; }
    UBitmap* getIcon() override { return lookupIcon(getIconName()); }
    const FString& getFormatLabel() const { return formatLabel; }

private:
    FString formatLabel;
};

// A drive that holds a sampler disc.
class UsfDeviceNode : public UsfBaseNode, public IImportItem, public IProgramItem
{
    CM_DECLARE_CLASS(UsfDeviceNode, UsfBaseNode)
    BROWSER_NODE_UNKNOWN(UsfBaseNode)

public:
    static constexpr int32_t kEjectTag = 100;

    // Owns the importer from here on.
    UsfDeviceNode(BrowserNode* parent, UsfImport* importer, const char* driveText);
    UsfDeviceNode(const UsfDeviceNode& other);
    UsfDeviceNode& operator=(const UsfDeviceNode&) = delete;
    ~UsfDeviceNode() override;

    UsfImport* getImporter() override;
    bool openInImporter() override;
    void getSourcePath(FString& out) override { out = driveText; }
    bool keepsChildrenOnRefresh() const override;
    const char* getIconName() override { return "discDriveIcon"; }
    UBitmap* getIcon() override { return lookupIcon(getIconName()); }
    // "MenuSelect" with tag 100 ejects the disc.
    int32_t notify(FMessage& message) override;
    // Ejects the medium and lets go of the importer: the nodes below can no
    // longer reach one.
    void eject();

    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

private:
    UsfImporterHolder* importerHolder;
    FString driveText;
};

// A folder (volume, partition, directory) of a disk source.
class UsfFolderNode : public UsfBaseNode, public IImportItem, public IProgramItem
{
    CM_DECLARE_CLASS(UsfFolderNode, UsfBaseNode)
    BROWSER_NODE_UNKNOWN(UsfBaseNode)

public:
    UsfFolderNode(BrowserNode* parent, const char* name, UsfBankBase* holder);
    UsfFolderNode(const UsfFolderNode& other) = default;

    void getSourcePath(FString& out) override;
    bool openInImporter() override;
    const char* getIconName() override;
    UBitmap* getIcon() override { return lookupIcon(getIconName()); }
    bool getInfoText(FString& text) override;

    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;
};

// An item of a disk folder that holds programs.
class UsfDiscFileNode : public UsfFolderNode
{
    CM_DECLARE_CLASS(UsfDiscFileNode, UsfFolderNode)

public:
    UsfDiscFileNode(BrowserNode* parent, const char* name, UsfBankBase* holder) : UsfFolderNode(parent, name, holder) {}
    UsfDiscFileNode(const UsfDiscFileNode& other) = default;

    bool openInImporter() override;
    void getSubNodes(CmContainer& list) override;
};

// One program of a file or disk item.
class UsfProgramNode : public UsfBaseNode, public IImportItem, public IProgramItem
{
    CM_DECLARE_CLASS(UsfProgramNode, UsfBaseNode)
    BROWSER_NODE_UNKNOWN(UsfBaseNode)

public:
    UsfProgramNode(BrowserNode* parent, const char* name, int32_t programIndex, UsfBankBase* holder);
    UsfProgramNode(const UsfProgramNode& other) = default;

    const char* getTypeName() const override { return "Program"; }
    const char* getIconName() override { return encrypted ? "protectedProgramIcon" : "programIcon"; }
    UBitmap* getIcon() override { return lookupIcon(getIconName()); }
    // Loads the program on first use; a failed load is tried again next time.
    bool openInImporter() override;
    void getSubNodes(CmContainer& list) override;
    bool getInfoText(FString& text) override;

    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

    UsfProg* getProgram() const { return program; }
    bool isEncrypted() const { return encrypted; }
    // Why the last load brought nothing ("" after a load that did).
    const std::string& getLoadFailure() const { return loadFailure; }
    int32_t getProgramIndex() const { return programIndex; }
    // Loads the program and readies its tree for showing and importing.
    UsfProg* loadPrepared();

protected:
    int32_t programIndex;
    UsfProg* program = nullptr;
    bool encrypted = false;
    bool prepared = false;
    std::string loadFailure;
};

// A sub-folder of a loaded program's tree.
class UsfProgramFolderNode : public UsfProgramNode
{
    CM_DECLARE_CLASS(UsfProgramFolderNode, UsfProgramNode)

public:
    UsfProgramFolderNode(BrowserNode* parent, const char* name, UsfProg* treeNode, UsfBankBase* holder);
    UsfProgramFolderNode(const UsfProgramFolderNode& other) = default;

    bool openInImporter() override { return true; }
    void getSourcePath(FString& out) override;
    const char* getIconName() override;
    void getSubNodes(CmContainer& list) override;
};

// One voice of a loaded program: one zone to be.
class UsfSampleNode : public UsfBaseNode, public ISampleNode, public IImportItem
{
    CM_DECLARE_CLASS(UsfSampleNode, UsfBaseNode)
    BROWSER_NODE_UNKNOWN(UsfBaseNode)

public:
    UsfSampleNode(BrowserNode* parent, const char* name, int32_t sampleIndex, UsfProg* modelNode);
    UsfSampleNode(const UsfSampleNode& other) = default;

    const char* getTypeName() const override { return "Sample"; }
    const char* getIconName() override { return "sampleIcon"; }
    UBitmap* getIcon() override { return lookupIcon(getIconName()); }
    bool openInImporter() override;

    bool getSampleInfo(SampleInfo& info) override;
    bool playPreview(VstSampler* sampler, float position, float volume, bool loop) override;
    void releaseSample(VstSampler* sampler) override {}

    bool importTo(CmContainer& remaining, CmContainer& next, ImportOptions& options) override;

    int32_t getSampleIndex() const { return sampleIndex; }
    UsfProg* getModelNode() const { return modelNode; }

private:
    static bool readOutsideFileInfo(UsfVoice& voice, SampleInfo& info);

    int32_t sampleIndex;
    UsfProg* modelNode;
};

// Node builders: each appends new nodes in order, with the given parent and holder.
void addUsfFolderNodes(UsfImport* importer, CmContainer& list, BrowserNode* parent, UsfBankBase* holder);
void addUsfItemNodes(UsfImport* importer, CmContainer& list, BrowserNode* parent, UsfBankBase* holder);
void addUsfProgramNodes(UsfImport* importer, CmContainer& list, BrowserNode* parent, UsfBankBase* holder);
void addUsfSampleNodes(UsfProg* treeNode, CmContainer& list, BrowserNode* parent);
void addUsfProgramChildren(UsfProg* treeNode, CmContainer& list, BrowserNode* parent, UsfBankBase* holder);

// Program nodes among the children of `node`, at any depth.
void collectUsfProgramNodes(BrowserNode* node, CmContainer& programs);

// The foreign file kinds of the browser's table and the framework's file types.
bool registerUsfFileKinds();
bool isSamplerDiskImage(const FPath& path);
