#pragma once
// The XML object archive: the text form of an attribute set and of every
// framework object the set reaches. Objects store themselves into attribute
// sets; each is written in full where it is first met and as its ID
// afterwards. Reading gives sets whose object values are archive wrappers
// (FXmlInstance, FXmlReference) that make the objects by class name when
// first asked.
//
// Two document shapes: the single-set document (writeXmlArchive /
// readXmlArchive) of the settings files, and the root-list document
// (writeXmlDocument / readXmlDocument) with named root objects and named
// roots. The object-file operations keep these documents in the
// application's settings folder with an "_old" backup while writing.
//
// Every value that is written reads back unchanged; a value the reader could
// not take back (a text whose escaped form is too long for an attribute)
// makes the write fail instead.

#include <cstdint>
#include <vector>

#include "framework/core/CmArray.h"
#include "framework/foundation/FXmlParser.h"

class CmHashTable;
class CmLinkedList;
class CmObject;
class FAttributes;
class FByteBuffer;
class FFileType;
class FMemoryStream;
class FNPath;
class FStream;
class FXmlReference;
class FXmlInstance;

class FObjectArchiveContext
{
public:
    // The stream is borrowed.
    FObjectArchiveContext(FStream* stream, bool writing);
    virtual ~FObjectArchiveContext();
    FObjectArchiveContext(const FObjectArchiveContext&) = delete;
    FObjectArchiveContext& operator=(const FObjectArchiveContext&) = delete;

    // Borrowed: the caller keeps the object alive until the write is done.
    bool addRootObject(const char* name, CmObject* object);
    bool addRoot(const char* name, CmObject* object);
    // After a read: the object of the root-objects entry (made on first use),
    // with a reference added; null when absent or not of the class named.
    CmObject* getRootObject(const char* name, const char* className = nullptr);
    // After a read: the object restored from the roots entry; false without one.
    bool restoreRoot(const char* name, CmObject* object);

    FStream* getStream() const { return stream; }
    bool isWriting() const { return writing; }
    // name -> object entries; null until first used.
    FAttributes* getRootObjects() const { return rootObjects; }
    FAttributes* getRoots() const { return roots; }
    FAttributes** rootObjectsSlot() { return &rootObjects; }
    FAttributes** rootsSlot() { return &roots; }

private:
    FAttributes* rootObjects = nullptr;
    FAttributes* roots = nullptr;
    FStream* stream;
    bool writing;
};

// What the content being read belongs to.
struct FXmlReadState
{
    enum Mode : int32_t
    {
        kObject = 0, // an obj element or a root block: an FAttributes
        kMember = 1, // a member: an FAttributes
        kBinary = 2, // a bin: an FMemoryStream
        kIntList = 3,
        kFloatList = 4,
        kStringList = 5,
        kObjectList = 6,
        kSubList = 7,
        kSubListItem = 8, // an item of a sub-list: an FAttributes
        kDocument = 9,    // the document element; documentName is expected
    };

    int32_t mode = kDocument;
    CmObject* object = nullptr; // borrowed
    const char* documentName = nullptr;
    int32_t nibbleCount = 0;
    uint8_t nibbles[2] = {};
};

class FXmlArchiveReader : public FXmlParser
{
public:
    // Deepest element nesting read (the writer never goes deeper).
    static constexpr int32_t kMaxLevel = 1000;

    // A root-list read: root references go to *rootObjectsSlot, root blocks
    // to *rootsSlot (lists made when absent).
    FXmlArchiveReader(FObjectArchiveContext* context, FStream* stream, FAttributes** rootObjectsSlot,
                      FAttributes** rootsSlot);
    // A single-set read into the target.
    FXmlArchiveReader(FObjectArchiveContext* context, FStream* stream, FAttributes* target);
    ~FXmlArchiveReader() override;

    bool startElement(const char* name, CmArray& attributes, bool isEmpty, void* context) override;
    bool endElement(const char* name, void* context) override;
    void characters(const char* text, int32_t length, void* context) override;

    // Every reference made while reading gets the instance of its ID as target.
    void resolveReferences();
    // Whether the document element was met.
    bool hasReadDocument() const { return documentSeen; }

private:
    bool readXmlArchiveElement(const char* name, CmArray& attributes, bool isEmpty, FXmlReadState& state);
    bool readContent(int32_t mode, CmObject* object);
    bool readItem(CmArray& attributes, bool isEmpty, FXmlReadState& state);
    bool readObject(CmArray& attributes, bool isEmpty, FXmlReadState& state, FAttributes* target);
    bool readRoot(CmArray& attributes, bool isEmpty);
    // A reference made with it, pending its target until the document ends.
    FXmlReference* newReference(int64_t id);

