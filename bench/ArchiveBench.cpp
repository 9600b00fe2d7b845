// Writing and reading an archive of many small objects through the object
// archive and the compact archive, beside a plain memcpy of the same bytes.
// Run with 10^4 and 10^5 objects: bytes per second should stay about the same.

#include "framework/core/CmClassRecord.h"
#include "framework/core/FArchive.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

// Two int32 fields.
class BenchItem : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(BenchItem, CmObject)

public:
    explicit BenchItem(int32_t a = 0, int32_t b = 0) : a(a), b(b) {}
    bool save(FArchive& archive) override { return archive.stream->writeInt32(a) && archive.stream->writeInt32(b); }
    bool load(FArchive& archive) override { return archive.stream->readInt32(&a) && archive.stream->readInt32(&b); }

    int32_t a;
    int32_t b;
};

// A counted list of objects written with references allowed.
class BenchList : public CmObject
{
    CM_DECLARE_REGISTERED_CLASS(BenchList, CmObject)

public:
    BenchList() = default;
    // The list holds one reference to each element and its destructor gives it back. A copied list
    // would hold the same pointers without references of its own, and each would be given back
    // twice.
    BenchList(const BenchList&) = delete;
    ~BenchList() override
    {
        for (CmObject* element : elements)
            if (element)
                element->removeReference();
    }
    bool save(FArchive& archive) override
    {
        if (!archive.stream->writeInt32(int32_t(elements.size())))
            return false;
        for (CmObject* element : elements)
            if (!archive.writeObject(element))
                return false;
        return true;
    }
    // A negative count is refused before it reaches reserve, where as a size_t it would become a
    // huge number. An element that could not be read is kept as a null entry, so the list keeps
    // its length; that is why the destructor tests each pointer.
    bool load(FArchive& archive) override
    {
        int32_t count = 0;
        if (!archive.stream->readInt32(&count) || count < 0)
            return false;
        elements.reserve(size_t(count));
        for (int32_t i = 0; i < count; ++i)
            elements.push_back(archive.readObject(nullptr));
        return true;
    }

    std::vector<CmObject*> elements;
};

CM_REGISTER_CLASS(BenchItem);
CM_REGISTER_CLASS(BenchList);

namespace {

// The deleter gives back the list's reference instead of deleting it, as the objects are reference
// counted; the list's destructor then lets its elements go. Item i holds i and ~i, so item 5 holds
// 5 and -6.
std::unique_ptr<BenchList, void (*)(BenchList*)> makeList(int32_t count)
{
    auto* list = new BenchList;
    list->elements.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        list->elements.push_back(new BenchItem(i, ~i));
    return {list, [](BenchList* l) { l->removeReference(); }};
}

// Writes the list once, untimed, and takes the length of the stream. The flag given to the archive
// is true for writing and false for reading.
template <class Archive>
int64_t archivedSize(BenchList* list)
{
    FMemoryStream stream;
    Archive archive(&stream, true);
    archive.writeObject(list);
    return stream.getSize();
}

template <class Archive>
void BM_Write(benchmark::State& state)
{
    auto list = makeList(int32_t(state.range(0)));
    int64_t size = archivedSize<Archive>(list.get());
    FMemoryStream stream;
    stream.setSize(size); // the stream's own growth is not what is measured here
    for (auto _ : state) {
        // Each pass writes over the bytes of the last one with a new archive, so no archive state
        // carries over between passes.
        stream.rewind();
        Archive archive(&stream, true);
        // The stream already has its full size from setSize, so only its position shows how much
        // this pass wrote.
        if (!archive.writeObject(list.get()) || stream.tell() != size)
            state.SkipWithError("write failed");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["objects"] = double(state.range(0));
}

template <class Archive>
void BM_Read(benchmark::State& state)
{
    auto list = makeList(int32_t(state.range(0)));
    FMemoryStream stream;
    {
        // The block ends the writing archive before the size is taken and the reading archives
        // begin.
        Archive archive(&stream, true);
        archive.writeObject(list.get());
    }
    int64_t size = stream.getSize();
    for (auto _ : state) {
        stream.rewind();
        Archive archive(&stream, false);
        CmObject* copy = archive.readObject("BenchList");
        if (!copy || archive.getStatus() != FArchive::kOk)
            state.SkipWithError("read failed");
        // Letting go of the copy is not part of reading, so the clock stands still for it. Without
        // the release each pass would leave a whole list in memory.
        state.PauseTiming();
        if (copy)
            copy->removeReference();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * size);
    state.counters["objects"] = double(state.range(0));
}

// The same number of bytes as the object archive of that many objects.
void BM_Memcpy(benchmark::State& state)
{
    // The list is needed only for its archived size; the copied bytes are plain filler. The
    // buffers are filled when they are made, so their first use falls outside the timed loop.
    auto list = makeList(int32_t(state.range(0)));
    auto size = size_t(archivedSize<FObjectArchive>(list.get()));
    std::vector<char> from(size, 'x'), to(size);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), size);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

BENCHMARK(BM_Memcpy)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_Write, FObjectArchive)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Read, FObjectArchive)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Write, FBinaryArchive)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Read, FBinaryArchive)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
