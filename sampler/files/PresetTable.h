#pragma once
// The process-wide table of named presets (envelopes, modulations, effects,
// controller assignments …) in up to 20 sections, and the preset XML file it
// is read from and written to ("Tessel Presets.xml").
//
// Names and values are written with the scanner's entities for '&', '"',
// '<' and '>', so every text round-trips; a file is written whole into
// memory first and then replaces the old one at once.

#include <cstdint>
#include <vector>

#include "sampler/files/CPresetObject.h"
#include "sampler/files/FxmlParser.h"

class VstFileStream;
class VstPath;

// Makes the preset object of an element name; null when it knows none.
using PresetFactory = CPresetObject* (*)(const char* elementName);

class PresetEntry
{
public:
    static constexpr int32_t kFactoryPreset = 1; // never written to the user file; not removable
    static constexpr int32_t kProtected = 2;     // not overwritable or removable

    PresetEntry(const char* name, CPresetObject* object, int32_t flags);
    PresetEntry(const PresetEntry&) = delete;
    PresetEntry& operator=(const PresetEntry&) = delete;
    ~PresetEntry() { delete object; }

    // Deletes the object held before and takes the new one.
    void setObject(CPresetObject* newObject);
    CPresetObject* getObject() const { return object; }
    const char* getName() const { return name; }
    int32_t getFlags() const { return flags; }
    void setFlags(int32_t value) { flags = value; }

private:
    char name[256];
    CPresetObject* object;
    int32_t flags;
};

struct PresetSection
{
    char name[256] = {};
    PresetFactory factory = nullptr;
    std::vector<PresetEntry*> entries;
};

class PresetTable
{
public:
    static constexpr int32_t kSectionCount = 20;
    // A section refuses entries beyond this; a preset file cannot make the
    // table grow without end.
    static constexpr int32_t kMaxEntries = 10000;
    // Preset files larger than this are not read.
    static constexpr int64_t kMaxFileSize = 16 << 20;
    static constexpr const char* kUserFileName = "Tessel Presets.xml";

    PresetTable();
    PresetTable(const PresetTable&) = delete;
    PresetTable& operator=(const PresetTable&) = delete;
    ~PresetTable();

    // The table the plug-in instances share.
    static PresetTable& instance();

    void setRootName(const char* name);
    const char* getRootName() const { return rootName; }
    // False for an index outside 0 to 19.
    bool registerSection(int32_t index, const char* name, PresetFactory factory);
    // -1 when no section has exactly that name.
    int32_t findSection(const char* name) const;
    const char* getSectionName(int32_t section) const;

    int32_t getCount(int32_t section) const;
    PresetEntry* getEntry(int32_t section, int32_t index) const;
    int32_t findEntry(int32_t section, const char* name) const;
    // A new entry (flagged as a factory preset while the factory file is
    // read), owning the object; null for a bad section or a full one (the
    // object is then deleted).
    PresetEntry* addEntry(int32_t section, const char* name, CPresetObject* object);
    void removeEntry(int32_t section, int32_t index);
    CPresetObject* createObject(int32_t section, const char* elementName) const;

    bool isModified() const { return modified; }
    void setModified(bool value) { modified = value; }

    // The file's text: every section with a name and its user entries.
    bool write(VstFileStream& stream) const;
    // Scans a preset file's text into the table (see load).
    bool read(const char* text, int32_t length);
    // Writes every section with a name and its user entries. False when the
    // file could not be written; the old file then stays as it was.
    bool save(const VstPath& path);
    // Reads a preset file; entries read before an error stay. The modified
    // flag keeps its value. False when the file is missing, unreadable or
    // malformed.
    bool load(const VstPath& path);
    bool loadFactory(const VstPath& path);
    // Loads mainName (any case) from the folder and offers to import the other
    // XML files there: only on a real yes are they read, and each is deleted
    // only after it was read and the table was saved to mainName.
    bool loadFolder(const VstPath& folder, const char* mainName);
    void clear();

    // Double quotes, '<' and '>' become '_'.
    static void sanitizeName(char* text);

private:
    char rootName[256];
    PresetSection sections[kSectionCount];
    bool modified = false;
    bool loadingFactory = false;
};

// Writes element lines to a stream: the indentation, the name and the
// attributes with entities for the characters the scanner treats specially.
// A line never holds more than the scanner reads for one element; longer
// values are cut.
class PresetWriter : public IPresetStoreCallback
{
public:
    PresetWriter(VstFileStream& stream, const char* indentation);
    int32_t writeElement(const char* name, int32_t count, const char* const* names,
                         const char* const* values) override;

    // The text with '&', '"', '<' and '>' as entities.
    static void appendEscaped(std::vector<char>& out, const char* text, int32_t length);

private:
    VstFileStream& stream;
    const char* indentation;
};

// One start tag as seen by a preset object.
class XmlAttributes : public IPresetRestoreCallback
{
public:
    XmlAttributes(int32_t index, const char* name, int32_t count, const char* const* names,
                  const char* const* values)
        : index(index), name(name), count(count), names(names), values(values)
    {
    }
    int32_t getIndex() override { return index; }
    const char* getName() override { return name; }
    int32_t getCount() override { return count; }
    const char* getAttributeName(int32_t i) override { return i >= 0 && i < count ? names[i] : nullptr; }
    const char* getAttributeValue(int32_t i) override { return i >= 0 && i < count ? values[i] : nullptr; }

private:
    int32_t index;
    const char* name;
    int32_t count;
    const char* const* names;
    const char* const* values;
};

// Reads a preset file into the table.
class PresetParser : public FxmlParser
{
public:
    PresetParser(PresetTable& table, const char* text, int32_t length);

    bool characterData(const char* text) override { return true; }
    bool startElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                      const char* const* values) override;

private:
    PresetTable& table;
    int32_t level = 0;
    int32_t section = -1;
    PresetEntry* entry = nullptr;
    int32_t elementCounter = 0;
};
