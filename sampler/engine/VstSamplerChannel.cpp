/*
 * Turns a program's tree of zones into linked lists per key and velocity, with crossfade weights,
 * and records which zones were played. A rebuild works on the map that is out of force: it gathers
 * the zones, builds the lists, scales the weights of overlapping crossfade pairs, then swaps the
 * map in and waits for running blocks. Lists share their tails until a weight changes, so scaling
 * first gives an entry cells of its own. Map writers hold writerLock, while range, transpose and
 * mute are atomics the audio thread reads without a lock. The played zones sit in an
 * open-addressed hash set that unloading consumes.
 */
#include "sampler/engine/VstSamplerChannel.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <vector>

#include "sampler/engine/AudioEpoch.h"
#include "sampler/engine/PatchTreeNode.h"
#include "sampler/engine/VstSample.h"

namespace {

// Marks the slot of a zone taken out of the used-zone record: the probe
// sequences of the zones behind it must stay unbroken.
char takenOutMark;
// The address of a static object can't equal that of a zone, and being non-null it doesn't end a
// probe. It is only compared, so it must not be dereferenced.
VstSample* const kTakenOut = reinterpret_cast<VstSample*>(&takenOutMark);

// The product's top 24 bits are returned and the callers mask them down to the slot count. The
// shift by four drops low address bits, which alignment tends to make equal for all zones.
uint32_t usedSlotOf(const VstSample* zone)
{
    const auto bits = uint64_t(reinterpret_cast<uintptr_t>(zone));
    return uint32_t((bits >> 4) * 0x9E3779B97F4A7C15ull >> 40);
}

constexpr int32_t kPedalDownCondition = 3;

int32_t clampMidi(int32_t v)
{
    return v < 0 ? 0 : v > 127 ? 127 : v;
}

struct Range
{
    int32_t low, high;
};

// The ends are clamped because they index the 128 by 128 tables: a zone set to -1..140 reads as
// 0..127.
Range keys(const VstSample* z)
{
    return {clampMidi(z->keyLow), clampMidi(z->keyHigh)};
}

Range velocities(const VstSample* z)
{
    return {clampMidi(z->velocityLow), clampMidi(z->velocityHigh)};
}

// Both ends are inclusive, so 0..60 and 60..127 overlap on 60. A range whose low lies above its
// high overlaps nothing.
bool overlaps(Range a, Range b)
{
    return std::max(a.low, b.low) <= std::min(a.high, b.high);
}

bool hasCrossfade(const VstSample* z)
{
    return (z->state & VstSample::kStateCrossfade) != 0;
}

// The weights of the lower zone L and the upper zone U over the n steps of a
// crossfade: a triangle when U lies inside L, else a linear fade.
void fadeWeights(int32_t n, bool inside, std::vector<double>& l, std::vector<double>& u)
{
    if (n <= 0) {
        l.clear();
        u.clear();
        return;
    }
    l.assign(size_t(n), 1.0);
    u.assign(size_t(n), 1.0);
    // The linear fade ends fully on the upper zone but doesn't start fully on the lower one. With
    // n = 4 the lower weights are 0.75, 0.5, 0.25, 0 and the upper ones 0.25, 0.5, 0.75, 1.
    if (!inside) {
        const double step = 1.0 / n;
        for (int32_t j = 1; j < n; ++j) {
            l[size_t(j - 1)] = 1.0 - j * step;
            u[size_t(j - 1)] = j * step;
        }
        const double last = 1.0 - n * step;
        u[size_t(n - 1)] = std::min(n * step, 1.0);
        // Rounding can leave a tiny remainder of either sign here; the last step must be exactly
        // silent.
        l[size_t(n - 1)] = last < 1e-10 ? 0.0 : last;
        return;
    }
    // The triangle rises over the first h steps, the middle included, and falls over the rest.
    // With n = 5, h is 3 and the inner zone gets 1/3, 2/3, 1, 2/3, 1/3 while the outer one gets
    // 2/3, 1/3, 0, 1/3, 2/3.
    const int32_t h = (n + 1) / 2;
    const double step = 1.0 / h;
    for (int32_t j = 1; j < h; ++j) {
        l[size_t(j - 1)] = 1.0 - j * step;
        u[size_t(j - 1)] = j * step;
    }
    const double middle = 1.0 - h * step;
    l[size_t(h - 1)] = middle < 1e-5 ? 0.0 : middle;
    u[size_t(h - 1)] = 1.0;
    // A single step has only its middle: the inner zone alone sounds there.
    if (n == 1)
        return;
    // An even n has two middle steps, so the fall starts one step beyond the peak and its first
    // subtraction lands on 1 again. With n = 4 the inner weights are 0.5, 1, 1, 0.5.
    double up = n % 2 ? 1.0 : 1.0 + step;
    double down = n % 2 ? 0.0 : -step;
    for (int32_t k = h; k < n - 1; ++k) {
        up -= step;
        down += step;
        u[size_t(k)] = up;
        l[size_t(k)] = down;
    }
    up -= step;
    down += step;
    u[size_t(n - 1)] = up < 1e-10 ? 0.0 : up;
    l[size_t(n - 1)] = std::min(down, 1.0);
}

} // namespace

