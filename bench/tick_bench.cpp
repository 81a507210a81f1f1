// The world tick, natively: steady ticks of worlds of 0 to 100 glyphs, a spawn, a
// removal, a reverse and a scatter. Reports the time per tick and per glyph and the
// allocations per tick, then the targets beside the figures. Asserts nothing: the
// smoke run in the test suite only proves that every case runs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/alloc_counter.h"
#include "tests/support/fixture_world.h"
#include "world/world.h"

namespace {

void ReportAllocations(benchmark::State& state, bench::AllocationCounts before,
                       bench::AllocationCounts after) {
    using benchmark::Counter;
    state.counters["allocs/tick"] = Counter(
        static_cast<double>(after.allocations - before.allocations), Counter::kAvgIterations);
    state.counters["frees/tick"] =
        Counter(static_cast<double>(after.releases - before.releases), Counter::kAvgIterations);
}

// glyphs: those that ran in a timed tick; per_glyph: the tick's time divided by them.
void ReportPerGlyph(benchmark::State& state, int glyphs) {
    using benchmark::Counter;
    state.counters["glyphs"] = glyphs;
    state.counters["brimtos"] = fixture::CountBrimtos();
    if (glyphs > 0) {
        state.counters["per_glyph"] =
            Counter(glyphs, Counter::kIsIterationInvariantRate | Counter::kInvert);
    }
}

// Ticks with no input: only the run phase works.
void BM_Tick(benchmark::State& state) {
    int glyphs = static_cast<int>(state.range(0));
    fixture::BuildWorld(glyphs);
    auto before = bench::CurrentAllocationCounts();
    for (auto _ : state) fixture::Tick();
    auto after = bench::CurrentAllocationCounts();
    ReportAllocations(state, before, after);
    ReportPerGlyph(state, fixture::CountGlyphs());
    fixture::ClearWorld();
}
BENCHMARK(BM_Tick)->Arg(0)->Arg(1)->Arg(50)->Arg(100);

// Times only the one tick that does the work; the untimed tick around it puts the
// world back, so every timed tick starts from the same number of glyphs.
template <typename Work, typename Restore>
void TimeSingleTicks(benchmark::State& state, Work work, Restore restore) {
    using Clock = std::chrono::steady_clock;
    bench::AllocationCounts timed = {0, 0};
    for (auto _ : state) {
        work();
        auto before = bench::CurrentAllocationCounts();
        auto start = Clock::now();
        fixture::Tick();
        auto stop = Clock::now();
        auto after = bench::CurrentAllocationCounts();
        timed.allocations += after.allocations - before.allocations;
        timed.releases += after.releases - before.releases;
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        restore();
    }
    ReportAllocations(state, {0, 0}, timed);
}

// A left click into a world of 99: the tick builds, colours and registers a glyph.
void BM_SpawnInto99(benchmark::State& state) {
    fixture::BuildWorld(99);
    TimeSingleTicks(
        state,
        [] {
            clickX = 500;
            clickY = 300;
            leftClicked = 1;
        },
        [] {
            rightClicked = 1;
            fixture::Tick();
        });
    ReportPerGlyph(state, 100);
    fixture::ClearWorld();
}
BENCHMARK(BM_SpawnInto99)->UseManualTime();

// A right click in a world of 100: the tick unregisters and releases the newest glyph.
void BM_RemoveFrom100(benchmark::State& state) {
    fixture::BuildWorld(100);
    TimeSingleTicks(
        state, [] { rightClicked = 1; },
        [] {
            clickX = 500;
            clickY = 300;
            leftClicked = 1;
            fixture::Tick();
        });
    ReportPerGlyph(state, 99);
    fixture::ClearWorld();
}
BENCHMARK(BM_RemoveFrom100)->UseManualTime();

// Space in a full world: every velocity turns round after the run phase.
void BM_Reverse100(benchmark::State& state) {
    fixture::BuildWorld(100);
    auto before = bench::CurrentAllocationCounts();
    for (auto _ : state) {
        spacePressed = 1;
        fixture::Tick();
    }
    auto after = bench::CurrentAllocationCounts();
    ReportAllocations(state, before, after);
    ReportPerGlyph(state, fixture::CountGlyphs());
    fixture::ClearWorld();
}
BENCHMARK(BM_Reverse100);

// Enter in a full world: one random draw, a square root, a sine and a cosine a glyph.
void BM_Scatter100(benchmark::State& state) {
    fixture::BuildWorld(100);
    auto before = bench::CurrentAllocationCounts();
    for (auto _ : state) {
        enterPressed = 1;
        fixture::Tick();
    }
    auto after = bench::CurrentAllocationCounts();
    ReportAllocations(state, before, after);
    ReportPerGlyph(state, fixture::CountGlyphs());
    fixture::ClearWorld();
}
BENCHMARK(BM_Scatter100);

// The console report, and beside it each target with the figure it is judged on.
class TargetReporter : public benchmark::ConsoleReporter {
  public:
    explicit TargetReporter(bool colour) : ConsoleReporter(colour ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            const std::string& args = run.run_name.args;
            Figure& figure =
                figures_[run.run_name.function_name + (args.empty() ? "" : "/" + args)];
            figure.seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
            auto allocs = run.counters.find("allocs/tick");
            figure.allocations = allocs == run.counters.end() ? -1.0 : allocs->second.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintTargets() {
        Print("\nTargets (reported, not asserted):\n");
        auto full = figures_.find("BM_Tick/100");
        if (full != figures_.end()) {
            double micros = full->second.seconds * 1e6;
            Print("  full world tick (100 glyphs): %.3f us, target under 5 us: %s\n", micros,
                  micros < 5.0 ? "met" : "MISSED");
        }
        bool allFree = true;
        for (const char* name : {"BM_Tick/0", "BM_Tick/1", "BM_Tick/50", "BM_Tick/100",
                                 "BM_Reverse100", "BM_Scatter100"}) {
            auto figure = figures_.find(name);
            if (figure == figures_.end()) continue;
            Print("  %-14s %.3f allocations per tick\n", name, figure->second.allocations);
            if (figure->second.allocations != 0.0) allFree = false;
        }
        Print("  no allocation in a tick without spawn or removal: %s\n",
              allFree ? "met" : "MISSED");
#ifdef GLIMWAX_BENCH_SANITIZED
        Print("  (sanitized build: these times say nothing; use the bench preset)\n");
#endif
    }

  private:
    // Into the reporter's own stream, so the targets follow the table in any output.
    template <typename... Values>
    void Print(const char* format, Values... values) {
        if constexpr (sizeof...(Values) == 0) {
            GetOutputStream() << format;
        } else {
            char line[160];
            std::snprintf(line, sizeof line, format, values...);
            GetOutputStream() << line;
        }
        GetOutputStream().flush();
    }

    struct Figure {
        double seconds = 0.0;
        double allocations = 0.0;
    };
    std::map<std::string, Figure> figures_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Colour only on a terminal: the smoke run's log and a saved report stay plain.
    TargetReporter reporter(isatty(fileno(stdout)) != 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTargets();
    benchmark::Shutdown();
    return 0;
}
