/*
 * Keeps named presets in numbered sections and carries them to and from nested XML: root,
 * PresetList, Preset, the object's element, then the lines the object stores itself. Writing walks
 * the sections and hands each object a PresetWriter; reading runs a PresetParser that goes down
 * the same levels, adds an entry, has the section's factory make the object and passes it the
 * lines to restore. Sections must be registered before a file is read, since presets of an unknown
 * category are skipped. The table owns its entries and each entry owns its object.
 */
#include "sampler/files/PresetTable.h"

#include "framework/foundation/FTranslationHook.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "sampler/files/AskQuestion.h"
#include "sampler/files/IVstFileStream.h"
#include "sampler/files/IVstFileSystem.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstFolderIterator.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/VstPlatformHelpers.h"

#include <cstring>
#include <string>
#include <string_view>

namespace {

void copyName(char (&field)[256], const char* text)
{
    // The parameter is a reference to the whole array, so sizeof gives 256 and not the size of a
    // pointer. Null text becomes an empty name.
    platform::copyUtf8Field(field, sizeof field, text ? text : "");
}

bool isValidSection(int32_t section)
{
    return section >= 0 && section < PresetTable::kSectionCount;
}

void writeText(VstFileStream& stream, std::vector<char>& line)
{
    stream.writeAll(line.data(), int64_t(line.size()));
    // Emptied here so that the caller can build the next line in the same buffer.
    line.clear();
}

void append(std::vector<char>& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// Start or end tag of a block element on its own line: "<name>" or "<name attribute="value">".
void appendTag(std::vector<char>& line, const char* indentation, const char* name, bool end,
               const char* attribute = nullptr, const char* value = nullptr)
{
    append(line, indentation);
    append(line, end ? "</" : "<");
    append(line, name);
    if (attribute) {
        line.push_back(' ');
        append(line, attribute);
        append(line, "=\"");
        // The value is measured with strlen, so an attribute must come with a non-null value. Only
        // the value is escaped; the element and attribute names go out as they are.
        PresetWriter::appendEscaped(line, value, int32_t(std::strlen(value)));
        line.push_back('"');
    }
    append(line, ">\n");
}

bool hasXmlExtension(const char* name)
{
    // Only the last dot counts: "a.b.XML" passes, "a.xml.bak" does not.
    const char* dot = std::strrchr(name, '.');
    return dot && platform::equalsNoCase(dot + 1, "xml");
}

} // namespace

const char* IPresetRestoreCallback::findValue(const char* name)
{
    const int32_t count = getCount();
    // The comparison is exact, case included, and the first of several equal names wins. The
    // caller gets the pointer from getAttributeValue, not a copy.
    for (int32_t i = 0; i < count; ++i) {
        const char* attribute = getAttributeName(i);
        if (attribute && name && std::strcmp(attribute, name) == 0)
            return getAttributeValue(i);
    }
    return nullptr;
}

// ---- Entries ----

PresetEntry::PresetEntry(const char* entryName, CPresetObject* object, int32_t flags) : object(object), flags(flags)
{
    copyName(name, entryName);
}

void PresetEntry::setObject(CPresetObject* newObject)
{
    // Setting the object already held must not delete it, or the entry would keep a dangling
    // pointer.
    if (newObject != object)
        delete object;
    object = newObject;
}

// ---- Table ----

PresetTable::PresetTable()
{
    // A file whose root element differs from this name is rejected by the parser at its first tag.
    copyName(rootName, "PresetRoot");
}

PresetTable::~PresetTable()
{
    clear();
}

PresetTable& PresetTable::instance()
{
    static PresetTable table;
    return table;
}

void PresetTable::setRootName(const char* name)
{
    copyName(rootName, name);
}

bool PresetTable::registerSection(int32_t index, const char* name, PresetFactory factory)
{
    if (!isValidSection(index))
        return false;
    // Registering an index again replaces the name and factory but keeps the entries already
    // there.
    copyName(sections[index].name, name);
    sections[index].factory = factory;
    return true;
}

int32_t PresetTable::findSection(const char* name) const
{
    if (!name)
        return -1;
    for (int32_t i = 0; i < kSectionCount; ++i)
        if (sections[i].name[0] && std::strcmp(sections[i].name, name) == 0)
            return i;
    return -1;
}

const char* PresetTable::getSectionName(int32_t section) const
{
    return isValidSection(section) ? sections[section].name : nullptr;
}

int32_t PresetTable::getCount(int32_t section) const
{
    return isValidSection(section) ? int32_t(sections[section].entries.size()) : 0;
}

PresetEntry* PresetTable::getEntry(int32_t section, int32_t index) const
{
    if (!isValidSection(section) || index < 0 || index >= getCount(section))
        return nullptr;
    // The entry stays the table's. The pointer survives later additions, as the vector holds
    // pointers, but not removeEntry or clear.
    return sections[section].entries[size_t(index)];
}

int32_t PresetTable::findEntry(int32_t section, const char* name) const
{
    // A bad section has a count of 0, so the loop never indexes it. Names may repeat, since
    // addEntry does not compare them; the first match is returned.
    for (int32_t i = 0; name && i < getCount(section); ++i)
        if (std::strcmp(sections[section].entries[size_t(i)]->getName(), name) == 0)
            return i;
    return -1;
}

PresetEntry* PresetTable::addEntry(int32_t section, const char* name, CPresetObject* object)
{
    // The object is taken over even on refusal, so the caller must not delete it or use it after a
    // null result.
    if (!isValidSection(section) || getCount(section) >= kMaxEntries) {
        delete object;
        return nullptr;
    }
    PresetEntry* entry = new PresetEntry(name, object, loadingFactory ? PresetEntry::kFactoryPreset : 0);
    sections[section].entries.push_back(entry);
    modified = true;
    return entry;
}

void PresetTable::removeEntry(int32_t section, int32_t index)
{
    if (!getEntry(section, index))
        return;
    std::vector<PresetEntry*>& entries = sections[section].entries;
    delete entries[size_t(index)];
    // Entries behind the removed one move down by one index, so a loop that removes several should
    // run from the end.
    entries.erase(entries.begin() + index);
    modified = true;
}

CPresetObject* PresetTable::createObject(int32_t section, const char* elementName) const
{
    if (!isValidSection(section) || !sections[section].factory)
        return nullptr;
    // The new object belongs to the caller until it is handed to an entry.
    return sections[section].factory(elementName);
}

void PresetTable::clear()
{
    for (PresetSection& section : sections) {
        for (PresetEntry* entry : section.entries)
            delete entry;
        section.entries.clear();
        section.entries.shrink_to_fit();
        // Names and factories go along with the entries: every section must be registered again
        // before a file can fill it.
        section.name[0] = 0;
        section.factory = nullptr;
    }
}

void PresetTable::sanitizeName(char* text)
{
    // Works in place and keeps the length, as one character replaces one. Null text is accepted.
    for (char* p = text; p && *p; ++p)
        if (*p == '"' || *p == '<' || *p == '>')
            *p = '_';
}

bool PresetTable::write(VstFileStream& stream) const
{
    std::vector<char> line;
    appendTag(line, "", rootName, false);
    writeText(stream, line);
    for (const PresetSection& section : sections) {
        if (!section.name[0])
            continue;
        appendTag(line, "\t", "PresetList", false, "category", section.name);
        writeText(stream, line);
        for (const PresetEntry* entry : section.entries) {
            // Factory presets come from their own file through loadFactory; written here as well,
            // they would return as user entries at the next load.
            if (entry->getFlags() & PresetEntry::kFactoryPreset)
                continue;
            appendTag(line, "\t\t", "Preset", false, "name", entry->getName());
            writeText(stream, line);
            if (CPresetObject* object = entry->getObject()) {
                appendTag(line, "\t\t\t", object->getClassName(), false);
                // The opening tag has to reach the stream before store runs, because the writer
                // sends its lines straight to the stream and not through this buffer.
                writeText(stream, line);
                PresetWriter writer(stream, "\t\t\t\t");
                object->store(writer);
                appendTag(line, "\t\t\t", object->getClassName(), true);
                writeText(stream, line);
            }
            // An entry without an object still gets its pair of Preset tags, so its name is kept.
            appendTag(line, "\t\t", "Preset", true);
            writeText(stream, line);
        }
        appendTag(line, "\t", "PresetList", true);
        writeText(stream, line);
    }
    appendTag(line, "", rootName, true);
    writeText(stream, line);
    return stream.isOpen();
}

bool PresetTable::save(const VstPath& path)
{
    char pathText[VstPath::kTextSize];
    path.getText(pathText);
    if (!pathText[0])
        return false;
    VstMemoryStream stream;
    if (!write(stream))
        return false;

    // Cuts the text at the last separator to get the folder: "/a/b/c.xml" gives "/a/b". A
    // separator at the very start is left alone, as the folder text would be empty. The separator
    // is put back because the full path is needed for the write below.
    if (char* separator = std::strrchr(pathText, VstPath::kSeparator); separator && separator != pathText) {
        *separator = 0;
        getVstFileSystem()->createFolder(VstPath(pathText));
        *separator = VstPath::kSeparator;
    }
    // The whole file at once: a failed write leaves the old file as it was.
    const std::string_view bytes(reinterpret_cast<const char*>(stream.getData()), size_t(stream.getSize()));
    return platform::writeFileIfChanged(pathText, bytes);
}

bool PresetTable::read(const char* text, int32_t length)
{
    if (!text || length <= 0)
        return false;
    // addEntry sets the flag for every preset read, yet reading a file is no user edit, so the
    // earlier value is restored. Entries are appended to those present: reading the same text
    // twice gives each preset twice.
    const bool wasModified = modified;
    PresetParser parser(*this, text, length);
    const bool result = parser.parse(nullptr);
    modified = wasModified;
    return result;
}

bool PresetTable::load(const VstPath& path)
{
    VstFileStream file(&path);
    if (!file.open(kVstStreamRead))
        return false;
    const int64_t size = file.getSize();
    if (size <= 0 || size > kMaxFileSize)
        return false;
    // One byte more than the file, zero-filled, so the text ends in a zero.
    std::vector<char> text(size_t(size) + 1, 0);
    if (!file.readAll(text.data(), size))
        return false;
    file.close();
    // The cast cannot overflow: the size was checked against 16 MB above.
    return read(text.data(), int32_t(size));
}

bool PresetTable::loadFactory(const VstPath& path)
{
    loadingFactory = true;
    const bool result = load(path);
    // Lowered after a failed load as well; otherwise later user entries would be flagged as
    // factory presets and left out of the saved file.
    loadingFactory = false;
    return result;
}

bool PresetTable::loadFolder(const VstPath& folder, const char* mainName)
{
    // Tells only how the main file loaded; the outcome of imports does not change it.
    bool result = false;
    bool asked = false;
    bool importing = false;
    std::vector<VstPath*> imported;
    {
        // The iterator lives in this inner block, so it is gone before the files it listed are
        // deleted below.
        VstFolderIterator iterator(folder, VstFolderIterator::kListFiles);
        VstPath file;
        char name[VstPath::kTextSize];
        while (iterator.next(file)) {
            if (!file.getFileName(name) || !hasXmlExtension(name))
                continue;
            if (mainName && platform::equalsNoCase(name, mainName)) {
                result = load(file);
                continue;
            }
            // One question at most for the whole folder; its answer holds for the remaining files.
            if (!asked) {
                asked = true;
                importing = askQuestion(translateText("Additional preset files found, do you want to import presets?\n\n"
                                                      "(Please note that the files will be deleted after import!)"),
                                        nullptr);
            }
            // A file that fails to load is not put on the list and so is never deleted, though
            // entries read before its error stay in the table.
            if (importing && load(file))
                imported.push_back(new VstPath(file));
        }
    }
    // Overrides whatever value the flag had before the call: true only when something was
    // imported.
    modified = !imported.empty();

    // The imported presets are on disk in the main file before their old
    // files go; when that save fails, the files stay.
    if (!imported.empty() && mainName) {
        VstPath mainFile(folder);
        if (mainFile.append(mainName) && save(mainFile))
            for (VstPath* file : imported)
                deleteFile(*file);
    }
    for (VstPath* file : imported)
        file->removeReference();
    return result;
}

// ---- Writer ----

PresetWriter::PresetWriter(VstFileStream& stream, const char* indentation)
    : stream(stream), indentation(indentation ? indentation : "")
{
}

void PresetWriter::appendEscaped(std::vector<char>& out, const char* text, int32_t length)
{
    // Goes by length, not by a closing zero, so a caller can pass the cut part of a longer value.
    // All other bytes, those of UTF-8 sequences included, pass unchanged.
    for (int32_t i = 0; text && i < length; ++i) {
        switch (text[i]) {
        case '&': append(out, "&amp;"); break;
        case '"': append(out, "&quot;"); break;
        case '<': append(out, "&lt;"); break;
        case '>': append(out, "&gt;"); break;
        default: out.push_back(text[i]); break;
        }
    }
}

int32_t PresetWriter::writeElement(const char* name, int32_t count, const char* const* names,
                                   const char* const* values)
{
    // Nothing is written for a refused element; 0 also reports a failed write, otherwise the
    // result is the line's length in bytes.
    if (!name || count < 0 || count > FxmlParser::kMaxAttributes)
        return 0;
    // What the scanner keeps of the tag: every name and value with its zero,
    // and room to spare at the end of its buffer.
    int32_t budget = FxmlParser::kTokenBufferSize - 8 - int32_t(std::strlen(name)) - 1;
    std::vector<char> line;
    append(line, indentation);
    line.push_back('<');
    append(line, name);
    for (int32_t i = 0; i < count; ++i) {
        const char* attribute = names[i] ? names[i] : "";
        const char* value = values[i] ? values[i] : "";
        // The 2 stands for the closing zeros of name and value. With 10 bytes left, the attribute
        // "name" takes 6 and a value "abcdef" is cut to "abcd". Values are counted before
        // escaping. Once the budget is spent, further attributes keep their names but get empty
        // values.
        budget -= int32_t(std::strlen(attribute)) + 2;
        const int32_t fits = budget > 0 ? int32_t(platform::truncatedUtf8Length(value, size_t(budget))) : 0;
        budget -= fits;
        line.push_back(' ');
        append(line, attribute);
        append(line, "=\"");
        appendEscaped(line, value, fits);
        line.push_back('"');
    }
    append(line, "/>\n");
    return stream.writeAll(line.data(), int64_t(line.size())) ? int32_t(line.size()) : 0;
}

// ---- Parser ----

PresetParser::PresetParser(PresetTable& table, const char* text, int32_t length)
    : FxmlParser(text, length), table(table)
{
}

bool PresetParser::startElement(const char* name, bool isEmpty, int32_t count, const char* const* names,
                                const char* const* values)
{
    // Holds pointers to the names and values, not copies. The index is the count of lines already
    // restored, so an object's first line has index 0.
    XmlAttributes attributes(elementCounter, name, count, names, values);
    const int32_t levelBefore = level;
    switch (level) {
    case 0:
        if (std::strcmp(name, table.getRootName()) != 0)
            return false;
        break;
    case 1:
        if (std::strcmp(name, "PresetList") != 0)
            return false;
        // A missing or unknown category gives -1; the presets of that list are then scanned but
        // not added.
        section = table.findSection(attributes.findValue("category"));
        break;
    case 2: {
        if (std::strcmp(name, "Preset") != 0)
            return false;
        // Cleared first, so that a preset that is not added cannot pass its contents to the one
        // before it.
        entry = nullptr;
        if (section >= 0) {
            const char* entryName = attributes.findValue("name");
            // Added without an object, which follows with the child element. Null comes back when
            // the section is full, and the preset is then skipped.
            entry = table.addEntry(section, entryName ? entryName : "", nullptr);
        }
        break;
    }
    case 3:
        if (entry)
            entry->setObject(table.createObject(section, name));
        // Line numbering starts again for each object.
        elementCounter = 0;
        break;
    default:
        // An element name the factory does not know leaves the entry without an object; its lines
        // are ignored and the file still counts as valid.
        if (entry && entry->getObject()) {
            entry->getObject()->restore(attributes);
            ++elementCounter;
        }
        break;
    }
    if (isEmpty)
        return true;
    // Depth stops at 4, so elements nested inside an object's lines are passed to the same
    // restore. parse reads the children by coming back into startElement, hence the level is
    // raised before the call and set back for the next sibling.
    level = levelBefore < 4 ? levelBefore + 1 : 4;
    const bool result = parse(name);
    level = levelBefore;
    return result;
}
