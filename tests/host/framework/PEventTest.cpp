// Events and their time-ordered queues; MIDI events, system-exclusive chunks
// and the event pool.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/core/CmClassRecord.h"
#include "framework/core/FAttributes.h"
#include "framework/core/FBinaryArchive.h"
#include "framework/core/FMemoryStream.h"
#include "host/framework/PEvent.h"
#include "host/framework/PMidiEvent.h"

namespace {

// Hands back an event carrying the one reference made by new, so the caller must drop it after
// queueing. The tag travels in the flags field, where order() reads it back to tell events with
// equal times apart.
PEvent* stamped(double time, uint16_t tag)
{
    auto* event = new PEvent();
    event->setTime(time);
    event->setFlags(tag);
    return event;
}

// Walks the links stored in the events themselves, from the queue's first event until
// getNextEvent() gives null. An empty queue therefore yields an empty vector.
std::vector<int> order(const PEventQueue& queue)
{
    std::vector<int> tags;
    for (PEvent* e = queue.first(); e; e = e->getNextEvent())
        tags.push_back(e->getFlags());
    return tags;
}

// Counts its references as the events' user data.
class Tracker : public CmObject
{
public:
    // Goes up and down with construction and destruction. A test that ends with 0 here has shown
    // that the events gave up their user data references.
    static int alive;
    Tracker() { ++alive; }
    ~Tracker() override { --alive; }
};
int Tracker::alive = 0;

} // namespace

TEST(PEventQueue, OrdersByTimeAndKeepsArrivalOrderForEqualTimes)
{
    PEventQueue queue;
    // tags: 1 at 3.0, 2 at 1.0, 3 at 2.0, 4 at 1.0, 5 and 6 without a time.
    const double times[] = {3.0, 1.0, 2.0, 1.0, -1.0, -1.0};
    for (int i = 0; i < 6; ++i)
    {
        PEvent* e = stamped(times[i], uint16_t(i + 1));
        EXPECT_TRUE(queue.insert(e));
        // One reference belongs to this loop and one to the queue. Once the loop drops its own,
        // the queue is the sole owner.
        EXPECT_EQ(e->getRefCount(), 2);
        e->removeReference();
    }
    // A time of -1.0 sorts before the real times, so 5 and 6 lead. The two events at 1.0 follow as
    // 2 then 4, the order in which they were inserted, then 3 at 2.0 and 1 at 3.0.
    EXPECT_EQ(order(queue), (std::vector<int>{5, 6, 2, 4, 3, 1}));
    EXPECT_EQ(queue.count(), 6);

    // The generic container operations would break the order.
    PEvent* outsider = stamped(0.5, 7);
    EXPECT_FALSE(queue.add(outsider));
    // Both lookups answer in the negative even for an event that is in the queue, so they cannot
    // serve as a membership test here.
    EXPECT_FALSE(queue.contains(queue.first()));
    EXPECT_EQ(queue.find(queue.first()), nullptr);
    // The call goes through the base class to reach its remove(CmObject*). The queue's own
    // remove(PEvent*), used further down, does take the event out.
    CmContainer& container = queue;
    EXPECT_FALSE(container.remove(static_cast<CmObject*>(queue.first())));
    // The queue refused the event and took no reference, so this drops the last one.
    outsider->removeReference();

    // Popping passes the queue's reference to the caller instead of dropping it. The count stays
    // at 1, and the caller has to release the event.
    PEvent* head = queue.popFrontEvent();
    EXPECT_EQ(head->getFlags(), 5);
    EXPECT_EQ(head->getRefCount(), 1); // the queue's reference went with it
    head->removeReference();
    EXPECT_TRUE(queue.remove(queue.first()));
    EXPECT_EQ(order(queue), (std::vector<int>{2, 4, 3, 1}));
}

TEST(PEvent, TimesLengthsAndTrims)
{
    PEvent e;
    // A new event has no time yet, which is expressed as -1.0.
    EXPECT_EQ(e.getTime(), -1.0);
    e.setTime(2.0);
    // The end is kept as start plus length. An end of 1.5 before the start of 2.0 would give -0.5,
    // and setEnd stops at 0.
    e.setEnd(1.5);
    EXPECT_EQ(e.getLength(), 0.0);
    e.setEnd(3.0);
    EXPECT_EQ(e.getLength(), 1.0);
    EXPECT_EQ(e.getEnd(), 3.0);
    // The argument is an amount to cut off, not a position: taking 5.0 from a length of 1.0 stops
    // at 0.
    e.trimEnd(5.0);
    EXPECT_EQ(e.getLength(), 0.0);
    e.setLength(1.0);
    // Trimming the start moves three values together: time 2.0 + 1.5 = 3.5, length 1.0 - 1.5 =
    // -0.5 and offset 1.5. Unlike trimEnd, it lets the length go negative.
    e.trimStart(1.5);
    EXPECT_EQ(e.getTime(), 3.5);
    EXPECT_EQ(e.getLength(), -0.5);
    EXPECT_EQ(e.getOffset(), 1.5);
    e.setFlags(PEvent::kMark | PEvent::kFromInput);
    // Clears one bit and leaves the other flags as they were.
    e.clearMark();
    EXPECT_EQ(e.getFlags(), PEvent::kFromInput);
}

