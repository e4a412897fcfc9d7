/*
 * Wraps a FileLoad so that each callback the load makes on its own thread is posted as a queued
 * call to a receiver object living on the constructing thread, where the calls run in the order
 * they were made. The destructor destroys the load before the receiver, so the load stops before
 * the objects it posts to go away, and deleting the receiver drops the calls still queued for it.
 */
#include "transport/queued_file_load.h"

#include <string>
#include <utility>

namespace okris {

QueuedFileLoad::QueuedFileLoad(const Session& start, std::vector<FileToLoad> files,
                               FileLoad::Callbacks on_this_thread, LoadWorker* worker)
    : receiver_(std::make_unique<QObject>()), callbacks_(std::move(on_this_thread)) {
    QObject* receiver = receiver_.get();
    auto post = [receiver](auto call) {
        QMetaObject::invokeMethod(receiver, std::move(call), Qt::QueuedConnection);
    };
    FileLoad::Callbacks posted;
    posted.reading = [this, post](const LoadStep& step) {
        // The path's text goes along: the step only views it.
        post([this, step, path = std::string(step.path)] {
            LoadStep shown = step;
            shown.path = path;
            if (callbacks_.reading) callbacks_.reading(shown);
        });
    };
    posted.file_read = [this, post](LoadedFile file) {
        // A shared_ptr keeps the queued lambda copyable, while the file is moved out only once, on
        // delivery.
        post([this, file = std::make_shared<LoadedFile>(std::move(file))] {
            if (callbacks_.file_read) callbacks_.file_read(std::move(*file));
        });
    };
    posted.finished = [this, post](bool cancelled) {
        post([this, cancelled] {
            if (callbacks_.finished) callbacks_.finished(cancelled);
        });
    };
    posted.decode_recording = callbacks_.decode_recording;  // runs on the load's thread
    load_ = std::make_unique<FileLoad>(start, std::move(files), std::move(posted), worker);
}

QueuedFileLoad::~QueuedFileLoad() {
    load_.reset();
    receiver_.reset();
}

}  // namespace okris
