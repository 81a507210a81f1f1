// Scripts the random draws of the core: while a ScriptedRandom lives, every
// platform::rand() returns the next scripted value, and the test can ask how many
// were taken. Running past the script fails the test and returns 0.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <initializer_list>
#include <vector>

#include "platform/platform.h"

class ScriptedRandom {
  public:
    explicit ScriptedRandom(std::initializer_list<int> values) : values_(values) {
        current_ = this;
        platform::randomOverride = &Next;
    }
    explicit ScriptedRandom(std::vector<int> values) : values_(std::move(values)) {
        current_ = this;
        platform::randomOverride = &Next;
    }
    ~ScriptedRandom() {
        platform::randomOverride = nullptr;
        current_ = nullptr;
    }
    ScriptedRandom(const ScriptedRandom&) = delete;
    ScriptedRandom& operator=(const ScriptedRandom&) = delete;

    std::size_t taken() const { return next_; }
    void Append(int value) { values_.push_back(value); }

  private:
    static int Next() {
        ScriptedRandom* self = current_;
        if (self->next_ >= self->values_.size()) {
            ADD_FAILURE() << "more random draws than scripted (" << self->values_.size() << ")";
            ++self->next_;
            return 0;
        }
        return self->values_[self->next_++];
    }

    std::vector<int> values_;
    std::size_t next_ = 0;
    static inline ScriptedRandom* current_ = nullptr;
};
