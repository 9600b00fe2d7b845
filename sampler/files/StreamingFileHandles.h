#pragma once
// The descriptors through which disk streaming reads its files: one per
// file however many zones and programs name it, opened when a page is read
// and kept only for the most recently read files. A program of thousands of
// zones so holds a few dozen descriptors instead of one or two per zone.
// Threads that read pages (the job executers) and the streaming thread use
// it; never the audio thread.

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <string>

class StreamingFileHandles
{
public:
    // Descriptors kept open beyond those in use, at most.
    static constexpr int32_t kDefaultKept = 64;

    static StreamingFileHandles& instance();

    // Reads up to `bytes` at `offset` of the file (its streaming id and
    // path): the bytes read, or -1 when it cannot be opened or read.
    int64_t read(int32_t fileId, const std::string& path, void* buffer, int64_t bytes, int64_t offset);
    // Tells the system which bytes will be read soon.
    void adviseWillNeed(int32_t fileId, const std::string& path, int64_t offset, int64_t bytes);
    // Takes an open descriptor of the id's file (a load read its header
    // through it), so the first page read needs no open of its own; closed
    // when the id has one already or the kept descriptors are all there.
    // `random`: reads are advised to be random (no read-ahead); a file read
    // whole at once needs no advice.
    void adopt(int32_t fileId, int descriptor, bool random = true);
    // The id's file is no longer streamed: its descriptor is closed once
    // unused, and a read of it still queued then opens one only for itself.
    void forget(int32_t fileId);
    // Closes every descriptor not in use (the process ran short of them); the number closed.
    int32_t closeIdle();

    int32_t getOpenCount();
    // Opens that failed because the process or the system had no descriptor left.
    int32_t getShortageCount();
    void setKeptLimit(int32_t count);

private:
    struct Handle
    {
        int32_t fileId = 0;
        int descriptor = -1;
        int32_t users = 0;
        bool forgotten = false;
    };
    using Handles = std::list<Handle>; // most recently used first

    StreamingFileHandles() = default;
    // The handle of an id with one more user, opened when needed; null when
    // the file cannot be opened.
    Handle* acquire(int32_t fileId, const std::string& path);
    void release(Handle* handle);
    // Under the lock: closes unused descriptors past the limit, oldest first.
    void trim(int32_t keep);
    // Under the lock: the kept limit within the process's descriptor limit,
    // read once and again after an open found no descriptor left.
    int32_t keptUnderLimit();
    static int openFile(const std::string& path);

    std::mutex lock;
    Handles handles;
    std::map<int32_t, Handles::iterator> byId;
    // Ids are never given again: the last ones forgotten, oldest first.
    static constexpr size_t kForgottenKept = 4096;
    std::set<int32_t> forgottenIds;
    std::deque<int32_t> forgottenOrder;
    int32_t kept = kDefaultKept;
    int32_t limitedKept = -1; // -1: the descriptor limit is to be read
    int32_t shortages = 0;
};
