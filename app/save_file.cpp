// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "save_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace lemma {

namespace {

/// Writes every byte or says why not. The file is unbuffered and a short write
/// is followed by another: Qt reports a write that stops partway (a full disk,
/// a size limit) as a success with fewer bytes, and only the next attempt
/// fails with the system's reason. A reader that has gone away is EPIPE, an
/// error like any other (SIGPIPE is ignored for the whole program).
std::optional<QString> write_all(QFileDevice& file, std::string_view bytes) {
    const char* data = bytes.data();
    auto left = static_cast<qint64>(bytes.size());
    while (left > 0) {
        const qint64 n = file.write(data, left);
        if (n <= 0) return file.errorString();
        data += n;
        left -= n;
    }
    return std::nullopt;
}

/// Opens a device or pipe for writing. Opening a FIFO that nobody reads would
/// wait for a reader for ever; opened without blocking, it fails at once
/// (ENXIO) instead. Once open, writes block as usual.
std::optional<QString> open_device(QFile& file) {
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(file.fileName());
    const int fd = ::open(name.constData(), O_WRONLY | O_TRUNC | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return QString::fromLocal8Bit(std::strerror(errno));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
        const int error = errno;
        ::close(fd);
        return QString::fromLocal8Bit(std::strerror(error));
    }
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return std::nullopt;
#else
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return file.errorString();
    return std::nullopt;
#endif
}

/// Said after the system's description when a failed write has already
/// replaced the previous file's content.
const QString OVERWRITTEN =
    QStringLiteral("（元のファイルは上書きされ、書きかけの内容が残っています）");

}  // namespace

std::optional<QString> write_whole_file(const QString& path, std::string_view bytes) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // Renaming a temporary file over a device would replace the device.
        QFile file(path);
        if (auto error = open_device(file)) return error;
        return write_all(file, bytes);
    }

    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        if (auto error = write_all(file, bytes)) {
            file.cancelWriting();
            return error;
        }
        if (!file.commit()) return file.errorString();
        return std::nullopt;
    }

    // The folder takes no new file (no temporary one beside the target), but
    // an existing file may still be writable: write it in place. From here a
    // failure leaves a fragment where the previous file was, and says so.
    if (!info.exists()) return file.errorString();
    QFile in_place(path);
    if (!in_place.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        return file.errorString();
    if (auto error = write_all(in_place, bytes)) return *error + OVERWRITTEN;
    return std::nullopt;
}

QString with_default_suffix(const QString& path, QStringView suffix) {
    const QFileInfo info(path);
    if (path.isEmpty() || info.fileName().contains(u'.') || info.isDir()) return path;
    return path + u'.' + suffix.toString();
}

QString save_folder(const QString& documents, const QString& home) {
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return home;
}

SaveTarget save_target(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) return SaveTarget::Folder;
    if (info.exists()) return SaveTarget::Taken;
    // QFileInfo follows links: one that leads nowhere, or into a loop, is
    // still an entry of that name.
    std::error_code error;
    const auto status = std::filesystem::symlink_status(info.filesystemFilePath(), error);
    return std::filesystem::exists(status) ? SaveTarget::Taken : SaveTarget::Free;
}

}  // namespace lemma
