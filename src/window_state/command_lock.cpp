/*
 * Gives each refused command its status sentence and keeps one flag, so that a single command
 * holds the window at a time. A successful Begin also clears the last refusal.
 */
#include "window_state/command_lock.h"

namespace okris {

std::string_view RefusalText(WindowCommand command) {
    switch (command) {
        case WindowCommand::OpenFiles:
            return "files not opened: another command is still running";
        case WindowCommand::Export:
            return "nothing written: another command is still running";
        case WindowCommand::Connect:
            return "not connected: another command is still running";
        case WindowCommand::Listen:
            return "not listening: another command is still running";
        case WindowCommand::Settings:
            return "settings not opened: another command is still running";
        case WindowCommand::Download:
            return "nothing downloaded: another command is still running";
        case WindowCommand::Range:
            return "range not changed: another command is still running";
    }
    // Reached only for a value outside the named commands, such as one cast from an integer; each
    // named command returns inside the switch.
    return "another command is still running";
}

bool CommandLock::Begin() {
    if (held_) return false;
    held_ = true;
    // Clearing the refusal here makes its sentence last until the next command starts, not just
    // until the refused command would have ended.
    refusal_.clear();
    return true;
}

}  // namespace okris
