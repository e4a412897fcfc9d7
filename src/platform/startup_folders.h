// Where start-up looks for conf.ini and puts pictures, found the platform's way.
#pragma once

#include <QString>

#include "model/settings_file.h"

namespace okris {

// `program_folder` with its conf.ini, $XDG_CONFIG_HOME/okris/conf.ini (by default
// ~/.config/okris/conf.ini), the user's pictures and documents folders with "OKRIS" under each
// (XDG_PICTURES_DIR and XDG_DOCUMENTS_DIR, by default ~/Pictures and ~/Documents) and the home
// folder.
StartupFolders FindStartupFolders(const QString& program_folder);

}  // namespace okris
