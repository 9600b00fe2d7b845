/*
 * Tests PresetTable by saving preset files into a temporary folder, loading them back and
 * comparing bytes, names and objects. TextPreset keeps the elements restore hands it and gives
 * them back in store, so what was saved can be compared with what was loaded. registerSections
 * runs before a table is filled or loaded, because a section's factory is what turns an element
 * name into an object. The folder import tests also create a Question, which answers the import
 * prompt through a global hook for as long as it lives.
 */
#include "sampler/files/PresetTable.h"
#include "sampler/files/VstFileStream.h"
#include "sampler/files/VstPath.h"
#include "sampler/files/XFadeEnvelope.h"

#include "framework/persistence/FAlertHook.h"
#include "tests/support/TempHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Stores the attribute texts it was given and records what it restores.
class TextPreset : public CPresetObject
{
public:
    // The index takes part in the comparison, although store never writes it: after a load it
    // comes from the element's place in the file. Expected elements must therefore be numbered 0,
    // 1, 2 in reading order.
    struct Element
    {
        int32_t index;
        std::string name;
        std::vector<std::pair<std::string, std::string>> attributes;
        bool operator==(const Element&) const = default;
    };

    const char* getClassName() const override { return "TextPreset"; }
    // Copies names and values into strings, so the recorded elements do not depend on the callback
    // object after the call.
    bool restore(IPresetRestoreCallback& element) override
    {
        Element e{element.getIndex(), element.getName(), {}};
        for (int32_t i = 0; i < element.getCount(); ++i)
            e.attributes.emplace_back(element.getAttributeName(i), element.getAttributeValue(i));
        elements.push_back(e);
        return true;
    }
    bool store(IPresetStoreCallback& writer) override
    {
        for (const Element& e : elements) {
            // These arrays hold pointers into the strings of e.attributes, so they are good only
            // while that element is left unchanged.
            std::vector<const char*> names, values;
            for (const auto& [name, value] : e.attributes) {
                names.push_back(name.c_str());
                values.push_back(value.c_str());
            }
            writer.writeElement(e.name.c_str(), int32_t(names.size()), names.data(), values.data());
        }
        return true;
    }

    std::vector<Element> elements;
};

// Gives the caller a new object to own, or null for a name it does not know; the entry is then
// expected to stay without an object.
CPresetObject* makeObject(const char* elementName)
{
    if (std::string(elementName) == "TextPreset")
        return new TextPreset;
    if (std::string(elementName) == "XFadeEnvelope")
        return new XFadeEnvelope;
    return nullptr;
}

// The section numbers leave a gap at 2 and 3, and Effects has no factory, so its presets load as
// names without objects.
void registerSections(PresetTable& table)
{
    table.setRootName("Tessel_Presets");
    table.registerSection(0, "Envelopes", makeObject);
    table.registerSection(1, "Modulation", makeObject);
    table.registerSection(4, "Effects", nullptr);
}

// Binary mode keeps line ends as they are on disk, which the byte-for-byte comparisons need. A
// missing file reads as an empty string, so tests check the result of save before they trust the
// text.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

TextPreset* textPreset(std::vector<TextPreset::Element> elements)
{
    TextPreset* preset = new TextPreset;
    preset->elements = std::move(elements);
    return preset;
}

// Null can mean no such entry, an entry without an object or an object of another class, so
// callers check it before use.
TextPreset* textOf(const PresetTable& table, int32_t section, int32_t index)
{
    PresetEntry* entry = table.getEntry(section, index);
    return entry ? dynamic_cast<TextPreset*>(entry->getObject()) : nullptr;
}

class PresetFiles : public testing::Test
{
protected:
    std::string file(const char* name) const { return dir.path() + "/" + name; }
    VstPath path(const char* name) const { return VstPath(file(name).c_str()); }

    testsupport::TempDir dir;
};