// ---- VstKeyMap ----

const KeyMapCell VstKeyMap::kNoZones{};

VstKeyMap::VstKeyMap() = default;

// The heads left in the tables still point into the emptied extra until a build overwrites them.
// Hence this is for the map out of force only, and fill or releaseTables must follow.
void VstKeyMap::clear()
{
    extra.clear();
    zones.clear();
    readingZones.clear();
    if (!ownTail.empty())
        ownTail.assign(size_t(kEntries), false);
}

void VstKeyMap::releaseTables()
{
    cells.reset();
    pedalCells.reset();
    extra.clear();
    ownTail.clear();
    zones.clear();
    readingZones.clear();
}

bool VstKeyMap::makeTables()
{
    if (cells && pedalCells)
        return true;
    // Each build writes every entry of both tables.
    cells.reset(new (std::nothrow) KeyMapCell[kEntries]);
    pedalCells.reset(new (std::nothrow) KeyMapCell[kEntries]);
    try {
        ownTail.assign(size_t(kEntries), false);
    } catch (const std::bad_alloc&) {
        ownTail.clear();
    }
    // All three or none: fill writes both tables without testing them, and ownList indexes ownTail
    // without a size check.
    if (cells && pedalCells && !ownTail.empty())
        return true;
    releaseTables();
    return false;
}

void VstKeyMap::build(KeyMapCell* table, const std::vector<VstSample*>& zones)
{
    // buildLists writes the table only in its last loop. If it runs out of memory earlier, the
    // table still holds heads from a former build whose tails are gone, so every entry has to be
    // overwritten.
    try {
        buildLists(table, zones);
    } catch (const std::bad_alloc&) {
        // Short of memory the zones are left out: an empty table, not a partial one.
        for (int32_t i = 0; i < kEntries; ++i)
            table[i] = KeyMapCell{};
    }
}

