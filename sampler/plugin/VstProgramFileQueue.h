#pragma once
// Program files of one import written beside it: the program's content is
// laid out on the caller's thread (the patch may change once the call
// returns), its compression and the file's atomic write run on worker
// threads: one fewer than the cores the process may use, and one on a
// single core, where the wait for the disk's flush then overlaps the
// import. The files' bytes are those of VstSampler::savePatchFile.
//
// Names are taken when a file is added: a name still being written counts
// as taken for the next file. finish() waits for every file and tells the
// user of each one that could not be written, on the caller's thread.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class VstSampler;
class VstSamplerPatch;
class VstPath;
struct VstPreparedPatchFile;

class VstProgramFileQueue
{
public:
    // `workers` < 0: as the cores allow; 0 writes each file at once.
    explicit VstProgramFileQueue(int32_t workers = -1);
    ~VstProgramFileQueue();
    VstProgramFileQueue(const VstProgramFileQueue&) = delete;
    VstProgramFileQueue& operator=(const VstProgramFileQueue&) = delete;

    // Makes `path` name neither a file on disk nor one being written.
    bool makeUnique(VstPath& path) const;
    // Queues the patch as program `program` at `path`; false when its content
    // could not be laid out (the user was told) or, without workers, the file
    // could not be written (told at finish()).
    bool add(VstSampler& sampler, const char* path, VstSamplerPatch& patch, int32_t program);
    // Waits for every file; false when one failed (each failure told once).
    bool finish();

    int32_t getWorkerCount() const { return int32_t(workers.size()); }

    // Where tests hold a worker and a name's look: before a worker writes a
    // file, and between makeUnique's look at the queue and its look at the
    // disk. Set before the first add.
    std::function<void()> testBeforeWrite;
    std::function<void()> testBetweenLooks;

private:
    struct Failure
    {
        std::string path;
        int error = 0;
        bool memory = false;
    };
    void run();
    void write(std::unique_ptr<VstPreparedPatchFile> file);

    std::vector<std::thread> workers;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::deque<std::unique_ptr<VstPreparedPatchFile>> waiting;
    std::set<std::string> pending; // paths queued or being written
    std::vector<Failure> failures;
    int32_t busy = 0;
    bool stopping = false;
};
