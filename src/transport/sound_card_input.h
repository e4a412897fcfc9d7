// A sound card's input for LiveRun, a thin adapter over Qt Multimedia: Int16 mono at 48,000 Hz
// when the device takes it, else at its preferred rate, the bytes decoded as a UDP input's are.
// They are read in blocks of at most kSoundCardBlock, one block per turn of the event loop, so
// decoding on the window's thread never holds it long.
//
// A device that goes away (its source stops with an error, or it leaves the system's list of
// inputs) is told as lost and looked for again by its id every kDeviceRetryInterval; a device
// not there at the start is lost from the start. The rate chosen at the first opening stays
// (the decoder and the FLAC keep it).
#pragma once

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>
#include <QTimer>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "transport/audio_feed.h"

namespace okris {

inline constexpr std::chrono::milliseconds kSoundCardBlock{50};
inline constexpr int kSoundCardRate = 48000;

class SoundCardInput : public AudioFeed {
  public:
    SoundCardInput(std::string device_id, audio::Modem modem, Callbacks callbacks,
                   SteadyClock clock = {}, QObject* parent = nullptr);
    ~SoundCardInput() override;

    // Opens the device, or marks it lost when it is not there: never an error.
    std::string Start() override;
    void Stop() override;
    // The device's description once seen, else its id.
    std::string SourceText() const override;
    std::string Where() const override { return "from " + SourceText(); }

  private:
    // False, the device marked lost with the reason, when it cannot be opened.
    bool Open();
    void Close();
    void Lose(const std::string& reason);
    void Read();
    void DevicesChanged();
    void Tick();

    std::string device_id_;
    audio::Modem modem_;
    std::string description_;
    QMediaDevices devices_;
    std::unique_ptr<QAudioSource> source_;
    QIODevice* io_ = nullptr;  // the source's, while it runs
    QTimer tick_;       // the device looked for while lost and looked at while open; the countdown
    QTimer read_more_;  // bytes left after a block: read at the loop's next turn
    std::vector<char> block_;
    bool running_ = false;
};

// The system's audio inputs: id (as AUDIO_SOURCE names it after "device:") and description.
struct SoundCardChoice {
    std::string id;
    std::string description;
    bool is_default = false;
};
std::vector<SoundCardChoice> SoundCardInputs();

}  // namespace okris
