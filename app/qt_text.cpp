// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
#include "qt_text.h"

#include <QChar>

namespace lemma {

namespace {

/// Where the first lone surrogate of `text` is; its size when there is none.
qsizetype first_lone_surrogate(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate()) continue;
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;  // a whole pair
            continue;
        }
        return i;
    }
    return text.size();
}

}  // namespace

std::string to_utf8(QStringView text) {
    qsizetype lone = first_lone_surrogate(text);
    if (lone == text.size()) return text.toString().toStdString();
    // Only text that needs it is copied, from its first lone surrogate on.
    QString clean = text.toString();
    while (lone < clean.size()) {
        clean[lone] = QChar::ReplacementCharacter;
        const qsizetype next = lone + 1;
        lone = next + first_lone_surrogate(QStringView(clean).mid(next));
    }
    return clean.toStdString();
}

}  // namespace lemma
