// The thread of one stage of a BlockCycle. A stage that leaves through an
// exception, or is still running when its owner goes, would leave the
// other stages waiting for items that never come: ending it early cancels
// the cycle first, so every wait ends, and then joins it.
#pragma once

#include <functional>
#include <thread>
#include <utility>

namespace sorvanta::host {

class StageThread {
public:
    // Runs `body` at once; `cancel` ends every wait of the cycle it works on.
    // Throws std::system_error when no thread can be started.
    template <typename Body>
    StageThread(std::function<void()> cancel, Body body) : cancel_(std::move(cancel)), thread_(std::move(body))
    {
    }
    ~StageThread()
    {
        if (!thread_.joinable()) return;
        cancel_();
        thread_.join();
    }
    StageThread(const StageThread&) = delete;
    StageThread& operator=(const StageThread&) = delete;

    // Waits for the body to return.
    void Join()
    {
        if (thread_.joinable()) thread_.join();
    }

private:
    std::function<void()> cancel_;
    std::thread thread_;
};

} // namespace sorvanta::host
