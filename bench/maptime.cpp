// Starts a program and reports how long it took to map its first top-level
// window, and how much memory it held then and at its peak.
//
//   korvant-maptime [--settle MS] [--timeout MS] PROGRAM [ARGS...]
//
// Prints one line: "<seconds to map> <peak RSS at map, KiB> <peak RSS, KiB>".
// The peak is taken after the program has run MS milliseconds past the map
// (default 1000), so work it defers until after the map counts too.
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

double now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The process's peak resident size so far, from /proc.
long peakRssKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

bool hasEnded(pid_t pid)
{
    siginfo_t info{};
    return waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Waits for a MapNotify of a top-level window that is not an override-redirect
// popup; false when the program ends or `deadline` passes first.
bool waitForMap(Display *display, pid_t pid, double deadline)
{
    const int fd = ConnectionNumber(display);
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect)
                return true;
        }
        if (now() >= deadline || hasEnded(pid))
            return false;
        pollfd p{fd, POLLIN, 0};
        poll(&p, 1, 20);
    }
}

int usage()
{
    std::fputs("usage: korvant-maptime [--settle MS] [--timeout MS] PROGRAM [ARGS...]\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    int settleMs = 1000;
    int timeoutMs = 20000;
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
        if (std::strcmp(argv[i], "--settle") == 0)
            settleMs = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--timeout") == 0)
            timeoutMs = std::atoi(argv[i + 1]);
        else
            return usage();
    }
    if (i >= argc)
        return usage();

    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("korvant-maptime: cannot open the X display\n", stderr);
        return 1;
    }
    // Listen before the program starts, so no map can be missed.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const double start = now();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("korvant-maptime: fork");
        return 1;
    }
    if (pid == 0) {
        close(ConnectionNumber(display));
        // Lets a program of ours tell how long it took to reach main().
        setenv("KORVANT_MAPTIME_START", std::to_string(start).c_str(), 1);
        execvp(argv[i], argv + i);
        std::perror("korvant-maptime: exec");
        _exit(127);
    }

    const bool mapped = waitForMap(display, pid, start + timeoutMs / 1000.0);
    const double seconds = now() - start;
    long rssAtMap = -1;
    if (mapped) {
        // Hold the program still while its memory is read.
        kill(pid, SIGSTOP);
        rssAtMap = peakRssKiB(pid);
        kill(pid, SIGCONT);
        usleep(useconds_t(settleMs) * 1000);
    }
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    XCloseDisplay(display);
    if (!mapped) {
        std::fprintf(stderr, "korvant-maptime: %s mapped no window (exit status %d)\n", argv[i], status);
        return 1;
    }
    std::printf("%.6f %ld %ld\n", seconds, rssAtMap, usage.ru_maxrss);
    return 0;
}