// Fixes the file format byte for byte. Registered sections are written even when they have no
// entries, and a preset without an object still gets its opening and closing tags.
TEST_F(PresetFiles, ExactFormatWithoutFactoryEntries)
{
    PresetTable table;
    registerSections(table);
    XFadeEnvelope* envelope = new XFadeEnvelope;
    envelope->setPreset(2);
    table.addEntry(0, "Soft", envelope);
    table.addEntry(0, "Empty", nullptr);
    ASSERT_TRUE(table.save(path("Tessel Presets.xml")));
    EXPECT_EQ(readFile(file("Tessel Presets.xml")),
              "<Tessel_Presets>\n"
              "\t<PresetList category=\"Envelopes\">\n"
              "\t\t<Preset name=\"Soft\">\n"
              "\t\t\t<XFadeEnvelope>\n"
              "\t\t\t\t<XFadeEnvelope idx=\"0\" x0=\"0\" y0=\"32767\" x1=\"30\" y1=\"32767\" x2=\"30\" y2=\"32767\" "
              "x3=\"110\" y3=\"0\" curveIn=\"0.000000\" curveOut=\"0.100000\"/>\n"
              "\t\t\t</XFadeEnvelope>\n"
              "\t\t</Preset>\n"
              "\t\t<Preset name=\"Empty\">\n"
              "\t\t</Preset>\n"
              "\t</PresetList>\n"
              "\t<PresetList category=\"Modulation\">\n"
              "\t</PresetList>\n"
              "\t<PresetList category=\"Effects\">\n"
              "\t</PresetList>\n"
              "</Tessel_Presets>\n");

    // Factory entries stay out of the user file.
    PresetTable onlyFactory;
    // Saved once while empty, then again after the factory load: equal texts show that the two
    // factory entries were left out.
    registerSections(onlyFactory);
    ASSERT_TRUE(onlyFactory.save(path("user.xml")));
    ASSERT_TRUE(onlyFactory.loadFactory(path("Tessel Presets.xml")));
    EXPECT_EQ(onlyFactory.getCount(0), 2);
    EXPECT_EQ(onlyFactory.getEntry(0, 0)->getFlags(), PresetEntry::kFactoryPreset);
    const std::string emptyFile = readFile(file("user.xml"));
    ASSERT_TRUE(onlyFactory.save(path("user.xml")));
    EXPECT_EQ(readFile(file("user.xml")), emptyFile);
    // The trailing space matters: it matches an opening Preset tag, but neither PresetList nor the
    // root element.
    EXPECT_EQ(emptyFile.find("Preset "), std::string::npos);
}

// Names and values holding markup characters must come back unchanged. A value that already reads
// as an escape has its ampersand escaped again, or it would come back as a bare ampersand. The
// line break is a case of its own, since a standard XML parser turns a raw one inside an attribute
// into a space.
TEST_F(PresetFiles, HostileNamesAndValuesRoundTrip)
{
    const std::vector<std::string> names = {
        "quote \" here", "<tag>", "a & b", "&amp; already", "it's", "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "", "line\nbreak",
    };
    PresetTable table;
    registerSections(table);
    for (const std::string& name : names)
        table.addEntry(1, name.c_str(),
                       textPreset({{0, "Value", {{"text", name}, {"other", "x\"<&>y"}}},
                                   {1, "Second", {{"n", "1"}}}}));
    ASSERT_TRUE(table.save(path("p.xml")));
    const std::string written = readFile(file("p.xml"));
    EXPECT_NE(written.find("name=\"quote &quot; here\""), std::string::npos);
    EXPECT_NE(written.find("other=\"x&quot;&lt;&amp;&gt;y\""), std::string::npos);

    PresetTable loaded;
    registerSections(loaded);
    ASSERT_TRUE(loaded.load(path("p.xml")));
    // Stops the test on a wrong count, because the loop below uses the entries without a null
    // check.
    ASSERT_EQ(loaded.getCount(1), int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(loaded.getEntry(1, int32_t(i))->getName(), names[i]);
        const TextPreset* preset = textOf(loaded, 1, int32_t(i));
        ASSERT_NE(preset, nullptr);
        EXPECT_EQ(preset->elements, textOf(table, 1, int32_t(i))->elements) << i;
    }
}

