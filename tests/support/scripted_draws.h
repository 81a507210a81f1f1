// Scripts the random draws of the core: while a ScriptedDraws lives, every
// platform::rand() returns the next scripted value. Past the end of the script a draw
// is 0 and counts as an overrun, which the owner can ask for (the benchmarks) or have
// reported as it happens (ScriptedRandom, for the tests). No GoogleTest here.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "platform/platform.h"

class ScriptedDraws {
  public:
    explicit ScriptedDraws(std::vector<int> values = {}) : values_(std::move(values)) {
        current_ = this;
        platform::randomOverride = &Next;
    }
    virtual ~ScriptedDraws() {
        platform::randomOverride = nullptr;
        current_ = nullptr;
    }
    ScriptedDraws(const ScriptedDraws&) = delete;
    ScriptedDraws& operator=(const ScriptedDraws&) = delete;

    // Draws taken so far, overruns included.
    std::size_t taken() const { return next_; }
    std::size_t overruns() const { return next_ > values_.size() ? next_ - values_.size() : 0; }
    void Append(int value) { values_.push_back(value); }
    // A new script from its first value on.
    void Restart(std::vector<int> values) {
        values_ = std::move(values);
        next_ = 0;
    }

  protected:
    // Called for each draw past the end, with the length of the script.
    virtual void Overrun(std::size_t scripted) { (void)scripted; }

  private:
    static int Next() {
        ScriptedDraws* self = current_;
        if (self->next_ >= self->values_.size()) {
            ++self->next_;
            self->Overrun(self->values_.size());
            return 0;
        }
        return self->values_[self->next_++];
    }

    std::vector<int> values_;
    std::size_t next_ = 0;
    static inline ScriptedDraws* current_ = nullptr;
};
