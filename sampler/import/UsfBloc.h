/*
 * Keeps small value blocks in singly linked lists that own them. A block carries its own link, so
 * it can sit in only one list at a time, and the list deletes it through the virtual destructor of
 * the base. Copying a list runs through cloneBloc, which leads to the typed copy of the block's
 * class.
 */
#pragma once
// Parameter blocks of imported program nodes (LFOs, modulation routings,
// dimension conditions, exclusive groups) and the owning list they sit in.

#include <cstdint>

class UsfBloc
{
public:
    virtual ~UsfBloc() = default;
    // The result is new, unlinked and belongs to the caller. It must have the same class as the
    // original, as appendCopies casts it back to the list's type unchecked.
    virtual UsfBloc* cloneBloc() const = 0;
    UsfBloc* next = nullptr;
};

// Controllers and note sources shared by dimensions, modulations, envelopes
// and the control crossfade; 0..127 are MIDI controllers.
enum UsfSource : int32_t
{
    kUsfSourceModWheel = 1,
    kUsfSourceBreath = 2,
    kUsfSourceFoot = 4,
    kUsfSourceDamper = 64,
    // From here on the codes lie above 127, so one field can hold either a controller number or
    // one of these without a clash.
    kUsfSourceVelocity = 130,
    kUsfSourceAftertouch = 131,
    kUsfSourceNoteOff = 132,
    kUsfSourceKeySwitch = 133,
    kUsfSourcePitchBend = 134,
    kUsfSourceKey = 136,
    kUsfSourceReleaseVelocity = 137,
};

class UsfLfo : public UsfBloc
{
public:
    UsfBloc* cloneBloc() const override { return copy(); }
    UsfLfo* copy() const;

    // Sets both at once so that a new rate is not paired with an old sync flag.
    void setRate(float value, bool sync) { rate = value, tempoSync = sync; }
    void setDelay(float value) { delay = value; }
    void setWaveform(int32_t code) { waveform = code; }
    void setKeyRetrigger(bool flag) { keyRetrigger = flag; }
    float getRate() const { return rate; }
    float getDelay() const { return delay; }
    int32_t getWaveform() const { return waveform; }
    bool isTempoSync() const { return tempoSync; }
    bool isKeyRetrigger() const { return keyRetrigger; }

    float rate = 3.0f;
    int32_t waveform = 1;
    float delay = 0.0f;
    bool tempoSync = false;
    bool keyRetrigger = false;
};

class UsfMod : public UsfBloc
{
public:
    UsfMod(int32_t source, int32_t destination) : source(source), destination(destination) {}
    UsfBloc* cloneBloc() const override { return copy(); }
    UsfMod* copy() const;

    void setAmount(float value) { amount = value; }
    void setViaSource(int32_t value) { viaSource = value; }
    void setViaAmount(float value) { viaAmount = value; }
    int32_t getSource() const { return source; }
    int32_t getDestination() const { return destination; }
    float getAmount() const { return amount; }
    int32_t getViaSource() const { return viaSource; }
    float getViaAmount() const { return viaAmount; }

    int32_t source;
    int32_t destination;
    float amount = 0.0f;
    int32_t viaSource = -1;
    float viaAmount = 0.0f;
};

class UsfDim : public UsfBloc
{
public:
    UsfDim() = default;
    UsfDim(int32_t source, int32_t low, int32_t high) : source(source), low(low), high(high) {}
    UsfBloc* cloneBloc() const override { return copy(); }
    UsfDim* copy() const;
    // Compares the condition alone; the link, and so the place in a list, plays no part.
    bool equals(const UsfDim& other) const
    {
        return source == other.source && low == other.low && high == other.high;
    }

    int32_t source = 0;
    int32_t low = 0;
    int32_t high = 0;
};

class UsfGroup : public UsfBloc
{
public:
    UsfBloc* cloneBloc() const override { return copy(); }
    UsfGroup* copy() const;

    void setVoices(int32_t value) { voices = value; }
    void setId(int32_t value) { id = value; }
    int32_t getVoices() const { return voices; }
    int32_t getId() const { return id; }

    int32_t voices = 16;
    int32_t id = -1;
};

// An owning singly linked list of blocks, destroyed front to back.
template <class T>
class UsfBlocList
{
public:
    UsfBlocList() = default;
    ~UsfBlocList() { clear(); }
    UsfBlocList(const UsfBlocList&) = delete;
    UsfBlocList& operator=(const UsfBlocList&) = delete;

    // Takes ownership of a block made with new that is in no list yet: its link is overwritten,
    // and clear deletes it later. Null is not allowed.
    T* append(T* bloc)
    {
        bloc->next = nullptr;
        if (!first) {
            first = bloc;
        } else {
            UsfBloc* last = first;
            while (last->next)
                last = last->next;
            last->next = bloc;
        }
        return bloc;
    }
    // Copies of the other list's blocks behind the own ones.
    void appendCopies(const UsfBlocList& other)
    {
        // The other list must not be this one: the loop would keep meeting the copies it has just
        // appended and never end.
        for (T* b = other.getFirst(); b; b = nextOf(b))
            append(static_cast<T*>(b->cloneBloc()));
    }
    T* getFirst() const { return static_cast<T*>(first); }
    static T* nextOf(const T* bloc) { return static_cast<T*>(bloc->next); }
    T* getAt(int32_t position) const
    {
        if (position < 0)
            return nullptr;
        // Position 0 is the first block. With three blocks, position 2 steps twice and gives the
        // last; position 3 steps onto null, which ends the loop and is returned.
        T* b = getFirst();
        while (b && position-- > 0)
            b = nextOf(b);
        return b;
    }
    int32_t getCount() const
    {
        int32_t n = 0;
        for (UsfBloc* b = first; b; b = b->next)
            ++n;
        return n;
    }
    bool isEmpty() const { return first == nullptr; }
    void clear()
    {
        while (first) {
            // The link has to be read before the block that holds it is deleted.
            UsfBloc* next = first->next;
            delete first;
            first = next;
        }
    }

private:
    UsfBloc* first = nullptr;
};
