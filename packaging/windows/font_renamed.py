#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The uk-lemma developers
# SPDX-License-Identifier: MIT
"""Writes a copy of a font with its family renamed, nothing else changed.

    font_renamed.py SOURCE INDEX FAMILY OUTPUT

SOURCE is a font file or a collection (.ttc, of which face INDEX is taken).
For the Wine prefix of the Windows tests: Windows' DirectWrite finds a font
by the family name inside its file, so a font Windows has and Wine lacks is
stood in for by a free one that carries the Windows name.
"""
import sys

from fontTools.ttLib import TTCollection, TTFont


def main() -> None:
    source, index, family, output = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    font = TTCollection(source).fonts[index] if source.endswith(".ttc") else TTFont(source)
    names = font["name"]
    style = names.getDebugName(2) or "Regular"
    full = family if style == "Regular" else f"{family} {style}"
    for record in names.names:
        if record.nameID in (1, 16):  # family, typographic family
            record.string = family
        elif record.nameID == 4:  # full name
            record.string = full
        elif record.nameID == 6:  # PostScript name: no spaces
            record.string = f"{family}-{style}".replace(" ", "")
        elif record.nameID == 17:  # typographic subfamily
            record.string = style
    font.save(output)


if __name__ == "__main__":
    main()
