#pragma once
// A disk that stops now and then while it lives: page reads pause while the
// streaming manager's instance lock is held (150 ms of every 180), as when
// the disk is busy elsewhere.

#include <atomic>
#include <chrono>
#include <thread>

#include "sampler/files/SampleAudioFileNewDsManager.h"

namespace voicetest {

class StallingDisk
{
public:
    StallingDisk()
    {
        thread = std::thread([this] {
            auto& manager = SampleAudioFileNewDs::Manager::instance();
            while (!stop.load()) {
                auto* token = manager.acquireInstanceLock();
                std::this_thread::sleep_for(std::chrono::milliseconds(150));
                manager.releaseInstanceLock(token);
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
        });
    }
    ~StallingDisk()
    {
        stop = true;
        thread.join();
    }
    StallingDisk(const StallingDisk&) = delete;
    StallingDisk& operator=(const StallingDisk&) = delete;

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

} // namespace voicetest
