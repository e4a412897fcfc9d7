// What the core asks of the window (or of okris-cli, which has none) while a command runs.
#pragma once

#include <cstdint>

namespace okris {

enum class VirtualKey { Shift = 0x10, RightButton = 0x02 };

class UiHost {
  public:
    virtual ~UiHost() = default;
    // Show the state as it stands and run pending window events once.
    virtual void ProcessPendingEvents() {}
    // Hourglass pointer while a file is read.
    virtual void SetBusy(bool /*busy*/) {}
    // Asynchronous key state: bit 0x8000 down now, bit 0x0001 pressed since the previous query
    // of this key (the query clears it). -32767 means freshly pressed and still down.
    virtual std::int16_t QueryKeyState(VirtualKey /*key*/) { return 0; }
    // The one message box of the open commands.
    virtual void ShowTooManyFilesMessage() {}
};

}  // namespace okris