TEST_F(PresetFiles, SavingReplacesTheWholeFileOrNothing)
{
    // A longer old file leaves no tail.
    writeFile(file("p.xml"), std::string(100000, 'Z'));
    PresetTable table;
    registerSections(table);
    table.addEntry(0, "one", textPreset({{0, "E", {{"a", "1"}}}}));
    ASSERT_TRUE(table.save(path("p.xml")));
    const std::string saved = readFile(file("p.xml"));
    // The closing root tag is 17 characters and its line break makes 18, so this proves that the
    // file ends exactly there.
    EXPECT_EQ(saved.substr(saved.size() - 18), "</Tessel_Presets>\n");
    EXPECT_EQ(saved.find('Z'), std::string::npos);

    // A file that cannot be written is reported, and the folder holds no
    // half-written or temporary file afterwards.
    std::filesystem::create_directory(file("taken"));
    // The target name belongs to a folder: saving has to fail and leave the folder in place.
    EXPECT_FALSE(table.save(path("taken")));
    EXPECT_TRUE(std::filesystem::is_directory(file("taken")));
    writeFile(file("plain"), "keep");
    // Here the parent is a plain file, so no folder can be made for the target and the file must
    // keep its content.
    EXPECT_FALSE(table.save(path("plain/p.xml")));
    EXPECT_EQ(readFile(file("plain")), "keep");
    // Counts regular files in the top folder only: p.xml and plain make two, so a leftover
    // temporary file there would make three.
    int32_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);

    // Saving creates the file's folder.
    EXPECT_TRUE(table.save(path("new folder/p.xml")));
    EXPECT_EQ(readFile(file("new folder/p.xml")), saved);
}

TEST_F(PresetFiles, ReadingRules)
{
    // Mixes input a load must tolerate: a declaration and a comment before the root, an
    // unregistered category, a section without a factory, nested elements, an unknown class and a
    // preset without a name.
    writeFile(file("p.xml"), "<?xml version=\"1.0\"?>\n<!-- presets -->\n<Tessel_Presets>\n"
                             "\t<PresetList category=\"Nowhere\">\n"
                             "\t\t<Preset name=\"skipped\"><TextPreset><E a=\"1\"/></TextPreset></Preset>\n"
                             "\t</PresetList>\n"
                             "\t<PresetList category=\"Effects\"><Preset name=\"no factory\"><Fx/></Preset></PresetList>\n"
                             "\t<PresetList category=\"Envelopes\">\n"
                             "\t\t<Preset name=\"nested\"><TextPreset>\n"
                             "\t\t\t<A i=\"0\"><B i=\"1\"><C i=\"2\"/></B></A><D i=\"3\"/>\n"
                             "\t\t</TextPreset></Preset>\n"
                             "\t\t<Preset name=\"unknown class\"><Unknown><E/></Unknown></Preset>\n"
                             "\t\t<Preset/>\n"
                             "\t</PresetList>\n"
                             "</Tessel_Presets>\n");
    PresetTable table;
    registerSections(table);
    ASSERT_TRUE(table.load(path("p.xml")));
    // Loading is not a user change, so a table that has just been read has nothing to save.
    EXPECT_FALSE(table.isModified());
    EXPECT_EQ(table.getCount(4), 1);
    EXPECT_EQ(table.getEntry(4, 0)->getObject(), nullptr);
    ASSERT_EQ(table.getCount(0), 3);
    const TextPreset* nested = textOf(table, 0, 0);
    ASSERT_NE(nested, nullptr);
    std::vector<std::pair<std::string, int32_t>> seen;
    for (const auto& element : nested->elements)
        seen.emplace_back(element.name, element.index);
    // Nested elements arrive as one flat list in the order their tags open, numbered across all
    // depths: C lies two levels below A and still comes before D.
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int32_t>>{{"A", 0}, {"B", 1}, {"C", 2}, {"D", 3}}));
    EXPECT_STREQ(table.getEntry(0, 1)->getName(), "unknown class");
    // An unknown class costs only the object. The entry keeps its name and its place in the
    // section.
    EXPECT_EQ(table.getEntry(0, 1)->getObject(), nullptr);
    EXPECT_STREQ(table.getEntry(0, 2)->getName(), "");

    // Another root name loads nothing.
    PresetTable other;
    registerSections(other);
    other.setRootName("Other_Presets");
    // The wrong root must be refused before anything is added, so the count below stays at 0.
    EXPECT_FALSE(other.load(path("p.xml")));
    EXPECT_EQ(other.getCount(0), 0);
    EXPECT_FALSE(other.load(path("missing.xml")));
}

