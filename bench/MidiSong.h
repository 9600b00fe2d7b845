#pragma once
// A Standard MIDI File read into channel events at audio frames, for the
// benchmarks that play a song: format 0 and 1, running status, tempo changes
// (on any track of a format-1 file, as the tempo map), meta and system
// exclusive events passed over. And the writer of a format-1 file, so that a
// bench without a song of the user's plays one that went through the reader.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace midisong {

struct Event
{
    int32_t frame;
    uint8_t status, data1, data2;
};

struct Song
{
    std::vector<Event> events; // by frame, in file order within a frame
    int32_t tracks = 0;
    int32_t format = -1;
    std::string error; // empty when the file was read
};

namespace detail {

inline uint32_t be(const uint8_t* p, int32_t n)
{
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

struct TickEvent
{
    uint64_t tick;
    int32_t order; // track-major order, so merged events keep their file order
    uint32_t tempo; // > 0: a tempo change (microseconds per quarter note)
    uint8_t status, data1, data2;
};

} // namespace detail

// The events of the file at `rate` frames per second.
inline Song readFile(const std::string& path, double rate)
{
    Song song;
    std::vector<uint8_t> bytes;
    if (FILE* in = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(in);
    } else {
        song.error = "cannot open " + path;
        return song;
    }
    if (bytes.size() < 14 || detail::be(bytes.data(), 4) != 0x4D546864u || detail::be(bytes.data() + 4, 4) < 6) {
        song.error = path + " is no Standard MIDI File";
        return song;
    }
    song.format = int32_t(detail::be(bytes.data() + 8, 2));
    const int32_t trackCount = int32_t(detail::be(bytes.data() + 10, 2));
    const uint32_t division = detail::be(bytes.data() + 12, 2);
    if (division & 0x8000u || division == 0) {
        song.error = path + ": time code divisions are not read";
        return song;
    }
    std::vector<detail::TickEvent> ticks;
    size_t at = 8 + detail::be(bytes.data() + 4, 4);
    int32_t order = 0;
    for (int32_t t = 0; t < trackCount && at + 8 <= bytes.size(); ++t) {
        const uint32_t length = detail::be(bytes.data() + at + 4, 4);
        const bool isTrack = detail::be(bytes.data() + at, 4) == 0x4D54726Bu;
        size_t p = at + 8;
        const size_t end = std::min(bytes.size(), p + length);
        at = p + length;
        if (!isTrack)
            continue;
        ++song.tracks;
        uint64_t tick = 0;
        uint8_t running = 0;
        auto varLength = [&](uint32_t& v) {
            v = 0;
            for (int32_t i = 0; i < 4 && p < end; ++i) {
                const uint8_t b = bytes[p++];
                v = (v << 7) | (b & 0x7Fu);
                if (!(b & 0x80u))
                    return true;
            }
            return false;
        };
        while (p < end) {
            uint32_t delta = 0;
            if (!varLength(delta))
                break;
            tick += delta;
            if (p >= end)
                break;
            uint8_t status = bytes[p];
            if (status & 0x80u)
                ++p;
            else if (running)
                status = running;
            else
                break; // data without a status: the track is damaged from here
            if (status == 0xFF) {
                if (p >= end)
                    break;
                const uint8_t type = bytes[p++];
                uint32_t n = 0;
                if (!varLength(n) || p + n > end)
                    break;
                if (type == 0x51 && n == 3)
                    ticks.push_back({tick, order++, detail::be(bytes.data() + p, 3), 0, 0, 0});
                p += n;
                if (type == 0x2F)
                    break;
                continue;
            }
            if (status == 0xF0 || status == 0xF7) {
                uint32_t n = 0;
                if (!varLength(n) || p + n > end)
                    break;
                p += n;
                continue;
            }
            if (status >= 0xF0)
                continue; // no other system message belongs in a file
            running = status;
            const int32_t kind = status & 0xF0;
            const int32_t size = kind == 0xC0 || kind == 0xD0 ? 1 : 2;
            if (p + size > end)
                break;
            const uint8_t d1 = bytes[p] & 0x7F;
            const uint8_t d2 = size == 2 ? bytes[p + 1] & 0x7F : 0;
            p += size;
            ticks.push_back({tick, order++, 0, status, d1, d2});
        }
    }
    std::stable_sort(ticks.begin(), ticks.end(), [](const detail::TickEvent& a, const detail::TickEvent& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });
    // Ticks to frames through the tempo map (120 beats a minute until the first change).
    double tempo = 500000.0;
    uint64_t lastTick = 0;
    double lastSeconds = 0.0;
    for (const detail::TickEvent& e : ticks) {
        const double seconds = lastSeconds + double(e.tick - lastTick) * tempo * 1e-6 / double(division);
        lastTick = e.tick;
        lastSeconds = seconds;
        if (e.tempo > 0) {
            tempo = double(e.tempo);
            continue;
        }
        song.events.push_back({int32_t(seconds * rate + 0.5), e.status, e.data1, e.data2});
    }
    return song;
}

// Writes the events (sorted by frame, at `rate`) as a format-1 file of 480
// ticks a quarter note at 120 beats a minute: a tempo track, then one track
// per channel. False when the file cannot be written.
inline bool writeFile(const std::string& path, const std::vector<Event>& events, double rate)
{
    constexpr uint32_t kDivision = 480;
    auto tickOf = [&](int32_t frame) { return uint32_t(double(frame) / rate * 2.0 * kDivision + 0.5); };
    auto u32 = [](std::vector<uint8_t>& out, uint32_t v) {
        for (int32_t s = 24; s >= 0; s -= 8)
            out.push_back(uint8_t(v >> s));
    };
    auto varLength = [](std::vector<uint8_t>& out, uint32_t v) {
        uint8_t groups[5];
        int32_t n = 0;
        do {
            groups[n++] = uint8_t(v & 0x7F);
            v >>= 7;
        } while (v);
        while (n-- > 0)
            out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
    };
    std::map<int32_t, std::vector<Event>> byChannel;
    for (const Event& e : events)
        byChannel[e.status & 15].push_back(e);
    std::vector<uint8_t> file = {'M', 'T', 'h', 'd'};
    u32(file, 6);
    const uint32_t tracks = uint32_t(byChannel.size() + 1);
    for (uint32_t v : {1u, tracks, kDivision}) {
        file.push_back(uint8_t(v >> 8));
        file.push_back(uint8_t(v));
    }
    auto addTrack = [&](const std::vector<uint8_t>& body) {
        file.insert(file.end(), {'M', 'T', 'r', 'k'});
        u32(file, uint32_t(body.size()));
        file.insert(file.end(), body.begin(), body.end());
    };
    addTrack({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x2F, 0x00});
    for (const auto& [channel, list] : byChannel) {
        std::vector<uint8_t> body;
        uint32_t last = 0;
        uint8_t running = 0;
        for (const Event& e : list) {
            const uint32_t tick = tickOf(e.frame);
            varLength(body, tick - last);
            last = tick;
            // Note-offs as note-ons of velocity 0 keep the running status, as files do.
            uint8_t status = e.status;
            uint8_t d2 = e.data2;
            if ((status & 0xF0) == 0x80) {
                status = uint8_t(0x90 | (status & 15));
                d2 = 0;
            }
            if (status != running)
                body.push_back(status);
            running = status;
            body.push_back(e.data1);
            const int32_t kind = status & 0xF0;
            if (kind != 0xC0 && kind != 0xD0)
                body.push_back(d2);
        }
        body.insert(body.end(), {0x00, 0xFF, 0x2F, 0x00});
        addTrack(body);
    }
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written;
}

} // namespace midisong
