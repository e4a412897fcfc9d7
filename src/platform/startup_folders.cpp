/*
 * Builds the start-up paths as std::filesystem paths: the program folder and the home folder as Qt
 * gives them, and the config file, pictures folder and documents folder placed under Qt's writable
 * per-user locations.
 */
#include "platform/startup_folders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <filesystem>

namespace okris {

namespace {

std::filesystem::path ToPath(const QString& path) {
    // QFile::encodeName gives the name in the platform's file-name encoding, so the bytes of a
    // non-ASCII name match what the file system expects.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Empty stays empty: the platform has no such folder for this user.
std::filesystem::path Below(QStandardPaths::StandardLocation location, const QString& rest) {
    const QString base = QStandardPaths::writableLocation(location);
    return base.isEmpty() ? std::filesystem::path() : ToPath(QDir(base).filePath(rest));
}

}  // namespace

StartupFolders FindStartupFolders(const QString& program_folder) {
    StartupFolders folders;
    folders.program_folder = ToPath(program_folder);
    folders.user_config_file =
        Below(QStandardPaths::GenericConfigLocation, QStringLiteral("okris/conf.ini"));
    folders.pictures_folder = Below(QStandardPaths::PicturesLocation, QStringLiteral("OKRIS"));
    folders.documents_folder = Below(QStandardPaths::DocumentsLocation, QStringLiteral("OKRIS"));
    folders.home_folder = ToPath(QDir::homePath());
    return folders;
}

}  // namespace okris