void VstKeyMap::buildLists(KeyMapCell* table, const std::vector<VstSample*>& zones)
{
    // The lists are made back to front: each zone, from the last to the
    // first, goes in front of the lists of the entries it covers. Entries
    // with the same list get the same new cell, so each key holds a few runs
    // of velocities that share one list, and a zone costs one step per run
    // of each key it covers.
    struct Run
    {
        int32_t start; // first velocity
        KeyMapCell* list;
    };
    // Each key's runs stay sorted by start, the first at velocity 0, and together they cover
    // 0..127. A null list means that no zone has been placed there yet.
    std::vector<Run> runs[128];
    for (std::vector<Run>& key : runs)
        key.push_back(Run{0, nullptr});
    // The new cell of each old list, for the zone being placed; neighbouring
    // runs mostly hold the same list, so the last answer is tried first.
    std::unordered_map<KeyMapCell*, KeyMapCell*> made;

    // Example for one key: A covers velocities 0..127, B covers 64..127, in that order. B is
    // placed first, giving an empty run at 0 and [B] at 64. A then goes in front of both, giving
    // [A] at 0 and [A, B] at 64.
    for (auto z = zones.rbegin(); z != zones.rend(); ++z) {
        VstSample* zone = *z;
        const Range k = keys(zone);
        const Range v = velocities(zone);
        if (k.low > k.high || v.low > v.high)
            continue;
        // The answers hold for one zone only; kept for the next, they would link in cells that
        // carry the wrong zone.
        if (!made.empty())
            made.clear();
        KeyMapCell* lastOld = nullptr;
        KeyMapCell* lastNew = nullptr;
        auto cellFor = [&](KeyMapCell* old) -> KeyMapCell* {
            // lastNew is tested, not lastOld, because null is a valid old list: the empty one.
            if (lastNew && old == lastOld)
                return lastNew;
            KeyMapCell*& cell = made[old];
            if (!cell) {
                // Lists hold plain pointers into extra. That works because a deque leaves its
                // elements in place when it grows at the end; a vector would move them.
                extra.push_back(KeyMapCell{zone, old, 1.0f});
                cell = &extra.back();
            }
            lastOld = old;
            lastNew = cell;
            return cell;
        };
        for (int32_t key = k.low; key <= k.high; ++key) {
            std::vector<Run>& line = runs[key];
            // Runs begin exactly at v.low and v.high + 1.
            auto splitAt = [&](int32_t velocity) -> size_t {
                size_t i = 0;
                while (i + 1 < line.size() && line[i + 1].start <= velocity)
                    ++i;
                if (line[i].start == velocity)
                    return i;
                // The new run takes over the list of the run it splits, so a split alone changes
                // no entry's content.
                line.insert(line.begin() + std::ptrdiff_t(i + 1), Run{velocity, line[i].list});
                return i + 1;
            };
            // The lower split has to come first. An insertion for v.high + 1 lands behind it and
            // leaves this index valid, whereas the opposite order could shift the end.
            const size_t first = splitAt(v.low);
            const size_t end = v.high < 127 ? splitAt(v.high + 1) : line.size();
            for (size_t i = first; i < end; ++i)
                line[i].list = cellFor(line[i].list);
        }
    }

    for (int32_t key = 0; key < 128; ++key) {
        const std::vector<Run>& line = runs[key];
        for (size_t i = 0; i < line.size(); ++i) {
            const int32_t stop = i + 1 < line.size() ? line[i + 1].start : 128;
            // The head is copied into the table by value, so each entry may change its own head's
            // weight. The cells behind it stay shared with other entries.
            const KeyMapCell head = line[i].list ? *line[i].list : KeyMapCell{};
            for (int32_t vel = line[i].start; vel < stop; ++vel)
                table[key * 128 + vel] = head;
        }
    }
}

