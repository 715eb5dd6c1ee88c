// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// The CSV results file: the records of a batch run as one UTF-8 text that a
// spreadsheet opens as it is.
//
// Format: the byte-order mark EF BB BF, then the header record
// `input_form,lemmas,lemma_count,status,source` and one record per result, each
// record (the last included) ending with CR LF. A field is enclosed in double
// quotes only when it holds a comma, a double quote, a CR or an LF, and then each
// inner double quote is doubled; every other field, empty or with spaces at
// either end, is written exactly as it is. Bytes are copied through unchanged:
// the text is as valid UTF-8 as the input.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "batch_result.h"

namespace lemma {

/// `text` as one CSV field, quoted only if it must be.
std::string csv_field(std::string_view text);

/// The whole file for `results` in order; `source` (the dictionary site) fills
/// the last field of every record. No results give the BOM and the header alone.
std::string results_csv(const std::vector<BatchResult>& results, std::string_view source);

}  // namespace lemma
