/*
 * Stuffs one frame: a FEND, then each byte copied except FEND and FESC, which become two-byte
 * escapes, then a closing FEND; e.g. 09 C0 becomes C0 09 DB DC C0.
 */
#include "readers/kiss_framing.h"

#include "readers/kiss_deframer.h"

namespace okris {

void AppendKissFrame(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> frame) {
    out.push_back(kFend);
    for (std::uint8_t b : frame) {
        if (b == kFend) {
            out.push_back(kFesc);
            out.push_back(kTfend);
        } else if (b == kFesc) {
            out.push_back(kFesc);
            out.push_back(kTfesc);
        } else {
            out.push_back(b);
        }
    }
    out.push_back(kFend);
}

}  // namespace okris
