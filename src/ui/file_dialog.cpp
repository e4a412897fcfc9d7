/*
 * Implements FileDialog with Qt's modal dialogs. ChooseFiles encodes the chosen paths to the file
 * system's bytes for DialogResultFromPaths. It also remembers the first pick's folder for its next
 * call. ChooseFolder walks a start path that does not exist yet up to an existing ancestor.
 * ChooseSaveFile keeps the default suffix in step with whichever name filter is in force, using
 * FirstSuffix.
 */
#include "ui/file_dialog.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>

#include <string>
#include <vector>

namespace okris {

DialogResult QtFileDialog::ChooseFiles(QWidget* parent, const QStringList& name_filters) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CommonDialog1"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilters(name_filters);
    if (!name_filters.isEmpty()) dialog.selectNameFilter(name_filters.first());
    if (!last_folder_.isEmpty()) dialog.setDirectory(last_folder_);
    if (dialog.exec() != QDialog::Accepted) return DialogResult{DialogResult::Kind::Cancelled, {}};

    const QStringList chosen = dialog.selectedFiles();
    std::vector<std::string> paths;
    paths.reserve(static_cast<std::size_t>(chosen.size()));
    // QFile::encodeName gives the path in the local file system encoding, so non-ASCII names
    // survive the conversion to std::string.
    for (const QString& path : chosen) paths.push_back(QFile::encodeName(path).toStdString());
    // Only an accepted, non-empty selection moves last_folder_, since cancelling returned above.
    if (!chosen.isEmpty()) last_folder_ = QFileInfo(chosen.first()).absolutePath();
    return DialogResultFromPaths(paths);
}

QString QtFileDialog::ChooseFolder(QWidget* parent, const QString& caption, const QString& start) {
    // A folder not made yet opens at its nearest existing parent.
    QString existing = start;
    while (!existing.isEmpty() && !QFileInfo(existing).isDir()) {
        const QString parent_folder = QFileInfo(existing).path();
        // At a root, path() returns the path itself ("/" gives "/"), so this stops the loop there.
        if (parent_folder == existing) break;
        existing = parent_folder;
    }
    return QFileDialog::getExistingDirectory(parent, caption, existing);
}

namespace {

// "PNG Image (*.png)" -> "png"; empty for "All Files (*)".
QString FirstSuffix(const QString& name_filter) {
    // Static, so the pattern is compiled once. It captures the first "*.ext", so "Audio recordings
    // (*.wav *.flac)" gives "wav".
    static const QRegularExpression suffix(QStringLiteral("\\*\\.(\\w+)"));
    const QRegularExpressionMatch match = suffix.match(name_filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

}  // namespace

QString QtFileDialog::ChooseSaveFile(QWidget* parent, const QString& caption, const QString& start,
                                     const QStringList& name_filters) {
    QFileDialog dialog(parent, caption, start);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(name_filters);
    if (!name_filters.isEmpty()) {
        dialog.selectNameFilter(name_filters.first());
        dialog.setDefaultSuffix(FirstSuffix(name_filters.first()));
    }
    // Switching filters updates the suffix; "All Files (*)" yields an empty one, so a typed name
    // is left without a suffix.
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog](const QString& filter) { dialog.setDefaultSuffix(FirstSuffix(filter)); });
    // Cancelling, or accepting with nothing selected, returns an empty QString.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace okris
