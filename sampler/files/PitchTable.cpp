/*
 * Turns key numbers into note names and back, looks for a key in free text, and converts between
 * keys and frequencies. Keys count semitones from C in octave -2, so octave n starts at key 12 *
 * (n + 2). parseNoteName reads its text from the first character and fills gaps with defaults,
 * while parseKeyText tries keyAt at one character after another until a complete name turns up.
 */
#include "sampler/files/PitchTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

const char* const kNoteNames[12] = {"C ", "C#", "D ", "D#", "E ", "F ", "F#", "G ", "G#", "A ", "A#", "B"};

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

char upper(char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The note of a letter A to G (either case) in the octave starting at C; -1 otherwise.
int32_t noteOfLetter(char c)
{
    switch (upper(c)) {
    case 'C': return 0;
    case 'D': return 2;
    case 'E': return 4;
    case 'F': return 5;
    case 'G': return 7;
    case 'A': return 9;
    case 'B': return 11;
    default: return -1;
    }
}

// A note name starting at `p` (a letter); the key, or -1 when the characters
// behind the letter do not complete a name.
int32_t keyAt(const char* text, const char* p)
{
    const int32_t letter = noteOfLetter(*p);
    if (letter < 0)
        return -1;
    const char named = upper(*p);
    int32_t note = letter;
    const char* q = p + 1;
    bool accidental = false;
    // E and B take no sharp, C and F no flat: such a spelling matches no branch here and then
    // fails at the octave.
    if (*q == '#' && named != 'E' && named != 'B') {
        note += 1;
        accidental = true;
        ++q;
    } else if (*q == 'b' && named != 'C' && named != 'F') {
        note -= 1;
        accidental = true;
        ++q;
    } else if (*q == '_' && p > text && p[-1] == '_') {
        accidental = true;
        ++q;
    }
    if (!accidental && *q == ' ')
        ++q;
    // A single octave digit is read: "C#3" gives 1 + 12 * (3 + 2) = 61. G8 gives 127, the highest
    // key; A8 comes to 129 and is refused.
    int32_t key;
    if (*q >= '0' && *q <= '8')
        key = note + 12 * ((*q - '0') + 2);
    else if (q[0] == '-' && q[1] == '1')
        key = note + 12;
    else if (q[0] == '-' && q[1] == '2')
        key = note;
    else
        return -1;
    return key >= 0 && key <= 127 ? key : -1;
}

} // namespace

void getNoteName(int32_t key, char* buffer)
{
    // A negative key would give a negative remainder and index in front of the name table.
    if (key < 0) {
        std::strcpy(buffer, "?");
        return;
    }
    // Keys past 127 have octaves of more digits than the buffer holds: cut as snprintf would.
    char whole[24];
    std::snprintf(whole, sizeof whole, "%s%2d", kNoteNames[key % 12], key / 12 - 2);
    std::snprintf(buffer, 8, "%.7s", whole);
}

int32_t parseNoteName(const char* text)
{
    if (!text || !text[0])
        return kNoNoteName;
    if (isDigit(text[0])) {
        int32_t key = 0, digits = 0;
        for (const char* p = text; isDigit(*p); ++p) {
            // A fourth digit ends the attempt, which also keeps the sum far from overflowing.
            if (++digits > 3)
                return kNoNoteName;
            key = key * 10 + (*p - '0');
        }
        return key >= 128 ? kNoNoteName : key;
    }
    static const int32_t kLetterKeys[] = {33, 35, 24, 26, 28, 29, 31}; // A to G in octave 0
    const char first = upper(text[0]);
    // A first character outside A to G counts as B, key 35.
    int32_t key = first >= 'A' && first <= 'G' ? kLetterKeys[first - 'A'] : 35;
    const char* p = text + 1;
    while (*p == ' ')
        ++p;
    if (*p == '#' || *p == 'b') {
        key += *p == '#' ? 1 : -1;
        ++p;
        while (*p == ' ')
            ++p;
    }
    if (*p == '-') {
        if (p[1] == '1')
            return key - 12;
        if (p[1] == '2')
            return key >= 24 ? key - 24 : 0;
        return 0;
    }
    if (*p >= '0' && *p <= '8') {
        // "A8" comes to 33 + 96 = 129 and is held at 127, where keyAt would refuse it.
        key += 12 * (*p - '0');
        return key > 127 ? 127 : key;
    }
    return key;
}

int32_t parseKeyText(const char* text, bool numeric)
{
    if (!text || !text[0])
        return -1;
    if (numeric) {
        const char* p = text;
        while (*p && !isDigit(*p))
            ++p;
        if (!*p)
            return -1;
        int32_t key = 0;
        for (; isDigit(*p); ++p) {
            key = key * 10 + (*p - '0');
            // Stops before a long digit run can overflow. Later numbers in the text are not tried.
            if (key > 127)
                return -1;
        }
        return key >= 1 ? key : -1;
    }
    for (const char* p = text; *p; ++p) {
        const int32_t key = keyAt(text, p);
        if (key >= 0)
            return key;
    }
    return -1;
}

// 6.875 Hz is 220 / 32, an A; the exponent is three semitones (3 * ln 2 / 12), which leads up to
// the C of key 0.
PitchTable::PitchTable()
    : baseFrequency(float(6.875 * std::exp(0.1732868))), referenceA(220.0f), semitoneLog(0.057762265f)
{
}

float PitchTable::keyToFrequency(float key) const
{
    return baseFrequency * std::exp(key * semitoneLog);
}

int32_t PitchTable::frequencyToKey(float frequency, float* remainder) const
{
    // The negated comparison turns NaN away too. The remainder is left untouched on this path.
    if (!(frequency >= baseFrequency - 1.0f))
        return -1;
    // Within the 1 Hz below key 0 the logarithm would turn negative: key 0.
    const float above = frequency < baseFrequency ? baseFrequency : frequency;
    const float octaves = std::log(above / baseFrequency) / std::log(2.0f);
    const int32_t whole = int32_t(octaves);
    // Counts half semitones and rounds to the nearest whole one: 440 Hz lies 5.75 octaves up, 0.75
    // * 24 = 18, (18 + 1) / 2 = 9, so key 69.
    const int32_t semitone = (int32_t((octaves - float(whole)) * 24.0f) + 1) / 2;
    const int32_t key = 12 * whole + semitone;
    if (remainder)
        *remainder = frequency - keyToFrequency(float(key));
    return key;
}