TEST_F(PresetFiles, DamagedAndHostileFilesKeepWhatCameBefore)
{
    PresetTable table;
    registerSections(table);
    for (int i = 0; i < 5; ++i)
        table.addEntry(0, ("p" + std::to_string(i)).c_str(), textPreset({{0, "E", {{"v", std::to_string(i)}}}}));
    ASSERT_TRUE(table.save(path("p.xml")));
    const std::string good = readFile(file("p.xml"));

    // Every cut of the file: what loads is a prefix of the presets, intact.
    for (size_t cut = 0; cut < good.size(); cut += cut + 30 < good.size() ? 7 : 1) {
        // Cuts advance by 7 bytes until 30 or fewer remain, then by single bytes, so the closing
        // tags are tested at each position without a load for every byte of the file.
        writeFile(file("cut.xml"), good.substr(0, cut));
        PresetTable loaded;
        registerSections(loaded);
        // Cuts stay below the full size, so this holds for the last one alone, where just the
        // final line break is missing. Any shorter text lacks part of the closing root tag and
        // must be reported as failed.
        EXPECT_EQ(loaded.load(path("cut.xml")), cut + 1 >= good.size()) << cut;
        for (int32_t i = 0; i < loaded.getCount(0); ++i)
            EXPECT_STREQ(loaded.getEntry(0, i)->getName(), ("p" + std::to_string(i)).c_str());
    }

    // Everything before the third preset: the open root and section with p0 and p1 complete.
    // Whatever damage follows, these two must survive.
    const std::string head = good.substr(0, good.find("\t\t<Preset name=\"p2\""));
    std::string manyAttributes = "<E";
    for (int i = 0; i < 65; ++i)
        manyAttributes += " a" + std::to_string(i) + "=\"1\"";
    manyAttributes += "/>";
    // Each text stops without closing its section or root, so a load has to return false. The deep
    // case opens 100000 tags, which would strain the stack of a reader that recursed once per
    // level. The zero byte is added as a one-character string, because a string literal would end
    // at it.
    const std::string hostile[] = {
        head + "\t\t<Preset name=\"deep\"><TextPreset>" + [] {
            std::string s;
            for (int i = 0; i < 100000; ++i)
                s += "<n>";
            return s;
        }(),
        head + "\t\t<Preset name=\"wide\"><TextPreset>" + manyAttributes + "</TextPreset></Preset>",
        head + "\t\t<Preset name=\"bad &entity\"/>",
        head + "\t\t<Preset name=\"x\"></Wrong>",
        head + "\t\t<NotAPreset/>",
        head + std::string(1, '\0') + "<Preset name=\"after zero\"/>",
    };
    for (const std::string& text : hostile) {
        writeFile(file("bad.xml"), text);
        PresetTable loaded;
        registerSections(loaded);
        EXPECT_FALSE(loaded.load(path("bad.xml")));
        // At least two rather than exactly two, since the damaged preset itself may or may not
        // have been added.
        ASSERT_GE(loaded.getCount(0), 2);
        EXPECT_STREQ(loaded.getEntry(0, 1)->getName(), "p1");
        EXPECT_EQ(textOf(loaded, 0, 1)->elements, textOf(table, 0, 1)->elements);
    }
}

