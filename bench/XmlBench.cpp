// The XML reader beside libexpat on the same bytes, in one run: a document of
// about 4 MB written by our own writer (elements, attributes with references,
// text lines), and the system's MIME database when it is installed. Both
// parsers only count what they are told, so the time is the parsing. At the
// end the run prints reader time / expat time for each document; the aim is
// to stay within 3.

#include "framework/core/CmArray.h"
#include "framework/core/FMemoryStream.h"
#include "framework/foundation/FXmlParser.h"
#include "framework/foundation/FXmlWriter.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace {

// Both parsers fill the same three tallies, so the counters the two runs print can be held side by
// side. Equal element and attribute counts show that both saw the same document.
struct Counts
{
    int64_t elements = 0;
    int64_t attributes = 0;
    int64_t textBytes = 0;
};

// Fills a memory stream through the writer and returns its bytes as a string. The size is tested
// only before each item, so the text ends a little above 4194304 bytes. With N items it holds 3N +
// 1 elements (item, comment, match, and the one catalog) and 7N attributes (3 + 1 + 3 per item).
std::string makeDocument()
{
    FMemoryStream* stream = new FMemoryStream();
    FXmlWriter* writer = new FXmlWriter(stream);
    writer->startElement("catalog", nullptr, false);
    char number[32];
    for (int32_t i = 0; stream->getSize() < 4 * 1024 * 1024; ++i) {
        CmArray attributes(0, 10);
        attributes.setOwnership(CmContainer::kOwned);
        std::snprintf(number, sizeof(number), "%d", i);
        attributes.add(new FXmlAttribute("id", number));
        // Items 0, 3, 6 and so on get the name whose &, quotes and angle brackets have to be
        // written as references; the other two thirds take the plain one.
        attributes.add(new FXmlAttribute("name", i % 3 ? "sample loop" : "Drums & \"Percussion\" <kit>"));
        attributes.add(new FXmlAttribute("kind", "audio/x-wav"));
        writer->startElement("item", &attributes, false);
        // One array serves all three elements of an item. Without emptying it here, comment would
        // also carry id, name and kind.
        attributes.removeAll();
        attributes.add(new FXmlAttribute("lang", "en"));
        writer->startElement("comment", &attributes, false);
        writer->writeText("A sampled instrument with four velocity layers and release samples", 1);
        writer->endElement("comment");
        attributes.removeAll();
        attributes.add(new FXmlAttribute("offset", "0:64"));
        attributes.add(new FXmlAttribute("value", "RIFF"));
        attributes.add(new FXmlAttribute("type", "string"));
        // The last argument is true here and match gets no endElement, unlike catalog, item and
        // comment, which are opened with false and closed by name.
        writer->startElement("match", &attributes, true);
        writer->endElement("item");
    }
    writer->endElement("catalog");
    // The length is passed explicitly, so the copy doesn't depend on a terminating zero. It has to
    // be made before the stream is released.
    std::string document(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    writer->release();
    stream->release();
    return document;
}

// Built on the first call and kept, so both benchmarks parse identical bytes. The callers fetch it
// before their timed loop starts, which keeps the building out of the measurement.
const std::string& generatedDocument()
{
    static const std::string document = "<?xml version=\"1.0\"?>\r\n" + makeDocument();
    return document;
}

// Where the file is absent the iterators yield nothing and the string stays empty, which runReader
// and runExpat turn into a skipped benchmark.
const std::string& mimeDatabase()
{
    static const std::string document = [] {
        std::ifstream in("/usr/share/mime/packages/freedesktop.org.xml", std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }();
    return document;
}

class CountingParser : public FXmlParser
{
public:
    using FXmlParser::FXmlParser;
    bool startElement(const char*, CmArray& attributes, bool, void*) override
    {
        ++counts.elements;
        counts.attributes += attributes.count();
        return true;
    }
    void characters(const char*, int32_t length, void*) override { counts.textBytes += length; }
    Counts counts;
};

void XMLCALL expatStart(void* data, const XML_Char*, const XML_Char** attributes)
{
    auto* counts = static_cast<Counts*>(data);
    ++counts->elements;
    // Expat hands over names and values alternately, ended by a null pointer. An item's three
    // attributes arrive as six pointers and the null, so steps of two count 3.
    for (int i = 0; attributes[i]; i += 2)
        ++counts->attributes;
}

// Has nothing to count, but being registered it makes expat call out at each end tag too.
void XMLCALL expatEnd(void*, const XML_Char*) {}

void XMLCALL expatText(void* data, const XML_Char*, int length)
{
    // Expat may deliver one run of text in several pieces, so the lengths are added up.
    static_cast<Counts*>(data)->textBytes += length;
}

void runReader(benchmark::State& state, const std::string& document)
{
    if (document.empty()) {
        state.SkipWithError("document not available");
        return;
    }
    Counts counts;
    for (auto _ : state) {
        // Stream and parser are made anew for each pass inside the timed loop, as expat's parser
        // is created and freed inside its own.
        FMemoryStream* stream = new FMemoryStream(const_cast<char*>(document.data()), int32_t(document.size()));
        CountingParser parser(stream);
        // Parsing starts after this release, so the parser has to keep the stream alive by a
        // reference of its own.
        stream->release();
        if (!parser.parse(nullptr))
            state.SkipWithError("the reader failed");
        // The parser dies with the pass, so its tallies are copied out. They describe one parse,
        // not the sum of all passes.
        counts = parser.counts;
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));
    state.counters["elements"] = double(counts.elements);
    state.counters["attributes"] = double(counts.attributes);
}

void runExpat(benchmark::State& state, const std::string& document)
{
    if (document.empty()) {
        state.SkipWithError("document not available");
        return;
    }
    Counts counts;
    for (auto _ : state) {
        // The struct outlives the pass and the handlers only add to it; without the reset the
        // counters would grow with the number of iterations.
        counts = Counts();
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &counts);
        XML_SetElementHandler(parser, expatStart, expatEnd);
        XML_SetCharacterDataHandler(parser, expatText);
        // The final 1 marks this buffer as the last, so expat also reports a document that ends
        // too early.
        if (XML_Parse(parser, document.data(), int(document.size()), 1) != XML_STATUS_OK)
            state.SkipWithError("expat failed");
        XML_ParserFree(parser);
        benchmark::DoNotOptimize(counts);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(document.size()));
    state.counters["elements"] = double(counts.elements);
    state.counters["attributes"] = double(counts.attributes);
}

