#pragma once

#include <QString>

#include <optional>
#include <string_view>

namespace lemma {

/// Writes `bytes` as the whole content of the file at `path`. A regular file is
/// written to a temporary file beside it and renamed into place, so a failure
/// halfway leaves any previous file as it was; where the folder takes no new
/// file, the file is written in place. A device or pipe is written directly.
/// Returns the system's description of the failure, or nothing on success.
std::optional<QString> write_whole_file(const QString& path, std::string_view bytes);

}  // namespace lemma
