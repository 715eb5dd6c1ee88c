// SPDX-FileCopyrightText: 2026 The uk-lemma developers
// SPDX-License-Identifier: MIT
// Names the cases of a parameterised GoogleTest suite by their `tag` field, so
// a failure reads as the case's name (Table/ExtractWord.run_stops_at_digit)
// instead of a number.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace lemma::test {

struct TagName {
    template <class Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return std::string(info.param.tag);
    }
};

}  // namespace lemma::test
