// Starts a program and ends as soon as its first frame is on the X display:
// the first time a new top-level window of the given size has received
// pixels (the X server's damage report) and holds a picture that is not the
// window's empty background. Prints the milliseconds from the start to the
// window being mapped and to that frame, then kills the program's process
// group, so the whole process's time is the program's time to its first
// frame. With --shot FILE, the frame as the display showed it then is
// written to FILE (a binary PPM) to be looked at.
//
//   first_frame_watch [--size 1000x560] [--shot FILE] [--verbose] -- COMMAND [ARG ...]
//
// Needs DISPLAY (an Xvfb: nothing else may map a window of that size
// meanwhile) and the X server's DAMAGE extension. A benchmark's tool: it
// judges nothing, and gives up after two minutes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kGiveUpMs = 120000;

double NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
}

struct Options {
  int width = 1000;
  int height = 560;
  const char* shot = nullptr;
  bool verbose = false;
  char** command = nullptr;
};

bool ParseOptions(int argc, char** argv, Options* options) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--") == 0) {
      if (i + 1 >= argc) return false;
      options->command = argv + i + 1;
      return true;
    }
    if (std::strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%dx%d", &options->width, &options->height) != 2) return false;
    } else if (std::strcmp(argv[i], "--shot") == 0 && i + 1 < argc) {
      options->shot = argv[++i];
    } else if (std::strcmp(argv[i], "--verbose") == 0) {
      options->verbose = true;
    } else {
      return false;
    }
  }
  return false;
}

// The window's pixels as the display holds them now; empty when they
// cannot be read (the window went away).
std::vector<unsigned char> ReadPixels(Display* display, Window window, int width, int height) {
  std::vector<unsigned char> rgb;
  XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (!image) return rgb;
  rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y);
      unsigned char* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
      out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
      out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
    }
  }
  XDestroyImage(image);
  return rgb;
}

// Pixels that differ from the window's empty state, which X shows as black.
double PaintedShare(const std::vector<unsigned char>& rgb) {
  if (rgb.empty()) return 0.0;
  size_t painted = 0;
  for (size_t i = 0; i < rgb.size(); i += 3)
    if (rgb[i] != 0 || rgb[i + 1] != 0 || rgb[i + 2] != 0) ++painted;
  return static_cast<double>(painted) / static_cast<double>(rgb.size() / 3);
}

bool WritePpm(const char* path, const std::vector<unsigned char>& rgb, int width, int height) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  std::fprintf(file, "P6\n%d %d\n255\n", width, height);
  const bool written = std::fwrite(rgb.data(), 1, rgb.size(), file) == rgb.size();
  return std::fclose(file) == 0 && written;
}

void EndProgram(pid_t child) {
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, &options)) {
    std::fprintf(stderr, "usage: first_frame_watch [--size WxH] [--shot FILE] [--verbose] -- COMMAND [ARG ...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "first_frame_watch: no display\n");
    return 2;
  }
  int damage_event = 0;
  int damage_error = 0;
  if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
    std::fprintf(stderr, "first_frame_watch: the X server has no DAMAGE extension\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XSync(display, False);

  const double start = NowMs();
  const pid_t child = fork();
  if (child < 0) return 2;
  if (child == 0) {
    setpgid(0, 0);
    execvp(options.command[0], options.command);
    _exit(127);
  }
  setpgid(child, child);

  Window watched = 0;
  Damage damage = 0;
  double mapped_ms = -1.0;
  const int fd = ConnectionNumber(display);
  for (;;) {
    if (NowMs() - start > kGiveUpMs) {
      std::fprintf(stderr, "first_frame_watch: no frame within %d ms\n", kGiveUpMs);
      EndProgram(child);
      return 1;
    }
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      std::fprintf(stderr, "first_frame_watch: the program ended before its first frame\n");
      return 1;
    }
    if (!XPending(display)) {
      pollfd wait = {fd, POLLIN, 0};
      poll(&wait, 1, 20);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    const double now = NowMs() - start;
    if (event.type == CreateNotify && !watched && event.xcreatewindow.parent == root &&
        event.xcreatewindow.width == options.width && event.xcreatewindow.height == options.height) {
      // Watched from its creation, so no pixel it receives goes unseen.
      watched = event.xcreatewindow.window;
      damage = XDamageCreate(display, watched, XDamageReportNonEmpty);
      if (options.verbose) std::fprintf(stderr, "%8.1f ms created 0x%lx\n", now, watched);
    } else if (event.type == MapNotify && event.xmap.window == watched && watched) {
      mapped_ms = now;
      if (options.verbose) std::fprintf(stderr, "%8.1f ms mapped\n", now);
    } else if (event.type == damage_event + XDamageNotify && watched &&
               reinterpret_cast<XDamageNotifyEvent*>(&event)->drawable == watched) {
      XDamageSubtract(display, damage, None, None);
      const std::vector<unsigned char> rgb = ReadPixels(display, watched, options.width, options.height);
      const double share = PaintedShare(rgb);
      if (options.verbose) std::fprintf(stderr, "%8.1f ms damage, %.1f %% painted\n", now, share * 100.0);
      if (share == 0.0) continue;  // the window emptied, not a frame
      std::printf("mapped %.1f ms, first frame %.1f ms\n", mapped_ms, now);
      std::fflush(stdout);
      EndProgram(child);
      if (options.shot && !WritePpm(options.shot, rgb, options.width, options.height)) {
        std::fprintf(stderr, "first_frame_watch: %s not written\n", options.shot);
        return 1;
      }
      XCloseDisplay(display);
      return 0;
    }
  }
}
