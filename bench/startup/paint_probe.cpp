// Starts a program on the current X display and measures, from the moment it is started, how long
// its first page takes to be on screen (the screen shows more than an empty window, stops changing
// and stays as it ends), then the peak memory of the program's whole process tree (UI and web
// processes). Prints one JSON line:
//   {"paint_ms": ..., "still_ms": ..., "peak_kib": ..., "processes": ..., "frames": ...}
// where still_ms is the last change of the screen (it then held still for the settle time) and
// frames the number of different screens seen until then, the empty one included.
// Usage: paint_probe [--settle-ms N] [--timeout-ms N] -- program [arguments...]
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Frame {
  double ms;
  std::vector<std::uint32_t> pixels;  // every 4th pixel of every 4th row
};

std::vector<std::uint32_t> grab(Display* display, Window root, int width, int height) {
  std::vector<std::uint32_t> sample;
  XImage* image =
      XGetImage(display, root, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return sample;
  sample.reserve(static_cast<std::size_t>(width / 4) * static_cast<std::size_t>(height / 4));
  for (int y = 0; y < height; y += 4) {
    for (int x = 0; x < width; x += 4)
      sample.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
  }
  XDestroyImage(image);
  return sample;
}

std::size_t differing(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    count += a[i] != b[i];
  return count;
}

// Whether a frame shows more than an empty window: what differs from the empty screen is not all
// one colour. A window comes up empty, in its background colour, and may stay so for longer than
// the settle time on a busy machine before its page is drawn.
bool shows_content(const std::vector<std::uint32_t>& frame, const std::vector<std::uint32_t>& blank) {
  std::optional<std::uint32_t> colour;
  for (std::size_t i = 0; i < frame.size() && i < blank.size(); ++i) {
    if (frame[i] == blank[i]) continue;
    if (!colour)
      colour = frame[i];
    else if (*colour != frame[i])
      return true;
  }
  return false;
}

std::map<int, int> parents() {
  std::map<int, int> parent_of;
  DIR* proc = opendir("/proc");
  if (!proc) return parent_of;
  while (dirent* entry = readdir(proc)) {
    const int pid = std::atoi(entry->d_name);
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const auto close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid;
    rest >> state >> ppid;
    parent_of[pid] = ppid;
  }
  closedir(proc);
  return parent_of;
}

std::set<int> tree_of(int root) {
  const auto parent_of = parents();
  std::set<int> tree{root};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, ppid] : parent_of) {
      if (tree.count(ppid) && !tree.count(pid)) grew = tree.insert(pid).second;
    }
  }
  return tree;
}

long peak_kib(int pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int settle_ms = 1500;
  int timeout_ms = 20000;
  int first = 1;
  for (; first < argc; ++first) {
    const std::string arg = argv[first];
    if (arg == "--") {
      ++first;
      break;
    }
    if (arg == "--settle-ms" && first + 1 < argc)
      settle_ms = std::atoi(argv[++first]);
    else if (arg == "--timeout-ms" && first + 1 < argc)
      timeout_ms = std::atoi(argv[++first]);
  }
  if (first >= argc) {
    std::fprintf(stderr, "usage: paint_probe [--settle-ms N] [--timeout-ms N] -- program [arguments...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "paint_probe: cannot open the display\n");
    return 2;
  }
  const Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  XGetWindowAttributes(display, root, &attributes);
  const auto blank = grab(display, root, attributes.width, attributes.height);

  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  const auto elapsed_ms = [&] { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); };

  std::vector<Frame> frames;
  double last_change = 0;
  while (elapsed_ms() < timeout_ms) {
    auto pixels = grab(display, root, attributes.width, attributes.height);
    const double now = elapsed_ms();
    if (frames.empty() || differing(pixels, frames.back().pixels) > 0) {
      last_change = now;
      frames.push_back(Frame{now, std::move(pixels)});
    }
    const bool shown = shows_content(frames.back().pixels, blank);
    if (shown && now - last_change > settle_ms) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  // The first frame that already looks like the settled screen (a blinking caret aside).
  const auto& final_frame = frames.back().pixels;
  const std::size_t tolerance = final_frame.size() / 500;
  double paint_ms = frames.back().ms;
  for (const auto& frame : frames) {
    if (differing(frame.pixels, blank) > 0 && differing(frame.pixels, final_frame) <= tolerance) {
      paint_ms = frame.ms;
      break;
    }
  }
  const auto tree = tree_of(child);
  long peak = 0;
  for (const int pid : tree)
    peak += peak_kib(pid);

  kill(-child, SIGTERM);
  for (const int pid : tree)
    kill(pid, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (const int pid : tree)
    kill(pid, SIGKILL);
  kill(-child, SIGKILL);
  waitpid(child, nullptr, 0);
  XCloseDisplay(display);
  std::printf("{\"paint_ms\": %.1f, \"still_ms\": %.1f, \"peak_kib\": %ld, \"processes\": %zu, \"frames\": %zu}\n",
              paint_ms, last_change, peak, tree.size(), frames.size());
  return 0;
}
