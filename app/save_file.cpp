#include "save_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace lemma {

namespace {

template <typename File>
std::optional<QString> write_all(File& file, std::string_view bytes) {
    if (file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
        static_cast<qint64>(bytes.size())) {
        return file.errorString();
    }
    return std::nullopt;
}

}  // namespace

std::optional<QString> write_whole_file(const QString& path, std::string_view bytes) {
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        // Renaming a temporary file over a device would replace the device.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return file.errorString();
        if (auto error = write_all(file, bytes)) return error;
        if (!file.flush()) return file.errorString();
        file.close();
        if (file.error() != QFileDevice::NoError) return file.errorString();
        return std::nullopt;
    }

    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly)) return file.errorString();
    if (auto error = write_all(file, bytes)) {
        file.cancelWriting();
        return error;
    }
    if (!file.commit()) return file.errorString();
    return std::nullopt;
}

}  // namespace lemma
