// Paints per second of the desktop program with its three windows, in an X
// server without a screen, over 10 s from a fixed seed; with the shares of the
// layer's cycles (simulation), its draws (drawing), the window updates that
// copy the pictures to the screen (screen) and the rest of the event loop.
// At a chosen speed, also the simulated minutes (cycles) a second it keeps
// while the views paint. The program times itself (QUILLMOOR_PAINT_TIMES)
// and prints one line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

// The benchmarks build in one unit with their neighbours: each file's names stay here.
namespace desktop_bench {

#ifdef QUILLMOOR_DESKTOP_PROGRAM

namespace {

constexpr int DESKTOP_SECONDS = 10;

// The program's own figures with its extra arguments.
void desktop_run(benchmark::State &state, const std::string &chosen)
{
    const std::string command =
        "xvfb-run -a -s '-screen 0 1600x1200x24' env QUILLMOOR_PAINT_TIMES=" + std::to_string(DESKTOP_SECONDS) +
        " '" QUILLMOOR_DESKTOP_PROGRAM "' --seed 42" + chosen + " 2>&1";
    for (auto _ : state) {
        FILE *run = popen(command.c_str(), "r");
        if (run == nullptr) {
            state.SkipWithError("the desktop program could not be started");
            return;
        }
        unsigned long long paints = 0;
        unsigned long long cycles = 0;
        unsigned threads = 0;
        unsigned speed = 0;
        double seconds = 0, rate = 0, simulation = 0, drawing = 0, screen = 0, rest = 0, cycle_rate = 0;
        bool found = false;
        char line[1024];
        while (std::fgets(line, sizeof(line), run) != nullptr)
            found = found || std::sscanf(line,
                                         "%llu paints in %lf s: %lf per second on %u threads; simulation %lf%%, "
                                         "drawing %lf%%, screen %lf%%, rest %lf%%; %llu cycles, %lf per second, "
                                         "at speed %u",
                                         &paints, &seconds, &rate, &threads, &simulation, &drawing, &screen, &rest,
                                         &cycles, &cycle_rate, &speed) == 11;
        if (pclose(run) != 0 || !found) {
            state.SkipWithError("no paint figures: is xvfb-run there?");
            return;
        }
        state.SetIterationTime(seconds);
        state.counters["paints"] = static_cast<double>(paints);
        state.counters["threads"] = threads;
        state.counters["paints_per_s"] = rate;
        state.counters["cycles_per_s"] = cycle_rate;
        state.counters["speed"] = speed;
        state.counters["simulation_%"] = simulation;
        state.counters["drawing_%"] = drawing;
        state.counters["screen_%"] = screen;
        state.counters["rest_%"] = rest;
    }
}
// The argument is the thread count, 0 for the program's own choice.
void BM_DesktopPaints(benchmark::State &state)
{
    desktop_run(state, state.range(0) > 0 ? " --threads " + std::to_string(state.range(0)) : "");
}
BENCHMARK(BM_DesktopPaints)->Arg(1)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// At a set speed (simulated minutes a second): the cycles it keeps and the paints the views keep.
void BM_DesktopPaintsAtSpeed(benchmark::State &state)
{
    desktop_run(state, " --speed " + std::to_string(state.range(0)));
}
BENCHMARK(BM_DesktopPaintsAtSpeed)->Arg(60)->Arg(600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

#endif

} // namespace desktop_bench
