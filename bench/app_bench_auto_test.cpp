// 1,000 read and 1,000 write cycles of the magnetic auto test on
// RS232MainForm against the in-process simulator's healthy reader and card,
// with a clock whose waits and timers take no time (magnetic_run.h).
//
// Each run is judged as the soaks judge a run (soak_report.h): the cycles
// counted equal to the count asked for and to the cycles the simulator
// served (character reads answered, track writes taken), since the test's
// own counter also ends the run and reads right even when it counts a cycle
// twice; no error counted, no box but the write question; descriptors flat,
// resident memory within 2 MB and the median processor time per cycle of the
// last part within x2.5 of the first, which catch what each cycle leaves
// behind. Besides, the descriptors before and after both runs equal, which
// catches one kept by a run's start or end. The exit code is 1 when a
// target is missed.
//
// Environment: Z60_BENCH_CYCLES (cycles per run, default 1000, 1000 to
// 100000; another count is refused with exit code 2 before anything runs).
#include "app_bench.h"
#include "magnetic_run.h"
#include "soak_report.h"
#include "targets.h"

#include "exchange/app_state.h"
#include "exchange/library.h"
#include "main/main_window.h"
#include "platform/platform.h"

#include <cstdio>

int main(int argc, char** argv) {
    const auto cyclesSet = bench::countFromEnvironment(
        "Z60_BENCH_CYCLES", {1000, 1000, 100000, "each run's time is judged on windows of a third of its cycles, "
                                                 "set for 333 cycles at the least"});
    if (!cyclesSet) return 2;
    const long cycles = *cyclesSet;
    bench::SimulatedProgram program(argc, argv);
    bench::CountingPrompter prompter;
    z60app::setPrompter(&prompter);

    z60app::MainWindow w(z60app::rs232Profile());
    if (!bench::openCom1(w)) return 1;
    bench::fillMagneticTracks(w);

    std::printf("magnetic auto test on RS232MainForm, %ld read and %ld write cycles, waits taking no time\n", cycles,
                cycles);
    const int descriptorsBefore = bench::settledOpenDescriptors();
    std::vector<soak::Run> runs;
    for (bool write : {false, true}) runs.push_back(bench::magneticRun(w, program.sim, prompter, write, cycles));
    soak::emptySimulatorRecords(program.sim);
    const int descriptorsAfter = bench::settledOpenDescriptors();

    std::printf("\n");
    soak::printHeader();
    bench::Targets targets;
    for (const auto& r : runs) soak::print(r, targets);
    std::printf("\ndescriptors before and after both runs %d -> %d (target equal): %s\n", descriptorsBefore,
                descriptorsAfter, targets.judge(descriptorsAfter == descriptorsBefore, "descriptors over both runs"));
    z60app::lib::ORVZ60RClose(z60app::appState().SerialHandle);
    z60app::setPrompter(nullptr);
    return targets.finish();
}
