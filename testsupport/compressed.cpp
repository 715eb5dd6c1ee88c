// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT

#include "compressed.h"

#include <zlib.h>

#include <stdexcept>

namespace lemma::test {

namespace {

/// `data` through zlib's deflate in one call, in the wrapper `window_bits` names.
std::string deflated(std::string_view data, int window_bits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, window_bits, 9, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    std::string out(deflateBound(&stream, static_cast<uLong>(data.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

}  // namespace

// 15: the largest window; + 16 asks for the gzip wrapper.
std::string gzip(std::string_view data) { return deflated(data, 15 + 16); }

std::string zlib_deflate(std::string_view data) { return deflated(data, 15); }

}  // namespace lemma::test
