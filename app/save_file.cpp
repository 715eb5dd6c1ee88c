#include "save_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lemma {

namespace {

/// Writes every byte or says why not. The file is unbuffered and a short write
/// is followed by another: Qt reports a write that stops partway (a full disk,
/// a size limit) as a success with fewer bytes, and only the next attempt
/// fails with the system's reason.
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

}  // namespace

std::optional<QString> write_whole_file(const QString& path, std::string_view bytes) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // Renaming a temporary file over a device would replace the device.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return file.errorString();
        return write_all(file, bytes);
    }

    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return file.errorString();
    if (auto error = write_all(file, bytes)) {
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace lemma