void BM_Generated_Reader(benchmark::State& state)
{
    runReader(state, generatedDocument());
}
void BM_Generated_Expat(benchmark::State& state)
{
    runExpat(state, generatedDocument());
}
void BM_MimeDatabase_Reader(benchmark::State& state)
{
    runReader(state, mimeDatabase());
}
void BM_MimeDatabase_Expat(benchmark::State& state)
{
    runExpat(state, mimeDatabase());
}

// The names matter: RatioReporter pairs results by a common start followed by _Reader or _Expat.
BENCHMARK(BM_Generated_Reader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generated_Expat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MimeDatabase_Reader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MimeDatabase_Expat)->Unit(benchmark::kMillisecond);

// Prints the reader / expat time of each document after the usual table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // Failed runs and aggregates such as means are left out. If a benchmark is repeated under
        // the same name, the last repetition's time stays in the map.
        for (const Run& run : runs)
            if (!run.error_occurred && run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const char* document : {"BM_Generated", "BM_MimeDatabase"}) {
            const auto reader = times.find(std::string(document) + "_Reader");
            const auto expat = times.find(std::string(document) + "_Expat");
            // A document whose partner was filtered out or skipped prints no ratio. Otherwise 12
            // ms against 6 ms prints "Generated: reader / expat = 2.00", the + 3 dropping "BM_".
            if (reader != times.end() && expat != times.end() && expat->second > 0)
                std::printf("%s: reader / expat = %.2f\n", document + 3, reader->second / expat->second);
        }
    }

private:
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // The reporter given here takes the place of the default console one, which is why its
    // overrides call the base class to keep the usual table.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
