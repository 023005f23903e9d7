// z60sim: the reader simulator as a program. Serves the serial protocol on a
// pseudo-terminal and the HID socket, prints where, and takes control commands
// (see "help") on standard input until end of input, "quit", SIGINT or SIGTERM.
#include "cards/mifare_classic.h"
#include "control.h"
#include "simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Help output goes to stdout; on argument errors this goes to stderr.
void usage(std::FILE* to) {
    std::fprintf(to,
                 "usage: z60sim [--baud N] [--socket PATH] [--link PATH] [--no-serial] [--no-hid]\n"
                 "  --baud N       line speed the serial link answers at (default 115200)\n"
                 "  --socket PATH  path of the HID socket (default: a fresh path under /tmp)\n"
                 "  --link PATH    symbolic link to the pseudo-terminal (e.g. for ORV_Z60_COM1)\n");
}

void help() {
    usage(stdout);
    std::printf("\ncontrol commands, one per line on standard input (end of input quits):\n%s\n",
                z60sim::controlHelp().c_str());
}

} // namespace

int main(int argc, char** argv) {
    z60sim::SimOptions opts;
    std::string link;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument; a missing value prints usage and exits with status 2.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage(stderr);
                std::exit(2);
            }
            return argv[++i];
        };
        // atoi gives 0 for non-numeric text, an unsupported rate, so the serial link never matches
        // the client's line speed.
        if (a == "--baud") opts.baud = std::atoi(value().c_str());
        else if (a == "--socket") opts.socketPath = value();
        else if (a == "--link") link = value();
        else if (a == "--no-serial") opts.serial = false;
        else if (a == "--no-hid") opts.hid = false;
        else if (a == "--help" || a == "-h") {
            help();
            return 0;
        } else {
            usage(stderr);
            return 2;
        }
    }

    // Signals are taken through a descriptor; block them before any thread starts.
    sigset_t sigs;
    sigemptyset(&sigs);
    sigaddset(&sigs, SIGINT);
    sigaddset(&sigs, SIGTERM);
    sigprocmask(SIG_BLOCK, &sigs, nullptr);
    // Blocking here, before the Simulator's thread exists, means that thread inherits the mask and
    // SIGINT and SIGTERM arrive only through the descriptor. If signalfd fails, they stay blocked
    // and only standard input ends the program.
    const int sigFd = signalfd(-1, &sigs, SFD_CLOEXEC);

    z60sim::Simulator sim(opts);
    // The demonstration card carries a fresh S50 as well.
    sim.withModel([](z60sim::ReaderModel& m) {
        m.state.card.rf.reset(std::make_unique<z60sim::MifareClassic>(z60sim::MifareClassic::Model::S50));
    });
    sim.start();
    // start reports a failure only through an empty path.
    if (opts.serial && sim.serialPath().empty()) {
        std::fprintf(stderr, "z60sim: cannot open a pseudo-terminal\n");
        return 1;
    }
    if (opts.hid && sim.socketPath().empty()) {
        std::fprintf(stderr, "z60sim: cannot listen on the HID socket\n");
        return 1;
    }
    if (!link.empty() && opts.serial) {
        struct stat st{};
        // Only an existing symlink is replaced. Any other file makes symlink fail, and the link is
        // then cleared so it is neither printed nor removed.
        if (lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) unlink(link.c_str());
        if (symlink(sim.serialPath().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "z60sim: cannot create %s: %s\n", link.c_str(), std::strerror(errno));
            link.clear();
        }
    }
    if (opts.serial) std::printf("serial: %s\n", sim.serialPath().c_str());
    if (!link.empty()) std::printf("link: %s\n", link.c_str());
    if (opts.hid) std::printf("hid: %s\n", sim.socketPath().c_str());
    std::printf("ready (type help for commands)\n");
    // Flushed so a process reading through a pipe sees the ready line at once.
    std::fflush(stdout);

    std::string pending;
    bool done = false;
    while (!done) {
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {sigFd, POLLIN, 0}};
        // Only standard input is polled when signalfd failed.
        if (poll(p, sigFd >= 0 ? 2 : 1, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // A pending signal ends the loop without being read.
        if (sigFd >= 0 && (p[1].revents & POLLIN)) break;
        if (!(p[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buf[1024];
        const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // End of input and read errors both quit.
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        size_t nl;
        // Complete lines are handled, and an unfinished tail waits in pending; a trailing CR from
        // CRLF input is stripped.
        while ((nl = pending.find('\n')) != std::string::npos) {
            std::string line = pending.substr(0, nl);
            pending.erase(0, nl + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // quit and exit also drop any further lines from the same read.
            if (line == "quit" || line == "exit") {
                done = true;
                break;
            }
            const std::string answer = sim.control(line);
            if (!answer.empty()) std::printf("%s\n", answer.c_str());
            std::fflush(stdout);
        }
    }
    // The symlink is removed after the simulator has stopped.
    sim.stop();
    if (!link.empty()) unlink(link.c_str());
    if (sigFd >= 0) close(sigFd);
    return 0;
}
