// A one-pole high-pass: takes a constant offset (a sound card's, a receiver's) off the samples.
#pragma once

namespace okris::audio {

class DcRemover {
  public:
    DcRemover(int sample_rate, double corner_hz);

    float Push(float sample) {
        mean_ += weight_ * (sample - mean_);
        return sample - static_cast<float>(mean_);
    }

  private:
    double weight_;
    double mean_ = 0;
};

}  // namespace okris::audio
