// One command of the window at a time: while one runs, the others are refused, and the status
// line says which was not run until the next command runs.
#pragma once

#include <string>
#include <string_view>

namespace okris {

// The commands that take the lock, or are refused while another command holds it.
enum class WindowCommand { OpenFiles, Export, Connect, Listen, Settings, Download, Range };

// What did not happen, and why: "<not done>: another command is still running".
std::string_view RefusalText(WindowCommand command);

class CommandLock {
  public:
    // True: the command runs and holds the lock until End(); an earlier refusal is no news any
    // more. False: another command holds it.
    bool Begin();
    void End() { held_ = false; }
    bool Held() const { return held_; }

    // `command` was not run: its sentence stays until the next command begins.
    void Refuse(WindowCommand command) { refusal_ = RefusalText(command); }
    // Empty when nothing was refused since the last command began.
    const std::string& Refusal() const { return refusal_; }

  private:
    bool held_ = false;
    std::string refusal_;
};

}  // namespace okris