bool VstKeyMap::ownList(int32_t entry)
{
    if (!cells)
        return false;
    if (ownTail[size_t(entry)])
        return true;
    // The head is the entry's own already; the cells behind it are copied.
    try {
        // Each step copies the next cell, links the copy in and moves onto it; the copy still
        // points at the shared remainder. If memory runs out midway, the list keeps the same zones
        // and weights, partly copied, and ownTail stays false so nothing gets scaled.
        for (KeyMapCell* cell = &cells[entry]; cell->next; cell = cell->next) {
            extra.push_back(*cell->next);
            cell->next = &extra.back();
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    ownTail[size_t(entry)] = true;
    return true;
}

// Factors multiply: a zone at 0.5 from a key fade and 0.5 from a velocity fade ends at 0.25. Key
// and velocity must lie in 0..127, as the index is not checked. On a map without tables, or when
// the list can't be copied, the weights stay as they were.
void VstKeyMap::scale(int32_t key, int32_t velocity, VstSample* zone, double factor)
{
    const int32_t entry = key * 128 + velocity;
    // Without a list of its own the weight would change in other entries too.
    if (!ownList(entry))
        return;
    for (KeyMapCell* cell = &cells[entry]; cell && cell->zone; cell = cell->next)
        if (cell->zone == zone)
            cell->weight = float(double(cell->weight) * factor);
}

// ---- VstSamplerChannel ----

VstSamplerChannel::VstSamplerChannel(int32_t partIndex, int32_t midiChannel, VstSamplesPool*, AudioEpoch* epoch)
    : current(&maps[0]), epoch(epoch), partIndex(int16_t(partIndex)), midiChannel(int16_t(midiChannel & 15))
{
    // A program's own map (no part) records no zones.
    if (partIndex < 0)
        return;
    // Before C++20 this form of new leaves the atomics without a value, so the loop stores null in
    // each before a probe can read it.
    usedSlots.reset(new std::atomic<VstSample*>[kUsedZoneSlots]);
    for (int32_t i = 0; i < kUsedZoneSlots; ++i)
        usedSlots[i].store(nullptr, std::memory_order_relaxed);
}

VstSamplerChannel::~VstSamplerChannel() = default;

// The swap has to precede the wait. Waiting first would let a block that starts in between take
// the old map and go on reading it while the next rebuild writes it. Both callers hold writerLock
// during the wait, so the audio thread must not take that lock.
void VstSamplerChannel::publish(VstKeyMap* map)
{
    current.store(map, std::memory_order_seq_cst);
    if (epoch)
        epoch->synchronize();
}

void VstSamplerChannel::rebuild(PatchTreeNode* node)
{
    std::lock_guard<std::mutex> guard(writerLock);
    // A relaxed load is enough, since current changes only under the lock held here.
    VstKeyMap* spare = current.load(std::memory_order_relaxed) == &maps[0] ? &maps[1] : &maps[0];
    spare->clear();
    builtFrom = node ? digestOf(node) : 0;
    cleared = false;
    if (node) {
        fill(*spare, node);
        crossfades(*spare, node, 0);
    } else {
        // Only the spare gives up its tables. The map going out of force keeps its own until a
        // later rebuild or clearCells picks it.
        spare->releaseTables();
    }
    patch.store(node, std::memory_order_release);
    publish(spare);
}

bool VstSamplerChannel::isStale() const
{
    // Each editor idle pass asks every part: an empty one answers without the lock.
    if (!patch.load(std::memory_order_acquire))
        return false;
    std::lock_guard<std::mutex> guard(writerLock);
    PatchTreeNode* node = patch.load(std::memory_order_relaxed);
    // A map emptied by clearCells differs from its program on purpose; without this test the next
    // idle pass would report it as stale.
    return node && !cleared && digestOf(node) != builtFrom;
}

uint64_t VstSamplerChannel::digestOf(PatchTreeNode* node)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    digest(node, 0, hash);
    return hash;
}

// Walks the tree in the order and to the depth that collect uses, so zones too deep to be listed
// don't make the map stale. The result depends on zone addresses and means something only within
// the running process.
void VstSamplerChannel::digest(PatchTreeNode* node, int32_t depth, uint64_t& hash)
{
    auto mix = [&hash](uint64_t v) {
        hash ^= v;
        hash *= 0x100000001b3ull;
        hash ^= hash >> 29;
    };
    if (depth > kMaxDepth)
        return;
    // Mixing the counts makes a zone's move from one folder to another show, even when the
    // sequence of zones stays the same.
    mix(uint64_t(node->getChildCount()) << 32 | uint32_t(node->getSampleCount()));
    for (int32_t i = 0; i < node->getChildCount(); ++i)
        if (PatchTreeNode* child = node->getChild(i))
            digest(child, depth + 1, hash);
    for (int32_t i = 0; i < node->getSampleCount(); ++i) {
        const VstSample* z = node->getSample(i);
        mix(uint64_t(reinterpret_cast<uintptr_t>(z)));
        if (!z)
            continue;
        // The casts to 32 bits keep a negative value in its own half; widened directly, its sign
        // bits would cover the other field.
        mix(uint64_t(uint32_t(z->keyLow)) << 32 | uint32_t(z->keyHigh));
        mix(uint64_t(uint32_t(z->velocityLow)) << 32 | uint32_t(z->velocityHigh));
        // Of the state bits only the crossfade flag counts, so a change of another state bit
        // doesn't ask for a rebuild.
        mix(uint64_t(uint32_t(z->rootKey)) << 32 | (hasCrossfade(z) ? 1u : 0u));
        mix(uint64_t(z->keyFadeLow) << 24 | uint64_t(z->keyFadeHigh) << 16 | uint64_t(z->velocityFadeLow) << 8 |
            z->velocityFadeHigh);
        uint64_t conditions = 0;
        for (uint8_t c : z->triggerCondition)
            conditions = conditions << 8 | c;
        mix(conditions);
    }
}

// The patch stays set, so getPatch still returns the program while every lookup comes back empty.
// The next rebuild resets the cleared mark.
void VstSamplerChannel::clearCells()
{
    std::lock_guard<std::mutex> guard(writerLock);
    VstKeyMap* spare = current.load(std::memory_order_relaxed) == &maps[0] ? &maps[1] : &maps[0];
    spare->releaseTables();
    cleared = true;
    publish(spare);
}

void VstSamplerChannel::collect(PatchTreeNode* node, int32_t depth, std::vector<VstSample*>& zones,
                                std::vector<VstSample*>& pedal)
{
    // The top node has depth 0, so 65 levels are visited; deeper folders are left out.
    if (depth > kMaxDepth)
        return;
    for (int32_t i = 0; i < node->getChildCount(); ++i)
        if (PatchTreeNode* child = node->getChild(i))
            collect(child, depth + 1, zones, pedal);
    for (int32_t i = 0; i < node->getSampleCount(); ++i) {
        VstSample* zone = node->getSample(i);
        if (!zone)
            continue;
        (zone->triggerCondition[0] == kPedalDownCondition ? pedal : zones).push_back(zone);
    }
}

// The node's own zone comes before those of its folders, the reverse of collect. Only the first
// sample counts: when it is null, the node contributes nothing and the second isn't tried.
void VstSamplerChannel::collectReading(PatchTreeNode* node, int32_t depth, std::vector<VstSample*>& reading)
{
    if (depth > kMaxDepth)
        return;
    if (node->getSampleCount() > 0)
        if (VstSample* zone = node->getSample(0))
            reading.push_back(zone);
    for (int32_t i = 0; i < node->getChildCount(); ++i)
        if (PatchTreeNode* child = node->getChild(i))
            collectReading(child, depth + 1, reading);
}

void VstSamplerChannel::fill(VstKeyMap& map, PatchTreeNode* node)
{
    // Children's zones come before their parent's, in each node's order.
    std::vector<VstSample*> zones, pedal, all, reading;
    try {
        collect(node, 0, zones, pedal);
        // The same vector serves as both targets, so pedal zones keep their place among the others
        // instead of being split off.
        collect(node, 0, all, all);
        collectReading(node, 0, reading);
    } catch (const std::bad_alloc&) {
        zones.clear(); // an empty map rather than a partial one
        pedal.clear();
        all.clear();
        reading.clear();
    }
    if ((zones.empty() && pedal.empty()) || !map.makeTables()) {
        map.releaseTables();
        return;
    }
    // The two zone lists are set only once tables exist, so a map is either complete or wholly
    // empty.
    map.zones = std::move(all);
    map.readingZones = std::move(reading);
    // Both builds append to the same extra. Only the ordinary table is tracked in ownTail and
    // scaled later.
    map.build(map.cells.get(), zones);
    map.build(map.pedalCells.get(), pedal);
}

// Pairs are formed within one node only; zones in different folders don't fade against each other.
// It runs after fill, because it scales weights that the build has just set to 1.
void VstSamplerChannel::crossfades(VstKeyMap& map, PatchTreeNode* node, int32_t depth)
{
    if (depth > kMaxDepth)
        return;
    for (int32_t i = 0; i < node->getChildCount(); ++i)
        if (PatchTreeNode* child = node->getChild(i))
            crossfades(map, child, depth + 1);
    // Marks kept here rather than on the zones, which the audio thread reads.
    const int32_t count = node->getSampleCount();
    std::vector<bool> marked(size_t(count > 0 ? count : 0), false);
    for (int32_t i = 0; i < count; ++i) {
        VstSample* p = node->getSample(i);
        if (!p || !hasCrossfade(p))
            continue;
        // The mark makes each pair count once, as a second pass would multiply the weights again.
        // With A, B and C all crossfading, the pairs are A-B, A-C and B-C. A partner without the
        // flag is still faded, and the fade settings used are those of p, the zone reached first.
        marked[size_t(i)] = true;
        for (int32_t j = 0; j < count; ++j) {
            VstSample* q = node->getSample(j);
            if (!q || marked[size_t(j)] || q == p)
                continue;
            if (overlaps(keys(p), keys(q)) && overlaps(velocities(p), velocities(q)))
                pairWeights(map, p, q);
        }
    }
}

void VstSamplerChannel::pairWeights(VstKeyMap& map, VstSample* p, VstSample* q)
{
    std::vector<double> l, u;
    const Range keyOverlap{std::max(keys(p).low, keys(q).low), std::min(keys(p).high, keys(q).high)};
    const Range velocityOverlap{std::max(velocities(p).low, velocities(q).low),
                                std::min(velocities(p).high, velocities(q).high)};

    // The two fade values only switch the fade on; its length comes from the overlap of the
    // ranges.
    if (p->keyFadeLow < p->keyFadeHigh && p->triggerCondition[0] != kPedalDownCondition) {
        // With equal low keys p counts as the lower zone.
        VstSample* lower = keys(q).low < keys(p).low ? q : p;
        VstSample* upper = lower == p ? q : p;
        const Range lk = keys(lower), uk = keys(upper);
        // Lower 36..60 and upper 49..72 fade over keys 49..60, twelve steps: at 49 the weights are
        // 11/12 and 1/12, at 60 they are 0 and 1. Lower 40..60 around upper 48..52 is the inside
        // case, a triangle of five steps.
        const int32_t k0 = uk.low, k1 = std::min(lk.high, uk.high);
        const bool inside = uk.low > lk.low && uk.high < lk.high;
        fadeWeights(k1 - k0 + 1, inside, l, u);
        for (int32_t key = k0; key <= k1; ++key)
            for (int32_t vel = velocityOverlap.low; vel <= velocityOverlap.high; ++vel) {
                map.scale(key, vel, lower, l[size_t(key - k0)]);
                map.scale(key, vel, upper, u[size_t(key - k0)]);
            }
    }
    // Where a key fade applied as well, these factors multiply onto it. Lower 0..80 and upper
    // 61..127 give twenty steps, from 0.95 and 0.05 at velocity 61 to 0 and 1 at 80.
    if (p->velocityFadeLow < p->velocityFadeHigh) {
        VstSample* lower = velocities(q).low < velocities(p).low ? q : p;
        VstSample* upper = lower == p ? q : p;
        const Range lv = velocities(lower), uv = velocities(upper);
        const int32_t v0 = uv.low, v1 = std::min(lv.high, uv.high);
        const bool inside = uv.low > lv.low && uv.high < lv.high;
        fadeWeights(v1 - v0 + 1, inside, l, u);
        for (int32_t key = keyOverlap.low; key <= keyOverlap.high; ++key)
            for (int32_t vel = v0; vel <= v1; ++vel) {
                map.scale(key, vel, lower, l[size_t(vel - v0)]);
                map.scale(key, vel, upper, u[size_t(vel - v0)]);
            }
    }
}

void VstSamplerChannel::setKeyRange(int32_t low, int32_t high)
{
    // Both ends share one atomic, so the audio thread can't pair the low of one setting with the
    // high of another. 36..72 is stored as 36 * 256 + 72 = 9288.
    keyRange.store((clampMidi(low) << 8) | clampMidi(high), std::memory_order_relaxed);
}

void VstSamplerChannel::setVelocityRange(int32_t low, int32_t high)
{
    velocityRange.store((clampMidi(low) << 8) | clampMidi(high), std::memory_order_relaxed);
}

// The caller's key changes only on acceptance. With a transpose of 12, key 120 becomes 127, not
// 132. A range whose low is above its high accepts no key.
bool VstSamplerChannel::acceptKey(int32_t& key) const
{
    const int32_t range = keyRange.load(std::memory_order_relaxed);
    if (key < (range >> 8) || key > (range & 0xff) || isMuted())
        return false;
    // Read once, so the test and the addition use the same value even if the setting changes
    // meanwhile.
    const int32_t t = getTranspose();
    if (t != 0)
        key = clampMidi(key + t);
    return true;
}

bool VstSamplerChannel::acceptVelocity(int32_t velocity) const
{
    const int32_t range = velocityRange.load(std::memory_order_relaxed);
    return velocity >= (range >> 8) && velocity <= (range & 0xff) && !isMuted();
}

// ---- Used zones ----

int32_t VstSamplerChannel::findUsedSlot(const VstSample* zone) const
{
    if (!usedSlots)
        return -1;
    // The mask wraps the probe correctly only because the slot count, 8192, is a power of two.
    const uint32_t mask = kUsedZoneSlots - 1;
    uint32_t slot = usedSlotOf(zone) & mask;
    for (int32_t probe = 0; probe < kUsedZoneSlots; ++probe, slot = (slot + 1) & mask) {
        const VstSample* held = usedSlots[slot].load(std::memory_order_acquire);
        if (held == zone)
            return int32_t(slot);
        // A free slot ends the search, since addUsedZone would have used it. A taken-out slot is
        // not null, so the probe runs on past it.
        if (!held)
            return -1;
    }
    return -1;
}

// Finds the first free slot by a load and fills it with a plain store, which relies on a single
// adding thread. A zone already recorded is found before a free slot and is not counted twice,
// even when the record is full.
void VstSamplerChannel::addUsedZone(VstSample* zone)
{
    if (!zone || !usedSlots)
        return;
    const uint32_t mask = kUsedZoneSlots - 1;
    uint32_t slot = usedSlotOf(zone) & mask;
    // At most three quarters of the slots fill, so the probe finds a free one.
    for (int32_t probe = 0; probe < kUsedZoneSlots; ++probe, slot = (slot + 1) & mask) {
        const VstSample* held = usedSlots[slot].load(std::memory_order_acquire);
        if (held == zone)
            return;
        if (held)
            continue;
        // The limit, 6144, is tested against the slots filled, not the zones held: taken-out slots
        // are not reused and still lengthen the probes.
        if (usedFilled.load(std::memory_order_relaxed) >= kMaxUsedZones) {
            usedOverflow.store(true, std::memory_order_relaxed);
            return;
        }
        usedSlots[slot].store(zone, std::memory_order_release);
        usedFilled.fetch_add(1, std::memory_order_relaxed);
        usedCount.fetch_add(1, std::memory_order_relaxed);
        return;
    }
}

bool VstSamplerChannel::isUsedZone(const VstSample* zone) const
{
    return zone && findUsedSlot(zone) >= 0;
}

// The one place that frees taken-out slots and lifts an overflow, so a record that has filled up
// needs this before it can work again.
void VstSamplerChannel::clearUsedZones()
{
    for (int32_t i = 0; usedSlots && i < kUsedZoneSlots; ++i)
        usedSlots[i].store(nullptr, std::memory_order_relaxed);
    usedCount.store(0, std::memory_order_relaxed);
    usedFilled.store(0, std::memory_order_relaxed);
    usedOverflow.store(false, std::memory_order_release);
}

bool VstSamplerChannel::unloadUnusedZones()
{
    PatchTreeNode* program = getPatch();
    if (!program || !usedSlots || usedOverflow.load(std::memory_order_acquire))
        return true;
    VstSampleIterator zones(program);
    while (VstSample* zone = zones.next()) {
        const int32_t slot = findUsedSlot(zone);
        if (slot < 0) {
            zone->releaseAudio(false);
            continue;
        }
        VstSample* expected = zone;
        // The exchange marks the slot only if it still holds this zone, and the count falls only
        // then. usedFilled stays as it is. A second call without playing in between finds the zone
        // unrecorded and releases its audio.
        if (usedSlots[slot].compare_exchange_strong(expected, kTakenOut, std::memory_order_acq_rel))
            usedCount.fetch_sub(1, std::memory_order_relaxed);
    }
    return true;
}
