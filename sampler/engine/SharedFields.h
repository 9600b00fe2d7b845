#pragma once
// Fields that the editor writes on its thread while a note start on the
// audio thread reads them. The writer stores through storeShared and brackets
// a group of stores that belong together with an EditScope; the audio thread
// loads through loadShared and takes a group again when its sequence moved
// meanwhile. Neither side waits or allocates; the writer's own plain reads
// are fine, since a field has one writer at a time. Stores release and loads acquire
// (plain moves on x86-64): a reader that sees any store of a group also sees
// the group's odd sequence number behind it.

#include <atomic>
#include <cstdint>

template <class T>
inline T loadShared(const T& field)
{
    return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}

template <class T, class V>
inline void storeShared(T& field, V value)
{
    std::atomic_ref<T>(field).store(T(value), std::memory_order_release);
}

// Copies of an object start their own sequence.
class EditSequence
{
public:
    static constexpr int32_t kReadTries = 4;

    EditSequence() = default;
    EditSequence(const EditSequence&) {}
    EditSequence& operator=(const EditSequence&) { return *this; }

    // Writer side; scopes nest. The host may automate from its own thread
    // while the editor edits, so the count is shared too: a lost count would
    // leave the sequence odd for good and every read on the last whole group.
    void begin()
    {
        if (depth.fetch_add(1, std::memory_order_relaxed) == 0)
            sequence.fetch_add(1, std::memory_order_relaxed);
    }
    void end()
    {
        if (depth.fetch_sub(1, std::memory_order_relaxed) == 1)
            sequence.fetch_add(1, std::memory_order_release);
    }

    // Reader side: a group read between readBegin and a true readEnd is whole.
    uint32_t readBegin() const { return sequence.load(std::memory_order_acquire); }
    bool readEnd(uint32_t begun) const
    {
        return (begun & 1) == 0 && sequence.load(std::memory_order_relaxed) == begun;
    }

private:
    std::atomic<uint32_t> sequence{0};
    std::atomic<int32_t> depth{0};
};

class EditScope
{
public:
    explicit EditScope(EditSequence& s) : edits(s) { edits.begin(); }
    ~EditScope() { edits.end(); }
    EditScope(const EditScope&) = delete;
    EditScope& operator=(const EditScope&) = delete;

private:
    EditSequence& edits;
};

// A group read whole on the reader's side: the group as read when a try
// found no edit around it, else the last whole one this reader took (kept by
// the reader only), so a group still under edit after every try is never
// taken half old, half new.
template <class Group, class Read>
inline Group readGroup(const EditSequence& edits, Group& lastWhole, Read read)
{
    for (int32_t tries = 0; tries < EditSequence::kReadTries; ++tries) {
        const uint32_t begun = edits.readBegin();
        const Group group = read();
        if (edits.readEnd(begun)) {
            lastWhole = group;
            return group;
        }
    }
    return lastWhole;
}
