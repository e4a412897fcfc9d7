// Decodes one built-in beacon and prints its channels: a quick check that the core works.
#include <cstdio>

#include "model/beacon_builder.h"
#include "model/beacon_decoder.h"
#include "model/display_forms.h"

int main() {
    using namespace okris;
    BeaconContent content;
    content.pwr_time1 = ToBcd(18, 9, 26, 20, 22, 48);
    content.pwr_time2 = ToBcd(18, 9, 26, 20, 22, 50);
    content.acb_time1 = ToBcd(18, 9, 26, 20, 22, 52);
    content.acb_time2 = ToBcd(18, 9, 26, 20, 22, 54);
    for (ChannelIndex i = 0; i < kChannelCount; ++i)
        content.raw[static_cast<std::size_t>(i)] = 100 + i;

    Session session;
    session.workspace.CaptureTimeText = "2018-09-26 20:23:00";
    session.workspace.LoadKissFrame(BuildBeaconFrame(content));
    DecodeBeacon(session);

    const TelemetryRecord record = session.store[1];
    std::printf("%s  received %s\n", session.display.satellite_identification.c_str(),
                record.CaptureTime.str().c_str());
    for (ChannelIndex i = 0; i < kChannelCount; ++i)
        std::printf("%3d  %-18s %12s %s\n", i, std::string(Caption(i)).c_str(),
                    FormatValue(i, record.Values[static_cast<std::size_t>(i)], '.').c_str(),
                    Unit(i) == kDegreesCelsius ? "degC" : std::string(Unit(i)).c_str());
    for (std::size_t k = 0; k < session.display.log.LogLineCount(); ++k)
        std::printf("%s\n", session.display.log.LogLine(k).c_str());
    return 0;
}
