/*
 * Holds a list of key-switch steps and picks one for each note. handleKey tells whether a note
 * must leave the rotation alone; nextStep hands out the scheduled step and schedules the following
 * one. The position is a pair of indices, current and next, kept once for the whole keyboard and
 * once per key, and resetPosition puts both sets on the mode's starting step. During play the
 * shared pair and the stopped flag go through storeShared, because other threads read them through
 * the getters ending in Now.
 */
#include "sampler/engine/Alternate.h"

#include <new>

#include "sampler/engine/SharedFields.h"
#include "sampler/files/VstFileStream.h"

Alternate::Alternate() = default;

const Alternate::Step* Alternate::getStep(int32_t index) const
{
    return index >= 0 && index < getCount() ? &steps[size_t(index)] : nullptr;
}

void Alternate::appendStep(const char* name, int16_t keyswitch)
{
    steps.push_back(Step{name ? name : "", keyswitch});
    // The new step becomes the selected one; the per-key positions stay where they are.
    current = next = getCount() - 1;
}

bool Alternate::removeStep(int32_t index, Step* removed)
{
    if (index < 0 || index >= getCount())
        return false;
    if (removed)
        *removed = std::move(steps[size_t(index)]);
    steps.erase(steps.begin() + index);
    if (index == current) {
        // Removing the only step gives -1 here, for which getStep returns null.
        if (current >= getCount())
            current = getCount() - 1;
        next = current;
    }
    return true;
}

void Alternate::removeAllSteps()
{
    steps.clear();
    if (current == 0)
        current = next = -1;
}

void Alternate::moveStep(int32_t from, int32_t to)
{
    Step step;
    if (!removeStep(from, &step))
        return;
    // The target counts positions after the removal: moving step 0 of three to 2 puts it behind
    // the other two.
    const int32_t at = to < 0 ? 0 : to > getCount() ? getCount() : to;
    steps.insert(steps.begin() + at, std::move(step));
    current = next = to;
}

bool Alternate::setCurrentStep(int16_t keyswitch)
{
    // When several steps share a keyswitch the first one wins, and every key is moved to it.
    for (int32_t i = 0; i < getCount(); ++i) {
        if (steps[size_t(i)].keyswitch != keyswitch)
            continue;
        storeShared(current, i);
        storeShared(next, i);
        for (int32_t k = 0; k < 128; ++k)
            perKeyNext[k] = perKeyCurrent[k] = i;
        return true;
    }
    return false;
}

// Rounds to the nearest index. With four steps a draw of 0 gives 0.5, cut to 0, and a draw of
// 32767 gives 3.5, cut to 3.
int32_t Alternate::randomIndex()
{
    const int32_t r = random.next();
    return int32_t(double(r) / 32767.0 * double(getCount() - 1) + 0.5);
}

void Alternate::resetPosition()
{
    // Mode 0 counts up and starts at the first step, mode 1 counts down and starts at the last;
    // other modes draw one step, which all keys then share.
    storeShared(current, mode == 0 ? 0 : mode == 1 ? getCount() - 1 : randomIndex());
    storeShared(next, current);
    for (int32_t k = 0; k < 128; ++k)
        perKeyNext[k] = perKeyCurrent[k] = current;
}

void Alternate::setMode(int32_t value)
{
    mode = value;
    resetPosition();
}

void Alternate::setPerKey(bool on)
{
    perKey = on;
    resetPosition();
}

bool Alternate::handleKey(int32_t key, int32_t timeMs)
{
    if (key == resetKey) {
        resetPosition();
        return true;
    }
    if (key == stopKey) {
        // One key in both roles toggles, while a separate stop key only stops. The stop test must
        // come before the start test, or a shared key could never stop the rotation.
        storeShared(stopped, stopKey != startKey ? true : !stopped);
        return true;
    }
    if (key == startKey) {
        storeShared(stopped, false);
        return true;
    }
    if (key == modeKey) {
        setPerKey(!perKey);
        return true;
    }
    if (minTime > 0) {
        // With a minimum of 50 and the last note at 1000, a note at 1050 is held back and one at
        // 1051 passes. A time before the last one passes too. The 64-bit difference cannot
        // overflow.
        if (timeMs >= lastTime && int64_t(timeMs) - lastTime <= minTime)
            return true;
        // Held-back notes do not move this time, so a fast roll is measured from the last note
        // that passed.
        lastTime = timeMs;
    }
    return stopped;
}

