// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Compiled by the curl_header_stays_in_the_core test with the include path
// that export/ and app/ have: it must fail with the message of curl/curl.h
// there, which shows that the guard is in the way of curl's real header.
#include <curl/curl.h>
