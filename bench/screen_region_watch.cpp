// What a user sees of a rectangle of the X screen, looked at as often as the X server answers: the
// eye of the benches that time what the screen shows after a click or a write. Commands, one a line
// on standard input, each answered with one line:
//   grab X Y W H                  -> "hash H": a hash of the rectangle's pixels now
//   click X Y W H HASH MS         -> "seen T CHANGED POLLS AT BETWEEN" or "missed -1 CHANGED POLLS AT
//                                    BETWEEN": presses and releases the first button where the pointer
//                                    is (XTest, as a mouse does) and looks at the rectangle until its
//                                    hash is HASH; T and CHANGED (the first look that differed from the
//                                    look before the click, -1 for none) in ms from the click; AT the
//                                    click's wall-clock time in ms since the epoch; BETWEEN how many
//                                    times the rectangle showed something else than the looks before
//                                    the click and HASH (a blank or half-drawn frame); gives up after MS ms.
//   copy X Y W H HASH MS FROM TO  -> the same answer, timed from writing FROM's bytes over the file TO
//                                    (in place, as an editor saves), which this program does itself.
// A screen without a compositor (Xvfb) shows on its root window exactly what is on the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Rect {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
};

// FNV-1a over the pixel values: equal pictures give equal hashes, and a changed pixel almost surely
// changes it.
std::optional<std::uint64_t> look(Display* display, const Rect& rect) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width, rect.height, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  std::uint64_t hash = 14695981039346656037ULL;
  for (unsigned y = 0; y < rect.height; ++y) {
    for (unsigned x = 0; x < rect.width; ++x) {
      hash = (hash ^ XGetPixel(image, static_cast<int>(x), static_cast<int>(y))) * 1099511628211ULL;
    }
  }
  XDestroyImage(image);
  return hash;
}

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// The click goes to the X server the moment it is stamped: no program is started for it, whose start
// would count as the user's time.
void click(Display* display) {
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

// Written here, the moment the clock starts, as an editor writes a file it saves: no program starts.
void copy_over(const std::string& from, const std::string& to) {
  std::ifstream source(from, std::ios::binary);
  std::ofstream target(to, std::ios::binary | std::ios::trunc);
  target << source.rdbuf();
}

// Does the action and looks at the rectangle until it shows the wanted picture.
std::string act_then_watch(Display* display, const Rect& rect, std::uint64_t wanted, double timeout_ms,
                           const std::function<void()>& action) {
  const auto before = look(display, rect);
  const auto wall = std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch());
  const auto start = Clock::now();
  action();
  double changed = -1;
  long polls = 0;
  long between = 0;
  auto last = before;
  std::string answer;
  while (answer.empty()) {
    const auto now = look(display, rect);
    const double at = ms_since(start);
    ++polls;
    if (changed < 0 && now != before) changed = at;
    if (now != last && now != before && now != wanted) ++between;
    last = now;
    if (now == wanted) {
      answer = "seen " + std::to_string(at);
    } else if (at > timeout_ms) {
      answer = "missed -1";
    }
    // A look costs the X server a fraction of a millisecond; looking without a pause would take
    // the time from the programs whose drawing is being timed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return answer + " " + std::to_string(changed) + " " + std::to_string(polls) + " " + std::to_string(wall.count()) + " " +
         std::to_string(between);
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::cerr << "no X display\n";
    return 1;
  }
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
    std::cerr << "the X server has no XTest extension\n";
    return 1;
  }
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    Rect rect;
    words >> command >> rect.x >> rect.y >> rect.width >> rect.height;
    if (!words || rect.width == 0 || rect.height == 0) {
      std::cout << "error: " << line << std::endl;
    } else if (command == "grab") {
      const auto hash = look(display, rect);
      std::cout << (hash ? "hash " + std::to_string(*hash) : std::string("error: no picture")) << std::endl;
    } else if (command == "click" || command == "copy") {
      std::uint64_t wanted = 0;
      double timeout_ms = 0;
      std::string from, to;
      words >> wanted >> timeout_ms;
      if (command == "copy") words >> from >> to;
      const auto action = [&] { command == "click" ? click(display) : copy_over(from, to); };
      std::cout << act_then_watch(display, rect, wanted, timeout_ms, action) << std::endl;
    } else {
      std::cout << "error: " << line << std::endl;
    }
  }
  XCloseDisplay(display);
  return 0;
}