int32_t Alternate::nextStep(int32_t key)
{
    const int32_t k = clampKey(key);
    storeShared(current, next);
    const int32_t index = perKey ? perKeyNext[k] : next;
    perKeyCurrent[k] = perKeyNext[k];
    const Step* step = getStep(index);
    const int32_t value = step ? step->keyswitch : -1;
    // While stopped nothing new is scheduled, so further notes get the same step.
    if (stopped)
        return value;
    const int32_t count = getCount();
    int32_t advanced;
    // Both directions wrap: with three steps, mode 0 goes from 2 to 0 and mode 1 from 0 to 2.
    if (mode == 0)
        advanced = index + 1 < count ? index + 1 : 0;
    else if (mode == 1)
        advanced = index - 1 >= 0 ? index - 1 : count - 1;
    else
        advanced = randomIndex();
    storeShared(next, advanced);
    perKeyNext[k] = advanced;
    return value;
}

int32_t Alternate::getCurrentStepValue(int32_t key) const
{
    const Step* step = getStep(perKey ? perKeyCurrent[clampKey(key)] : current);
    return step ? step->keyswitch : -1;
}

int32_t Alternate::getCurrentNow() const { return loadShared(current); }
int32_t Alternate::getNextNow() const { return loadShared(next); }
bool Alternate::isStoppedNow() const { return loadShared(stopped); }

void Alternate::assign(const Alternate& other)
{
    if (&other == this)
        return;
    steps = other.steps;
    if (!steps.empty())
        current = next = getCount() - 1;
    minTime = other.minTime;
    resetKey = other.resetKey;
    stopKey = other.stopKey;
    enabled = other.enabled;
    stopped = other.stopped;
    // Comes last because it places the rotation by the count of the copied steps.
    setMode(other.mode);
}

bool Alternate::writeToStream(VstFileStream& stream) const
{
    bool ok = stream.writeInt32(kVersion);
    VstStreamSizeField size(stream);
    // From here the && chain skips all further writes after the first failure.
    ok = ok && size.beginWrite();
    ok = ok && stream.writeInt16(enabled ? 1 : 0) && stream.writeInt16(stopped ? 1 : 0);
    ok = ok && stream.writeInt32(mode) && stream.writeInt32(minTime);
    ok = ok && stream.writeInt16(resetKey) && stream.writeInt16(stopKey);
    ok = ok && stream.writeInt32(getCount());
    for (const Step& step : steps) {
        // Records hold names of up to 255 bytes.
        const int32_t length = int32_t(step.name.size() > kMaxNameLength ? kMaxNameLength : step.name.size());
        ok = ok && stream.writeInt32(length) && stream.writeAll(step.name.data(), length);
        ok = ok && stream.writeInt16(step.keyswitch);
    }
    ok = ok && stream.writeInt16(startKey) && stream.writeInt16(modeKey) && stream.writeInt32(perKey ? 1 : 0);
    return ok && size.endWrite() >= 0;
}

bool Alternate::readFromStream(VstFileStream& stream)
{
    int32_t version = 0;
    if (!stream.readInt32(&version))
        return false;
    VstStreamSizeField size(stream);
    const uint32_t length = size.beginRead();
    const int64_t end = stream.tell() + int64_t(length);
    int16_t on = 0, stop = 0;
    int32_t newMode = 0, count = 0;
    if (!stream.readInt16(&on) || !stream.readInt16(&stop) || !stream.readInt32(&newMode) ||
        !stream.readInt32(&minTime) || !stream.readInt16(&resetKey) || !stream.readInt16(&stopKey) ||
        !stream.readInt32(&count))
        return false;
    enabled = on > 0;
    stopped = stop > 0;
    mode = newMode;
    // Each step takes at least six bytes of the record.
    if (count < 0 || int64_t(count) * 6 > end - stream.tell())
        return false;
    char name[kMaxNameLength + 1];
    for (int32_t i = 0; i < count; ++i) {
        int32_t nameLength = 0;
        if (!stream.readInt32(&nameLength) || nameLength < 0 || nameLength > end - stream.tell())
            return false;
        // A longer name is cut to fit the buffer and its rest passed over, so the keyswitch is
        // read from the right place: of 300 bytes 255 are kept and 45 skipped.
        const int32_t kept = nameLength > kMaxNameLength ? kMaxNameLength : nameLength;
        if (!stream.readAll(name, kept))
            return false;
        name[kept] = 0;
        if (nameLength > kept && stream.seek(nameLength - kept, 1) < 0)
            return false;
        int16_t keyswitch = 0;
        if (!stream.readInt16(&keyswitch))
            return false;
        try {
            appendStep(name, keyswitch);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Records up to version 2 end here; version 3 carries the start key, version 4 also the mode
    // key and the per-key flag. Fields a record lacks keep their values.
    if (version <= 2)
        return true;
    if (!stream.readInt16(&startKey))
        return false;
    if (version >= 4) {
        int32_t flag = 0;
        if (!stream.readInt16(&modeKey) || !stream.readInt32(&flag))
            return false;
        perKey = flag != 0;
        // appendStep left the shared position on the last step; this moves it and all keys to the
        // mode's start.
        resetPosition();
    }
    return size.skipToEnd();
}
