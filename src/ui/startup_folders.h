// Where start-up looks for conf.ini and puts pictures, found the platform's way.
#pragma once

#include <QString>

#include "model/settings_file.h"

namespace okris {

// `program_folder` with its conf.ini and writability, $XDG_CONFIG_HOME/okris/conf.ini (by
// default ~/.config/okris/conf.ini) and the user's pictures folder with "OKRIS" under it.
StartupFolders FindStartupFolders(const QString& program_folder);

}  // namespace okris
