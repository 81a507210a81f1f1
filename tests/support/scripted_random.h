// Scripted random draws for the tests (tests/support/scripted_draws.h): running past the
// script fails the test, and the draw returns 0.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "tests/support/scripted_draws.h"

class ScriptedRandom : public ScriptedDraws {
  public:
    explicit ScriptedRandom(std::initializer_list<int> values)
        : ScriptedDraws(std::vector<int>(values)) {}
    explicit ScriptedRandom(std::vector<int> values) : ScriptedDraws(std::move(values)) {}

  protected:
    void Overrun(std::size_t scripted) override {
        ADD_FAILURE() << "more random draws than scripted (" << scripted << ")";
    }
};