TEST(PEvent, InterfaceFaceAndClones)
{
    PEventQueue queue;
    PEvent* a = stamped(1.0, 1);
    PEvent* b = stamped(2.0, 2);
    queue.insert(a);
    queue.insert(b);
    auto* data = new Tracker();
    a->setUserData(data);
    // The source is a plain pointer while the user data is counted. After the next line the user
    // data reference is what keeps the tracker alive.
    a->setSource(data);
    data->removeReference();

    IEvent* face = nullptr;
    ASSERT_EQ(a->queryInterface(IEvent::kIID, reinterpret_cast<void**>(&face)), kResultOk);
    EXPECT_EQ(face->getTime(), 1.0);
    // With no length set, the end equals the start.
    EXPECT_EQ(face->getEnd(), 1.0);
    EXPECT_EQ(face->getNext(face), static_cast<IEvent*>(b));
    EXPECT_EQ(face->getNext(data), nullptr); // not an event: nothing, although b follows
    EXPECT_EQ(face->getNext(nullptr), nullptr);
    EXPECT_EQ(face->getSourceInterface(), nullptr); // nothing answers that id
    EXPECT_FALSE(face->isEventQuery());
    // Gives back the reference that queryInterface added for the caller.
    face->release();

    // The copy is not linked into the queue of the original, so both neighbours are null, while
    // time, source and user data carry over.
    auto* copy = static_cast<PEvent*>(a->clone());
    EXPECT_EQ(copy->getNext(), nullptr);
    EXPECT_EQ(copy->getPrevious(), nullptr);
    EXPECT_EQ(copy->getSource(), data);
    EXPECT_EQ(copy->getUserData(), data);
    // One reference for the user data of the original and one for that of the copy. The two source
    // pointers add nothing, or the count would be higher.
    EXPECT_EQ(data->getRefCount(), 2);
    EXPECT_EQ(copy->getTime(), 1.0);
    copy->removeReference();
    EXPECT_EQ(data->getRefCount(), 1);

    // A copy of a queue holds no events: they can be in one queue only.
    PEventQueue other(queue);
    EXPECT_TRUE(other.isEmpty());
    a->removeReference();
    b->removeReference();
    // The test has dropped its own references, so emptying the queue destroys both events, and the
    // tracker goes with the first.
    queue.removeAll();
    EXPECT_EQ(Tracker::alive, 0);
}

TEST(PEventQueueLocked, ClearingEmptiesAndReleases)
{
    PEventQueueLocked queue;
    EXPECT_STREQ(queue.getClassRecord()->name, "PEventQueueLocked");
    auto* data = new Tracker();
    PEvent* e = stamped(1.0, 1);
    e->setUserData(data);
    data->removeReference();
    queue.insert(e);
    e->removeReference();
    queue.removeAll();
    EXPECT_TRUE(queue.isEmpty());
    // The clearing has been carried out by the time removeAll() returns, with nothing left to do
    // later.
    EXPECT_FALSE(queue.isClearPending());
    EXPECT_EQ(Tracker::alive, 0);
}

TEST(PMidiEvent, StatusNibbles)
{
    PMidiEvent e(0x93, 60, 100);
    EXPECT_TRUE(e.hasFlag(PEvent::kMidiEvent));
    // For channel messages the two nibbles are set independently: 0x93 with channel 5 becomes
    // 0x95, and type 0x80 then gives 0x85 with the channel kept.
    e.setChannel(5);
    EXPECT_EQ(e.getStatus(), 0x95);
    e.setType(0x80);
    EXPECT_EQ(e.getStatus(), 0x85);
    // Status values from 0xF0 up use the whole byte, so the type replaces it completely and the
    // channel 5 set before is not merged in.
    e.setType(0xFE);
    EXPECT_EQ(e.getStatus(), 0xFE);
    PMidiEvent clock(0xF8, 0, 0);
    // Setting a channel on a system message changes nothing. getChannel() still reads the low
    // nibble, so 0xF8 reports 8, which is not a channel.
    clock.setChannel(5);
    EXPECT_EQ(clock.getStatus(), 0xF8);
    EXPECT_EQ(clock.getChannel(), 8);
    EXPECT_EQ(PMidiEvent(0xB3, 0, 0).getType(), 0xB0);
    EXPECT_EQ(PMidiEvent(0xF7, 0, 0).getType(), 0xF7);
    PEvent plain;
    EXPECT_FALSE(plain.hasFlag(PEvent::kMidiEvent));
}

