/*
 * Feeds a sound card's samples into the AudioFeed decoder through Qt Multimedia and keeps watch on
 * the device. Start sets running_, starts the one-second tick_ and calls Open. Open finds the
 * device by id, picks a rate on the first opening, starts a QAudioSource and connects its
 * readyRead to Read. Read moves at most one block into block_ and hands it to PushStream, leaving
 * the rest to read_more_. A source error, the device leaving the list or a failed Open all go
 * through Lose, which tears the source down and tells Watch(); Tick reopens the device once Watch
 * says a retry is due.
 */
#include "transport/sound_card_input.h"

#include <QAudioFormat>

#include <algorithm>

namespace okris {
namespace {

std::string Utf8(const QString& text) {
    return text.toUtf8().toStdString();
}

// Matches on the exact id string. Nullopt when no current input has that id, which Open reports as
// a loss.
std::optional<QAudioDevice> FindDevice(const std::string& id) {
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        if (device.id().toStdString() == id) return device;
    return std::nullopt;
}

// Int16 mono is two bytes a sample, which the block size computed in Open relies on.
QAudioFormat MonoInt16(int rate) {
    QAudioFormat format;
    format.setSampleRate(rate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

// Turns an error into the reason given to Lose. The return after the switch covers values outside
// the listed enumerators.
std::string ErrorText(QAudio::Error error) {
    switch (error) {
        case QAudio::NoError:
            return "stopped";
        case QAudio::OpenError:
            return "the device cannot be opened";
        case QAudio::IOError:
            return "the device stopped delivering audio";
        case QAudio::UnderrunError:
            return "no audio came in time";
        case QAudio::FatalError:
            return "the device failed";
    }
    return "the device failed";
}

}  // namespace

SoundCardInput::SoundCardInput(std::string device_id, audio::Modem modem, Callbacks callbacks,
                               SteadyClock clock, QObject* parent)
    : AudioFeed(modem, std::move(callbacks), std::move(clock), parent),
      device_id_(std::move(device_id)),
      modem_(modem) {
    // Fires once a second: it retries while the device is lost, checks the device list while it is
    // open, and refreshes what Changed reports.
    tick_.setInterval(std::chrono::seconds(1));
    connect(&tick_, &QTimer::timeout, this, &SoundCardInput::Tick);
    // Single-shot, and started with a zero interval, so leftover bytes are read on the next turn
    // of the event loop rather than in a loop inside Read.
    read_more_.setSingleShot(true);
    connect(&read_more_, &QTimer::timeout, this, &SoundCardInput::Read);
    connect(&devices_, &QMediaDevices::audioInputsChanged, this, &SoundCardInput::DevicesChanged);
}

// Close disconnects the source before stopping it, so its stateChanged cannot reach this object
// while it is being destroyed.
SoundCardInput::~SoundCardInput() {
    Stop();
}

std::string SoundCardInput::SourceText() const {
    return description_.empty() ? device_id_ : description_;
}

// Always returns an empty string: a missing or failing device is reported through Lose and retried
// by Tick, not returned as an error.
std::string SoundCardInput::Start() {
    running_ = true;
    tick_.start();
    Open();
    return {};
}

void SoundCardInput::Stop() {
    running_ = false;
    tick_.stop();
    Close();
}

bool SoundCardInput::Open() {
    const std::optional<QAudioDevice> device = FindDevice(device_id_);
    if (!device) {
        Lose("not among the system's audio inputs");
        return false;
    }
    description_ = Utf8(device->description());
    // SampleRate() is 0 only until decoding has begun. Afterwards a reopened device is asked for
    // the same rate, and the decoder is not set up again.
    int rate = SampleRate();
    if (rate == 0) {
        // Example: a device that accepts 48,000 Hz mono Int16 gets kSoundCardRate. One that does
        // not gets its preferred format's rate, which the modem may still reject.
        rate = device->isFormatSupported(MonoInt16(kSoundCardRate))
                   ? kSoundCardRate
                   : device->preferredFormat().sampleRate();
        // A rate the modem cannot use is reported as a loss with the problem's text, and Tick
        // tries again later.
        if (const auto problem = audio::SampleRateProblem(modem_, rate)) {
            Lose(*problem);
            return false;
        }
    }
    source_ = std::make_unique<QAudioSource>(*device, MonoInt16(rate));
    // Only a stop with an error counts as a loss. Close and Lose disconnect before they stop the
    // source, so their own clean stop never arrives here.
    connect(source_.get(), &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        if (state == QAudio::StoppedState && source_ && source_->error() != QAudio::NoError)
            Lose(ErrorText(source_->error()));
    });
    io_ = source_->start();
    // A null device or an immediate error is a failed opening, handled like any other loss.
    if (!io_ || source_->error() != QAudio::NoError) {
        Lose(ErrorText(source_ ? source_->error() : QAudio::OpenError));
        return false;
    }
    connect(io_, &QIODevice::readyRead, this, &SoundCardInput::Read);
    // Still 0 here means this is the first successful opening, so decoding begins at the rate
    // chosen above.
    const bool first = SampleRate() == 0;
    if (first) {
        // A FLAC asked for before the rate was known is created now; a failure stays told.
        BeginDecoding(rate);
        // One block of kSoundCardBlock: at 48,000 Hz, 48,000 * 50 / 1000 = 2,400 samples, times 2
        // bytes = 4,800 bytes. Read takes at most this much per call.
        block_.resize(static_cast<std::size_t>(rate * kSoundCardBlock.count() / 1000 * 2));
    }
    Watch().DeviceOpened(Now());
    Changed();
    return true;
}

void SoundCardInput::Close() {
    read_more_.stop();
    if (source_) {
        // Its stop emits stateChanged without an error: not a loss.
        auto source = std::move(source_);
        source->disconnect(this);
        source->stop();
    }
    // io_ belonged to the source and must not be read once the source is stopped.
    io_ = nullptr;
}

void SoundCardInput::Lose(const std::string& reason) {
    // Deleting the source inside its own signal is not safe: later, on the loop.
    if (source_) {
        source_->disconnect(this);
        source_->stop();
        source_.release()->deleteLater();
    }
    // With io_ null and read_more_ stopped, no later Read touches the stopped source.
    io_ = nullptr;
    read_more_.stop();
    Watch().DeviceLost(Now(), reason);
    Changed();
}

void SoundCardInput::Read() {
    // block_ stays empty until the first successful opening sizes it.
    if (!io_ || block_.empty()) return;
    const qint64 n = io_->read(block_.data(), static_cast<qint64>(block_.size()));
    if (n > 0)
        PushStream(std::span(reinterpret_cast<const std::uint8_t*>(block_.data()),
                             static_cast<std::size_t>(n)));
    // Bytes beyond this block wait for the next loop turn. The isActive check keeps at most one
    // read pending.
    if (io_ && io_->bytesAvailable() > 0 && !read_more_.isActive()) read_more_.start(0);
}

void SoundCardInput::DevicesChanged() {
    if (!running_) return;
    const bool present = FindDevice(device_id_).has_value();
    // The Lost check stops one removal from being reported again on every tick while the device
    // stays away.
    if (!present && !Watch().Lost()) Lose("the device was removed");
}

void SoundCardInput::Tick() {
    if (!running_) return;
    // While the device is lost, Watch decides when the next attempt is due; a failed Open reports
    // the loss again through Lose.
    if (Watch().RetryDue(Now())) {
        Open();
        return;
    }
    // Qt does not always tell that the list changed, and the sound server may move the stream
    // to another input instead of ending it: the list is looked at here too.
    DevicesChanged();
    // The countdown and the quiet seconds move on.
    Changed();
}

// One choice per current input, flagged as default when its id equals the system default input's
// id.
std::vector<SoundCardChoice> SoundCardInputs() {
    const QAudioDevice preferred = QMediaDevices::defaultAudioInput();
    std::vector<SoundCardChoice> choices;
    for (const QAudioDevice& device : QMediaDevices::audioInputs())
        choices.push_back(
            {device.id().toStdString(), Utf8(device.description()), device.id() == preferred.id()});
    return choices;
}

}  // namespace okris
