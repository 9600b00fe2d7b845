/*
 * Checks resource lookup along three paths: findResource over the tables built into this binary,
 * readResource and readResourceFromFile, which fill a byte vector from a module handle or a file,
 * and findResourceInSection over a raw section. The first three tests rely on resources built into
 * the test program and into the module at TESSEL_TEST_MODULE. The last builds its own section with
 * blockHeader and appendRecord, which spell out the byte layout, then shortens and damages it. The
 * two text helpers turn either result form into a string for comparison.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#include "platform/Resources.h"

using namespace platform;

namespace {

// A null resource and one of size zero both give an empty string, so a test that cares about
// presence has to check the pointer itself.
std::string text(const EmbeddedResource* r)
{
    return r ? std::string(reinterpret_cast<const char*>(r->data), r->size) : std::string();
}

std::string text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// One record of a resource block.
void appendRecord(std::vector<uint8_t>& block, const char* type, int32_t typeNumber, int32_t id, const char* name,
                  const std::string& data)
{
    // Numbers are stored low byte first whatever the host order: 5 becomes 05 00 00 00, and an id
    // of -1 becomes FF FF FF FF.
    auto le32 = [&](uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            block.push_back(uint8_t(v >> shift));
    };
    // Padding counts from the start of the vector, not of the block, so a further block in the
    // same vector has to begin at a multiple of 4.
    auto pad = [&] {
        while (block.size() % 4)
            block.push_back(0);
    };
    char typeField[16] = {};
    // Copying at most 15 characters into the zeroed field keeps its last byte zero, so the type is
    // terminated even when it is cut short.
    std::strncpy(typeField, type, 15);
    block.insert(block.end(), typeField, typeField + 16);
    le32(uint32_t(typeNumber));
    le32(uint32_t(id));
    // The stored length leaves out the terminating zero that is written with the name: "Name"
    // stores 4, occupies 5 bytes and is padded to 8.
    le32(name ? uint32_t(std::strlen(name)) : 0);
    le32(uint32_t(data.size()));
    if (name) {
        block.insert(block.end(), name, name + std::strlen(name) + 1);
        pad();
    }
    block.insert(block.end(), data.begin(), data.end());
    pad();
}

// The 8 bytes keep the first record on a multiple of 4. The count has to match the number of
// appendRecord calls that follow for this block.
std::vector<uint8_t> blockHeader(uint8_t count)
{
    return {'Q', 'M', 'R', 'S', count, 0, 0, 0};
}

} // namespace

TEST(Resources, EmbeddedFilesAreFoundByKindAndNameOrId)
{
    // This local hides the text() helpers for the rest of the test, so the bytes are converted by
    // hand below.
    const EmbeddedResource* text = findResource(nullptr, kResourceData, "GREETING.TXT"); // names ignore case
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text->data), text->size), "Hello resources\n");
    // A null module and the handle from ownResourceModule() both select this binary's tables.
    const EmbeddedResource* numbered = findResource(ownResourceModule(), kResourceData, 101);
    ASSERT_NE(numbered, nullptr);
    EXPECT_EQ(numbered->size, text->size);
    const EmbeddedResource* picture = findResource(nullptr, kResourceBitmap, "picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(std::memcmp(picture->data, "\x89PNG", 4), 0);
    EXPECT_NE(findResource(nullptr, kResourceCursor, 7), nullptr);
    const EmbeddedResource* empty = findResource(nullptr, kResourceData, "empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->size, 0u);
    // Wrong kind, unknown name or id, another module: nothing.
    EXPECT_EQ(findResource(nullptr, kResourceCursor, "greeting.txt"), nullptr);
    EXPECT_EQ(findResource(nullptr, kResourceData, "missing"), nullptr);
    EXPECT_EQ(findResource(nullptr, kResourceData, 102), nullptr);
    // The cast picks the overload that takes a name. A null name is a miss, not a match for
    // resources that have only an id.
    EXPECT_EQ(findResource(nullptr, kResourceData, static_cast<const char*>(nullptr)), nullptr);
    int other = 0;
    EXPECT_EQ(findResource(&other, kResourceData, "greeting.txt"), nullptr);
    EXPECT_NE(ownResourceModule(), nullptr);
}

TEST(Resources, NamedAndNumberedTypesAcrossTables)
{
    // Type names ignore case as well: the same type is looked up as "TEXT" below.
    EXPECT_EQ(text(findResource(nullptr, "text", "INTRO")), "Hello resources\n");
    const EmbeddedResource* numberedType = findResource(nullptr, 42, 5);
    ASSERT_NE(numberedType, nullptr);
    EXPECT_EQ(numberedType->typeNumber, 42);
    EXPECT_EQ(numberedType->typeName, nullptr);
    // From the second table of this binary.
    const EmbeddedResource* second = findResource(nullptr, "TEXT", 3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(std::memcmp(second->data, "\x89PNG", 4), 0);
    // A named type is not a numbered one, nor a name an id.
    EXPECT_EQ(findResource(nullptr, "TEX", "intro"), nullptr);
    EXPECT_EQ(findResource(nullptr, kResourceData, "intro"), nullptr);
    // Id 5 exists, but under type 42, so type and id have to match together.
    EXPECT_EQ(findResource(nullptr, "TEXT", 5), nullptr);
    EXPECT_EQ(findResource(nullptr, "", 3), nullptr);
    EXPECT_EQ(findResource(nullptr, -1, 3), nullptr);
    // Named records may carry -1 as their id, as in the section built in the last test, so -1 must
    // not work as a key.
    EXPECT_EQ(findResource(nullptr, 42, -1), nullptr);
}

TEST(Resources, ReadFromModuleFilesAndHandles)
{
    // This program's file holds the same bytes as its memory, both tables.
    std::vector<uint8_t> fromFile;
    ASSERT_TRUE(readResourceFromFile("/proc/self/exe", "TEXT", 3, fromFile));
    EXPECT_EQ(text(fromFile), text(findResource(nullptr, "TEXT", 3)));
    fromFile.clear();
    ASSERT_TRUE(readResourceFromFile("/proc/self/exe", kResourceData, "greeting.txt", fromFile));
    EXPECT_EQ(text(fromFile), "Hello resources\n");
    std::vector<uint8_t> own;
    // A null path makes dlopen return a handle for the running program itself, which stays loaded
    // after dlclose.
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    EXPECT_TRUE(readResource(self, 42, 5, own));
    dlclose(self);
    EXPECT_EQ(text(own), text(findResource(nullptr, 42, 5)));

    // Another module: read from its file, before and after loading it; its
    // table is not this binary's.
    std::vector<uint8_t> unloaded;
    ASSERT_TRUE(readResourceFromFile(TESSEL_TEST_MODULE, "TEXT", "module", unloaded));
    EXPECT_EQ(text(unloaded), "Hello resources\n");
    EXPECT_EQ(findResource(nullptr, "TEXT", "module"), nullptr);
    ModuleHandle module = loadModule(TESSEL_TEST_MODULE);
    ASSERT_NE(module, nullptr);
    std::vector<uint8_t> loaded;
    EXPECT_TRUE(readResource(module, "TEXT", "module", loaded));
    EXPECT_EQ(loaded, unloaded);
    // "intro" is in this binary's table, so finding it here would mean the handle was ignored.
    EXPECT_FALSE(readResource(module, "TEXT", "intro", loaded));
    // The same handle works for readResource above; findResource answers for this binary's tables
    // alone.
    EXPECT_EQ(findResource(module, "TEXT", "module"), nullptr);
    unloadModule(module);

    std::vector<uint8_t> missing;
    // Three ways to fail: a file that opens but yields no bytes, a path that does not exist, and a
    // good file without that id. None may put bytes in the output.
    EXPECT_FALSE(readResourceFromFile("/dev/null", "TEXT", 3, missing));
    EXPECT_FALSE(readResourceFromFile("/nonexistent/module.so", "TEXT", 3, missing));
    EXPECT_FALSE(readResourceFromFile("/proc/self/exe", "TEXT", 4, missing));
    EXPECT_TRUE(missing.empty());
}

TEST(Resources, SectionWithSeveralBlocksAndDamage)
{
    std::vector<uint8_t> section = blockHeader(2);
    appendRecord(section, "T", 0, 1, nullptr, "abc");
    appendRecord(section, "", 10, -1, "Name", "named");
    section.insert(section.end(), 4, 0); // alignment between blocks
    // The first block takes 8 + 36 + 48 = 92 bytes and the gap 4 more, so the second starts at 96
    // and the whole section is 140 bytes long.
    const size_t second = section.size();
    section.insert(section.end(), {'Q', 'M', 'R', 'S', 1, 0, 0, 0});
    appendRecord(section, "T", 0, 2, nullptr, "xyz");

    const uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(findResourceInSection(section.data(), section.size(), "T", 2, &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "xyz");
    // The second record has an empty type name and number 10, and is found by the numeric kind,
    // with the name's case ignored.
    ASSERT_TRUE(findResourceInSection(section.data(), section.size(), kResourceData, "name", &data, &size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), "named");
    EXPECT_FALSE(findResourceInSection(section.data(), section.size(), "T", 3, &data, &size));

    // Every cut of a valid section is refused or stays inside it.
    for (size_t cut = 0; cut < section.size(); ++cut) {
        // A cut of 0 passes an empty vector, whose data() may be null. A cut of 139 loses just the
        // last padding byte, so "xyz" may still be found whole.
        std::vector<uint8_t> part(section.begin(), section.begin() + cut);
        const uint8_t* found = nullptr;
        uint32_t length = 0;
        if (findResourceInSection(part.data(), part.size(), "T", 2, &found, &length)) {
            EXPECT_LE(found + length, part.data() + part.size());
        }
    }
    struct Damage
    {
        size_t at;
        uint8_t value;
    };
    const Damage damages[] = {
        {8 + 28, 0xFF},         // the first data size runs past the end
        {8 + 15, 'X'},          // a type name without its end
        {second, 'X'},          // no block where the second should start
        {second + 8 + 24, 0x7F}, // a name longer than the section
    };
    // The wanted record is in the second block, so damage in the first has to stop the search and
    // not be skipped over. The first case turns size 3 into 255, far beyond the 140 bytes.
    for (const Damage& d : damages) {
        std::vector<uint8_t> damaged = section;
        damaged[d.at] = d.value;
        const uint8_t* found = nullptr;
        EXPECT_FALSE(findResourceInSection(damaged.data(), damaged.size(), "T", 2, &found, &size)) << d.at;
        EXPECT_EQ(found, nullptr);
    }
}
