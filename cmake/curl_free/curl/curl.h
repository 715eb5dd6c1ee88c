// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Ahead of libcurl's own header in the include path of every target outside
// the core (export/, app/): libcurl is the core's business, and a file there
// that includes curl's header, itself or through a core header, stops the
// build here.
#error "libcurl's header is included outside the core; use the core's own types (dictionary.h)"
