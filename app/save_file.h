// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QStandardPaths>
#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace lemma {

/// Writes `bytes` as the whole content of the file at `path`. A regular file is
/// written to a temporary file beside it and renamed into place, so a failure
/// halfway leaves any previous file as it was; where the folder takes no new
/// file, an existing file is written in place. A device or pipe is written
/// directly; a pipe that nobody reads is a failure at once, not a wait.
/// Returns the system's description of the failure, or nothing on success.
/// When the failure came after an in-place write had begun, a Japanese
/// sentence after the description says that the previous file was overwritten.
std::optional<QString> write_whole_file(const QString& path, std::string_view bytes);

/// `path` with "." and `suffix` added when its file name holds no dot at all,
/// the rule by which Qt's file dialog adds its default suffix; otherwise (and
/// for a folder) `path` unchanged.
[[nodiscard]] QString with_default_suffix(const QString& path, QStringView suffix);

/// The folder the save panel opens in first: `documents` (the user's documents
/// folder) when that is an existing folder, else `home`. Never the folder the
/// program was started in, which may be anywhere, `/` or another folder the
/// user cannot write in included.
[[nodiscard]] QString save_folder(
    const QString& documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
    const QString& home = QDir::homePath());

/// What a save to `path` would meet there.
enum class SaveTarget {
    Free,    ///< no entry of that name
    Taken,   ///< an entry the save replaces: a file, a device, a pipe, or a symbolic
             ///< link of any kind, also one that leads nowhere or into a loop
    Folder,  ///< a folder, or a link to one: no file can be saved under its name
};

/// What is at `path`, looked up without following a last symbolic link that
/// leads nowhere: every entry of that name counts.
[[nodiscard]] SaveTarget save_target(const QString& path);

}  // namespace lemma