TEST(PSysexEvent, BytesAndSharedChunks)
{
    auto* e = new PSysexEvent();
    EXPECT_EQ(e->getStatus(), 0xF0);
    EXPECT_EQ(e->getSize(), 0u);
    // An event without a chunk has size 0, yet getData() points at the bytes F0 F7. Callers must
    // go by getSize() rather than read those two bytes as content.
    EXPECT_FALSE(e->isComplete());
    EXPECT_EQ(e->getData()[0], 0xF0);
    EXPECT_EQ(e->getData()[1], 0xF7);
    auto* bare = static_cast<PSysexEvent*>(e->clone());
    EXPECT_EQ(bare->getChunk(), nullptr);
    bare->removeReference();

    const uint8_t bytes[] = {0xF0, 0x7E, 0xF7};
    e->append(bytes, 3);
    EXPECT_EQ(e->getSize(), 3u);
    EXPECT_EQ(e->byteAt(2), 0xF7);
    // Positions outside the data, above or below, read as 0 instead of failing.
    EXPECT_EQ(e->byteAt(3), 0);
    EXPECT_EQ(e->byteAt(-1), 0);
    EXPECT_TRUE(e->isComplete());

    auto* copy = static_cast<PSysexEvent*>(e->clone());
    // Cloning shares the chunk rather than copying it. The byte appended through the copy
    // therefore shows up in the original, whose size becomes 4 and which no longer ends in 0xF7.
    EXPECT_EQ(copy->getChunk(), e->getChunk());
    copy->appendByte(0x01);
    EXPECT_EQ(e->getSize(), 4u);
    EXPECT_FALSE(e->isComplete());
    e->removeReference();
    EXPECT_EQ(copy->byteAt(3), 0x01); // the chunk lives on with the copy
    copy->removeReference();
}

TEST(PSysexChunk, BinaryFormAndRoundTrip)
{
    PSysexChunk chunk;
    const uint8_t bytes[] = {0xF0, 0x41, 0x10, 0xF7};
    chunk.append(bytes, 4);
    FMemoryStream stream;
    {
        FBinaryArchive archive(&stream, true);
        ASSERT_TRUE(chunk.save(archive));
    }
    // Two 32-bit integers, low byte first and both 4 here, come before the four data bytes, twelve
    // bytes in total. Changing this layout would make data saved earlier unreadable.
    const uint8_t golden[] = {4, 0, 0, 0, 4, 0, 0, 0, 0xF0, 0x41, 0x10, 0xF7};
    ASSERT_EQ(stream.getSize(), int64_t(sizeof golden));
    EXPECT_EQ(std::memcmp(stream.getData(), golden, sizeof golden), 0);

    stream.rewind();
    PSysexChunk back;
    FBinaryArchive reader(&stream, false);
    ASSERT_TRUE(back.load(reader));
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(std::memcmp(back.data(), bytes, 4), 0);

    // A size the data does not hold is refused without taking that much memory.
    const uint8_t damaged[] = {0xFF, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 0xF0, 0x01};
    // The first four bytes read as 2147483647, while only two data bytes follow the eight-byte
    // header.
    FMemoryStream short_(const_cast<uint8_t*>(damaged), int32_t(sizeof damaged));
    FBinaryArchive shortReader(&short_, false);
    PSysexChunk refused;
    EXPECT_FALSE(refused.load(shortReader));
}