// One oversized value must not spoil the rest of the file. The 3000 ampersands grow to 15000
// characters once escaped, and a cut in the middle of an escape would leave text that no longer
// parses.
TEST_F(PresetFiles, OverLongValuesAreCutSoLaterPresetsStillRead)
{
    PresetTable table;
    registerSections(table);
    table.addEntry(0, "long", textPreset({{0, "E", {{"v", std::string(10000, 'v')}, {"w", std::string(3000, '&')}}}}));
    table.addEntry(0, "after", textPreset({{0, "E", {{"v", "1"}}}}));
    ASSERT_TRUE(table.save(path("p.xml")));
    PresetTable loaded;
    registerSections(loaded);
    ASSERT_TRUE(loaded.load(path("p.xml")));
    ASSERT_EQ(loaded.getCount(0), 2);
    // Only an upper bound is checked, so the exact length of the cut can change without breaking
    // the test.
    EXPECT_LT(textOf(loaded, 0, 0)->elements[0].attributes[0].second.size(), 4096u);
    EXPECT_EQ(textOf(loaded, 0, 1)->elements, textOf(table, 0, 1)->elements);
}

TEST_F(PresetFiles, TableOperations)
{
    PresetTable table;
    EXPECT_STREQ(table.getRootName(), "PresetRoot");
    // Numbers outside the range are refused here and harmless below: adding returns null, counting
    // gives 0, and the table stays unmodified.
    EXPECT_FALSE(table.registerSection(20, "x", nullptr));
    EXPECT_FALSE(table.registerSection(-1, "x", nullptr));
    registerSections(table);
    EXPECT_EQ(table.findSection("Modulation"), 1);
    EXPECT_EQ(table.findSection("modulation"), -1);
    EXPECT_EQ(table.addEntry(20, "x", new TextPreset), nullptr);
    EXPECT_EQ(table.getCount(25), 0);
    EXPECT_FALSE(table.isModified());
    table.addEntry(1, "a", nullptr);
    table.addEntry(1, "b", new TextPreset);
    EXPECT_TRUE(table.isModified());
    EXPECT_EQ(table.findEntry(1, "b"), 1);
    EXPECT_EQ(table.findEntry(1, "B"), -1);
    // Resets the flag so the next two removals can be told apart: one past the end changes
    // nothing, a real one marks the table as modified.
    table.setModified(false);
    table.removeEntry(1, 5);
    EXPECT_FALSE(table.isModified());
    table.removeEntry(1, 0);
    EXPECT_TRUE(table.isModified());
    // Removing entry 0 moves the later ones down, so b goes from 1 to 0 and indices found earlier
    // no longer hold.
    EXPECT_STREQ(table.getEntry(1, 0)->getName(), "b");
    EXPECT_EQ(table.getEntry(1, 1), nullptr);
    // A created object belongs to the caller and is not added to the section, hence the
    // unique_ptr.
    std::unique_ptr<CPresetObject> made(table.createObject(0, "TextPreset"));
    EXPECT_NE(made, nullptr);
    EXPECT_EQ(table.createObject(4, "TextPreset"), nullptr);
    table.clear();
    EXPECT_EQ(table.getCount(1), 0);
    // Clearing drops the sections along with their entries, so a table must be registered again
    // before it is reused.
    EXPECT_EQ(table.findSection("Modulation"), -1);

    // A writable array, because the name is changed in place. Quotes and angle brackets each
    // become one underscore, which keeps the length the same.
    char name[] = "a \"b\" <c>";
    PresetTable::sanitizeName(name);
    EXPECT_STREQ(name, "a _b_ _c_");
}

// Answers alert questions with a fixed reply and records how often and with what text it was
// asked. The hook and the fields are shared, so only one may live at a time: a second would reset
// the count, and the first to go would remove the hook for both.
class Question
{
public:
    explicit Question(int32_t answer)
    {
        count = 0;
        reply = answer;
        // The lambda captures nothing and reaches its state through the static members. The text
        // is copied into a string, so it can be checked after the call.
        setQuestionAlertFunction([](const char* text, const char*, const char*, const char*, bool*) {
            ++count;
            lastText = text;
            return reply;
        });
    }
    // Takes the hook away again, so code that follows runs as if there were no one to ask.
    ~Question() { setQuestionAlertFunction(nullptr); }

    static inline int32_t count = 0;
    static inline int32_t reply = 1;
    static inline std::string lastText;
};

