// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Generated dictionary result pages for the benchmarks: the shape of a real
// one (a head with metadata, styles and scripts, navigation, several
// dictionaries' sections with definitions, a sidebar and a footer), made up
// and deterministic, padded with definitions to about the size asked for.
#include <cstddef>
#include <string>

namespace lemma::bench {

namespace {

// These are the 20 filler words. word() cycles through them, so equal arguments always give equal
// text and every page is deterministic.
const char* const WORDS[] = {"кіт",    "собака", "ліс",   "дерево", "вода",   "сонце", "місто",
                             "дорога", "пісня",  "книга", "рука",   "голова", "земля", "небо",
                             "вікно",  "хата",   "мова",  "слово",  "річка",  "поле"};
// Heading i of a page takes the i-th entry here, in order.
const char* const HEADWORDS[] = {"КОСА", "КОСИТИ", "КОСИЙ", "КОСІР", "КОСИЦЯ"};
// Sections cycle through these six names. Section 7, for example, is the second dictionary again.
const char* const DICTIONARIES[] = {"Академічний тлумачний словник", "Словник синонімів",
                                    "Фразеологічний словник",        "Орфографічний словник",
                                    "Етимологічний словник",         "Словник антонімів"};

// The index wraps modulo the array size. For example, word(23) gives WORDS[3], "дерево".
std::string word(std::size_t n) { return WORDS[n % (sizeof WORDS / sizeof *WORDS)]; }

std::string head() {
    std::string out = R"(<!DOCTYPE html>
<html lang="uk">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, shrink-to-fit=no">
<meta name="description" content="Значення слова у словниках української мови">
<meta property="og:title" content="Словники української мови">
<meta property="og:type" content="website">
<title>коси — значення у словниках</title>
<link rel="stylesheet" href="/static/css/bootstrap.min.css">
<link rel="preconnect" href="https://fonts.example">
<link rel="icon" href="/favicon.ico">
<style>
)";
    // These are 80 style rules. For i = 12 the line reads ".dict-12 .card-body p:nth-child(5) {
    // margin: 3px 0; color: #323; }".
    for (int i = 0; i < 80; ++i) {
        out += ".dict-" + std::to_string(i) + " .card-body p:nth-child(" + std::to_string(i % 7) +
               ") { margin: " + std::to_string(i % 9) + "px 0; color: #3" + std::to_string(i % 10) +
               "3; }\n";
    }
    out += "</style>\n<script>\n";
    // Each of the 40 entries carries an h4 with class text-uppercase inside a script string, where
    // it is script text, not an element.
    for (int i = 0; i < 40; ++i) {
        out += "window.cfg" + std::to_string(i) + " = {id: " + std::to_string(i * 37) +
               ", label: \"<h4 class='text-uppercase'>шаблон</h4>\", on: function(e) { "
               "return e && e.target ? e.target.value : null; }};\n";
    }
    out += R"(</script>
<script type="application/ld+json">{"@context":"https://schema.org","@type":"WebSite","name":"Словник"}</script>
</head>
<body class="d-flex flex-column">
<nav class="navbar navbar-expand-md navbar-light bg-light">
<a class="navbar-brand text-uppercase" href="/">Словник</a>
<ul class="navbar-nav mr-auto">
)";
    // Every fourth link, i = 0, 4, 8 and so on, has class text-uppercase on an anchor, not on an
    // h4.
    for (int i = 0; i < 30; ++i) {
        out += "<li class=\"nav-item\"><a class=\"nav-link" +
               std::string(i % 4 ? "" : " text-uppercase") + "\" href=\"/dict/" +
               std::to_string(i) + "\">" + word(i) + "</a></li>\n";
    }
    // The head ends inside an open main element, which TAIL closes.
    out += R"(</ul>
<form class="form-inline" action="/index.php" method="get">
<input class="form-control" type="search" name="swrd" value="коси"><button class="btn text-uppercase">Знайти</button>
</form>
</nav>
<div class="container"><div class="row"><main class="col-lg-9">
)";
    return out;
}

// A definition has a bold word(n), fourteen words from word(7n) on with a comma after the fifth
// and tenth, and a link to word(n + 3). For n = 1 that is "собака", then WORDS[7] to WORDS[19] and
// WORDS[0], and a link to "вода".
std::string definition(std::size_t n) {
    std::string out = "<p><b>" + word(n) + "</b>, <i>ч.</i> ";
    for (std::size_t k = 0; k < 14; ++k) out += word(n * 7 + k) + (k % 5 == 4 ? ", " : " ");
    out += "<a href=\"/index.php?swrd=" + word(n + 3) + "\">" + word(n + 3) + "</a>.</p>\n";
    return out;
}

// The tail closes main and the container. Its sidebar title is an h4 too, but with class
// sidebar-title.
const char* const TAIL = R"(</main>
<aside class="col-lg-3"><h4 class="sidebar-title">Останні запити</h4><ul class="list-unstyled">
<li><a href="/index.php?swrd=ліс">ліс</a></li><li><a href="/index.php?swrd=йти">йти</a></li></ul>
<div class="text-uppercase small">Правопис 2019 року</div></aside>
</div></div>
<footer class="footer mt-auto py-3"><span class="text-muted">&copy; 2024 Словник</span></footer>
<script src="/static/js/bootstrap.bundle.min.js"></script>
</body>
</html>
)";

}  // namespace

/// A result page of about `target_bytes` with `headings` headwords (at most 5),
/// spread over the first dictionaries' sections.
std::string realistic_result_page(std::size_t target_bytes, int headings) {
    std::string page = head();
    const std::string tail = TAIL;
    std::size_t paragraph = 0;
    int heading = 0;
    // Sections continue while the page plus tail is under target or headings remain. The result
    // can therefore pass target_bytes by part of a section, and it always has at least `headings`
    // sections. If head() alone reaches the target and headings is 0, the page is just head plus
    // tail.
    for (std::size_t section = 0; page.size() + tail.size() < target_bytes || heading < headings;
         ++section) {
        const std::size_t dictionary = section % (sizeof DICTIONARIES / sizeof *DICTIONARIES);
        page += "<!-- " + std::string(DICTIONARIES[dictionary]) + " -->\n";
        page += "<div class=\"card dict-card dict-" + std::to_string(section) +
                " mb-3\"><div class=\"card-header\"><h4 class=\"card-title\">" +
                DICTIONARIES[dictionary] + "</h4></div>\n<div class=\"card-body\">\n";
        // The first `headings` sections each carry one headword, numbered in a sup: КОСА¹,
        // КОСИТИ², and so on. Later sections get an h5 instead.
        if (heading < headings) {
            page += "<h4 class=\"text-uppercase\">" + std::string(HEADWORDS[heading]) + "<sup>" +
                    std::to_string(heading + 1) + "</sup></h4>\n";
            ++heading;
        } else {
            page += "<h5 class=\"text-uppercase\">" + word(section) + "</h5>\n";
        }
        // A section holds at most 12 definitions and stops early at the target, so the last
        // sections may be empty. paragraph runs across sections, so the text keeps varying.
        for (int p = 0; p < 12 && page.size() + tail.size() < target_bytes; ++p)
            page += definition(paragraph++);
        page += "</div></div>\n";
    }
    return page + tail;
}

}  // namespace lemma::bench