    FAttributes** rootObjectsSlot = nullptr;
    FAttributes** rootsSlot = nullptr;
    FAttributes* target = nullptr;
    FObjectArchiveContext* context;
    CmHashTable* ids;
    CmLinkedList* pending;
    // Every object read gets a node, numbered in document order; a reference
    // belongs to the innermost object around it. Resolving looks at the
    // whole graph so that no loop of held objects is made.
    std::vector<FXmlInstance*> nodes;      // null where the object could not be made
    std::vector<int32_t> nodeParents;      // containing node, or -1
    std::vector<int32_t> openNodes;        // objects whose content is being read
    std::vector<int32_t> referenceOwners;  // per pending reference, in order
    int32_t level = 0;
    bool documentSeen = false;
};

// ---- Writing (true when the whole document was written) ----
bool writeXmlArchive(FObjectArchiveContext& context, const char* documentName, FAttributes& attributes);
bool writeXmlDocument(FObjectArchiveContext& context, const char* documentName);
// The elements of one set at `level`. `written` lists objects written in full
// (no references held); `deferred` holds a reference on each object queued.
bool writeXmlAttributes(FObjectArchiveContext& context, FAttributes& attributes, CmHashTable& written,
                        CmLinkedList& deferred, int32_t level);
// One inline obj element; `name` may be null.
bool writeXmlObject(FObjectArchiveContext& context, CmObject* object, CmHashTable& written, CmLinkedList& deferred,
                    int32_t level, const char* name);
// Nothing for an empty text; else `level` times three spaces, the text and CR LF.
bool writeIndentedLine(FStream& stream, const char* text, int32_t level);
bool writeIndentedBuffer(FStream& stream, const FByteBuffer& line, int32_t level);

// ---- Reading ----
bool readXmlArchive(FObjectArchiveContext& context, const char* documentName, FAttributes& target);
bool readXmlDocument(FObjectArchiveContext& context, const char* documentName);
// Reads the single-set document and restores the object from it.
bool loadObjectFromStream(FStream& stream, const char* documentName, CmObject& object);

// ---- Object files (names relative to the settings folder) ----
// "Quillmark XML File", Mac type "TEXT", extension "xml".
const FFileType& getObjectFileType();

bool saveObjectToFile(const char* fileName, const char* documentName, CmObject& object, bool askBeforeReplacing);
bool saveAttributesToFile(const char* fileName, const char* documentName, FAttributes& attributes,
                          bool askBeforeReplacing);
// Tells the user (through the alert hook) that the object file could not be saved.
void reportObjectFileNotSaved(const char* fileName);
bool loadObjectFromFile(const char* fileName, const char* documentName, CmObject& object);
bool loadAttributesFromFile(const char* fileName, const char* documentName, FAttributes& attributes);

// The stream to write the document to (its content reaches the disk in
// closeObjectFileForSave), or null: a refused replace question, or an
// existing file that could not be moved to its backup. `backup` receives the
// backup path (release it through finishObjectFileSave) or null.
FStream* openObjectFileForSave(const char* fileName, bool askBeforeReplacing, FNPath*& backup);
// Writes the stream's content as the file (write-then-rename) and releases
// the stream; false when the file could not be written.
bool closeObjectFileForSave(FStream* stream, const char* fileName);
// Success drops the backup; failure removes the new file and gives the
// backup the file's name again. Releases the backup path; the success flag.
bool finishObjectFileSave(bool success, const char* fileName, FNPath* backup);
// The file from the settings folder, else from the program folder; null when
// neither can be read. Release the stream when done.
FStream* openObjectFileForLoad(const char* fileName);
bool removeObjectFile(const char* fileName);
// Keeps the per-user object file under its name plus the suffix (replacing
// one kept before), so that the next save does not write over a file the
// last read could not restore. False when there is no such file.
bool setObjectFileAside(const char* fileName, const char* suffix);
bool objectFileExists(const char* fileName);
// The per-user object file's path (the caller's reference), or null without a settings folder.
FNPath* newObjectFilePath(const char* fileName);
// Whether the user's object file of that name holds the document already,
// object ids (the objects' addresses) aside: settings are written when they
// change, not at every save.
bool objectFileHolds(const char* fileName, const FMemoryStream& document);