// Runs the same folder through no answer, a no and a yes, in that order, because only the last one
// changes the files.
TEST_F(PresetFiles, ExtraFilesAreImportedAndDeletedOnlyOnYes)
{
    PresetTable source;
    registerSections(source);
    source.addEntry(0, "main", textPreset({{0, "E", {{"v", "m"}}}}));
    ASSERT_TRUE(source.save(path("Tessel Presets.xml")));
    source.clear();
    registerSections(source);
    source.addEntry(0, "extra1", textPreset({{0, "E", {{"v", "1"}}}}));
    ASSERT_TRUE(source.save(path("first.XML")));
    source.clear();
    registerSections(source);
    source.addEntry(1, "extra2", nullptr);
    ASSERT_TRUE(source.save(path("second.xml")));
    writeFile(file("notes.txt"), "not a preset file");

    {
        // No one to ask (a headless run): nothing is imported or deleted.
        PresetTable table;
        registerSections(table);
        // Set beforehand to show that a load without an import clears the flag.
        table.setModified(true);
        // The name is given in lower case while the file on disk has capitals, so the main file
        // must be found regardless of case. Otherwise it would count as an extra file.
        EXPECT_TRUE(table.loadFolder(VstPath(dir.path().c_str()), "tessel presets.xml"));
        EXPECT_EQ(table.getCount(0), 1);
        EXPECT_EQ(table.getCount(1), 0);
        EXPECT_FALSE(table.isModified());
        EXPECT_TRUE(std::filesystem::exists(file("first.XML")));
        EXPECT_TRUE(std::filesystem::exists(file("second.xml")));
    }
    {
        Question no(1);
        PresetTable table;
        registerSections(table);
        table.loadFolder(VstPath(dir.path().c_str()), "Tessel Presets.xml");
        // One question covers both extra files.
        EXPECT_EQ(Question::count, 1);
        EXPECT_EQ(table.getCount(0), 1);
        EXPECT_TRUE(std::filesystem::exists(file("first.XML")));
    }
    {
        Question yes(2);
        PresetTable table;
        registerSections(table);
        EXPECT_TRUE(table.loadFolder(VstPath(dir.path().c_str()), "Tessel Presets.xml"));
        EXPECT_EQ(Question::count, 1);
        EXPECT_EQ(Question::lastText, "Additional preset files found, do you want to import presets?\n\n"
                                      "(Please note that the files will be deleted after import!)");
        // The main preset plus the one from first.XML, whose capital extension must be recognised
        // too.
        EXPECT_EQ(table.getCount(0), 2);
        EXPECT_EQ(table.getCount(1), 1);
        EXPECT_TRUE(table.isModified());
        EXPECT_FALSE(std::filesystem::exists(file("first.XML")));
        EXPECT_FALSE(std::filesystem::exists(file("second.xml")));
        EXPECT_TRUE(std::filesystem::exists(file("notes.txt")));
    }
    // The imported presets were kept in the main file before their files went.
    PresetTable reread;
    // Nothing in this test saves the table after the import, so finding the presets here shows
    // that loadFolder wrote the main file itself.
    registerSections(reread);
    ASSERT_TRUE(reread.load(path("Tessel Presets.xml")));
    EXPECT_EQ(reread.getCount(0), 2);
    EXPECT_EQ(reread.getCount(1), 1);
}

// The imported preset reaches the table, but with the main file unwritable it exists only in
// memory. Deleting the extra file would then lose it, so the file has to stay despite the yes.
TEST_F(PresetFiles, ExtraFilesStayWhenTheMainFileCannotBeWritten)
{
    PresetTable source;
    registerSections(source);
    source.addEntry(0, "extra", nullptr);
    ASSERT_TRUE(source.save(path("extra.xml")));
    std::filesystem::create_directory(file("Tessel Presets.xml")); // in the way of the main file
    Question yes(2);
    PresetTable table;
    registerSections(table);
    table.loadFolder(VstPath(dir.path().c_str()), "Tessel Presets.xml");
    EXPECT_EQ(table.getCount(0), 1);
    EXPECT_TRUE(std::filesystem::exists(file("extra.xml")));
}

} // namespace
