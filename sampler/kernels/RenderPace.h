#pragma once
// Whether the host asks for blocks faster than they play: a render that does
// not keep to the clock (a bounce, a freeze) while the host does not say it
// is offline. Such a host waits for us, so the voices may wait for their
// streams as they do offline; a host at real-time pace never sees a wait.
//
// Audio thread only; no allocation, no lock, only arithmetic on the times given.
#include <cstdint>

class RenderPace
{
public:
    // Ahead once the host's blocks run this far beyond the clock, or three of
    // its longest blocks. A real-time host renders a buffer or two ahead,
    // and some fill a quarter of a second in bursts (at start, after a
    // seek): they must never wait for the disk.
    static constexpr double kAheadSeconds = 0.4;
    static constexpr double kAheadBlocks = 3.0;
    // Judged again over each second of audio: back at real-time pace when it
    // played less than this much faster than the clock.
    static constexpr double kWindowSeconds = 1.0;
    static constexpr double kRealTimeRatio = 1.25;

    // A block of `seconds` asked for at `now` (monotonic seconds); true while
    // the host runs ahead of real time.
    bool block(double seconds, double now);
    // Time the sampler itself waited within the last block: not the host's pace.
    void waited(double seconds) { ownWait += seconds; }
    bool isAhead() const { return ahead; }

    // The monotonic clock in seconds (a vDSO read, fine on the audio thread).
    static double now();

private:
    double last = -1.0;
    double lead = 0.0; // audio asked for beyond the clock
    double ownWait = 0.0;
    double windowAudio = 0.0;
    double windowWall = 0.0;
    double longestBlock = 0.0;
    bool ahead = false;
};
