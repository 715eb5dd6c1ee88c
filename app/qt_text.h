// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The one crossing between Qt's text and the core's: QString holds UTF-16, the
// core takes and gives UTF-8 in std::string. Ill-formed input becomes U+FFFD on
// both sides, as the core itself treats ill-formed bytes.
#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <string_view>

namespace lemma {

/// `text` as UTF-8, every lone surrogate (a half of a pair without its other
/// half) written as U+FFFD. Qt's own conversion writes "?" for one, which would
/// turn such text into a different, well-formed query.
[[nodiscard]] std::string to_utf8(QStringView text);

/// UTF-8 `bytes` as a QString; Qt reads every ill-formed sequence as U+FFFD.
[[nodiscard]] inline QString from_utf8(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace lemma
