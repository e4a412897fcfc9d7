/*
 * A single thread, started with the first job, takes posted jobs from a queue under one mutex and
 * runs each outside the lock, in posting order.
 */
#include "loading/load_worker.h"

#include <utility>

namespace okris {

LoadWorker::~LoadWorker() {
    {
        const std::scoped_lock lock(mutex_);
        stopping_ = true;
    }
    posted_.notify_all();
    if (thread_.joinable()) thread_.join();
}

void LoadWorker::Post(std::function<void()> job) {
    {
        const std::scoped_lock lock(mutex_);
        jobs_.push_back(std::move(job));
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }
    posted_.notify_one();
}

void LoadWorker::Run() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock lock(mutex_);
            posted_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // The queue can be empty here only when stopping, so jobs queued before the destructor
            // still run before the loop ends.
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace okris
