// One thread that runs loads one after the other, for as long as it lives: a window's loads come
// one at a time, and a small one costs no thread start.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace okris {

class LoadWorker {
  public:
    LoadWorker() = default;
    // Runs what is still queued, then the thread ends.
    ~LoadWorker();
    LoadWorker(const LoadWorker&) = delete;
    LoadWorker& operator=(const LoadWorker&) = delete;

    // Runs `job` on the worker's thread after those posted before it; the thread starts with the
    // first job.
    void Post(std::function<void()> job);

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace okris