TEST(PSysexChunk, AttributeForms)
{
    PSysexChunk chunk;
    const uint8_t bytes[] = {0xF0, 0x01, 0xF7};
    chunk.append(bytes, 3);
    FAttributes stored;
    ASSERT_TRUE(chunk.storeAttributes(stored));
    EXPECT_EQ(stored.getInt64Value("ChunkSize0"), 3);
    // A chunk stored in one piece uses index 0 and leaves the counter out. Restoring must
    // therefore accept a missing counter as one piece.
    EXPECT_FALSE(stored.contains("ChunkCounter"));
    PSysexChunk back;
    ASSERT_TRUE(back.restoreAttributes(stored));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(std::memcmp(back.data(), bytes, 3), 0);

    // Several pieces, one of them shorter than its size.
    FAttributes pieces;
    pieces.setInt("ChunkCounter", 2);
    pieces.setInt("ChunkSize0", 2);
    pieces.setBinary("Chunk0", bytes, 2, true);
    // This piece claims 5 bytes but holds 1. The restored chunk takes what is there, so the total
    // is 2 + 1 = 3 and not 2 + 5 = 7.
    pieces.setInt("ChunkSize1", 5);
    pieces.setBinary("Chunk1", bytes + 2, 1, true);
    PSysexChunk joined;
    ASSERT_TRUE(joined.restoreAttributes(pieces));
    ASSERT_EQ(joined.size(), 3u);
    EXPECT_EQ(std::memcmp(joined.data(), bytes, 3), 0);

    FAttributes none;
    // A counter of 0 differs from a missing one: the piece at index 0 is ignored, and the restore
    // still succeeds with an empty chunk.
    none.setInt("ChunkCounter", 0);
    none.setInt("ChunkSize0", 2);
    none.setBinary("Chunk0", bytes, 2, true);
    PSysexChunk empty;
    EXPECT_TRUE(empty.restoreAttributes(none));
    EXPECT_EQ(empty.size(), 0u);
}

TEST(PMidiEventPool, KeepsAtMostTwoThousandFreedBlocks)
{
    // Drain what the pool holds, then free 2001 blocks into an empty cache.
    const int32_t cached = countCachedEvents();
    std::vector<void*> drained;
    // A request for one byte is served from the cache too, so as many requests as there are cached
    // blocks empty it. Otherwise the 2001 blocks below could come out of the cache and the count
    // would prove nothing.
    for (int32_t i = 0; i < cached; ++i)
        drained.push_back(allocateEvent(1));
    EXPECT_EQ(countCachedEvents(), 0);
    std::vector<void*> blocks;
    for (int i = 0; i < 2001; ++i)
        blocks.push_back(allocateEvent(sizeof(PMidiEvent)));
    for (void* block : blocks)
        freeEvent(block);
    // The first 2000 freed blocks are kept and the last one is not.
    EXPECT_EQ(countCachedEvents(), 2000);
    // The cache is already full, so these blocks leave the count at 2000.
    for (void* block : drained)
        freeEvent(block);

    // Events come from the pool and go back to it.
    auto* e = new PMidiEvent(0x90, 60, 1);
    EXPECT_EQ(countCachedEvents(), 1999);
    e->removeReference();
    EXPECT_EQ(countCachedEvents(), 2000);
}

TEST(PMidiString, OwnsItsElementsAndCopiesThem)
{
    auto* s = new PMidiString();
    s->setTime(4.0);
    // The string takes over the reference made by new, which is why the elements are not released
    // here.
    s->addElement(new PMidiEvent(0x90, 1, 2));
    s->addElement(new PMidiEvent(0x80, 1, 0));
    EXPECT_EQ(s->count(), 2);
    auto* copy = static_cast<PMidiString*>(s->clone());
    // The elements are cloned one by one, but the time of 4.0 is not carried over: the copy starts
    // without a time.
    EXPECT_EQ(copy->getTime(), -1.0);
    ASSERT_EQ(copy->count(), 2);
    EXPECT_NE(copy->at(0), s->at(0));
    EXPECT_EQ(static_cast<PMidiEvent*>(copy->at(1))->getStatus(), 0x80);
    s->removeReference();
    copy->removeReference();
}

TEST(PSmfEvent, NoLengthAndOwnData)
{
    PSmfEvent e;
    EXPECT_EQ(e.getMetaType(), 0x2F);
    EXPECT_FALSE(e.hasFlag(PEvent::kMidiEvent));
    // The length of this event stays 0 whatever is set.
    e.setLength(3.0);
    EXPECT_EQ(e.getLength(), 0.0);
    const uint8_t tempo[] = {0x07, 0xA1, 0x20};
    e.setMetaType(0x51);
    e.setMetaData(tempo, 3);
    auto* copy = static_cast<PSmfEvent*>(e.clone());
    ASSERT_EQ(copy->getDataSize(), 3);
    // The clone has a block of its own, so changing or destroying one event leaves the bytes of
    // the other alone.
    EXPECT_NE(copy->getMetaData(), e.getMetaData());
    EXPECT_EQ(copy->getMetaData()[1], 0xA1);
    copy->removeReference();
    PCrescendo c;
    EXPECT_EQ(c.first, 100);
    EXPECT_EQ(c.second, 100);
}
