// What a user sees of rectangles of the X screen, looked at as often as the X server answers, and
// the input a user gives (XTest, as a mouse and a keyboard do): the eye and hand of the benches that
// drive the real program on a private X screen. Commands, one a line on standard input, each
// answered with one line; times in ms, AT the wall-clock time in ms since the epoch of the input (or
// of the command's start):
//   grab X Y W H             -> "hash H": a hash of the rectangle's pixels now
//   looks X Y W H MS         -> "looks H..." every different picture the rectangle showed in MS ms
//                               (a blinking caret shows two)
//   click X Y W H HASH MS    -> "seen T CHANGED POLLS AT BETWEEN" or "missed -1 CHANGED POLLS AT BETWEEN":
//                               presses and releases the first button where the pointer is and
//                               looks at the rectangle until its hash is HASH (or one of several
//                               joined by ","); T and CHANGED (the first look that differed from
//                               the look before the click, -1 for none) from the click; BETWEEN how
//                               many times the rectangle showed something else than the look before
//                               the click and HASH (a blank or half-drawn frame); gives up after MS ms.
//   until X Y W H HASH MS    -> as click, without the click: the time from the command
//   copy X Y W H HASH MS FROM TO
//                            -> as click, timed from writing FROM's bytes over the file TO in place
//                               (as an editor saves), which this program does itself: no program starts
//   key KEYS MS N (X Y W H SAME)xN
//                            -> "keyed AT T1 .. TN": presses and releases the keys and looks at the N
//                               rectangles; Ti from the key to the first look of rectangle i whose
//                               hash is none of SAME (hashes joined by ",", "-" for none), -1 when
//                               none came within MS ms.
//   press INPUT MS X Y W H   -> "pressed AT T:H...": gives the input (the first button where the pointer
//                               is, "wheelN": N steps of the wheel down 16 ms apart, or keys: keysyms joined by "+",
//                               as "Control_L+s") and records every change of the rectangle for MS ms
//                               (the first entry is the look before)
//   watch X Y W H MAX MIN STILL
//                            -> "watched AT T:H...": every change of the rectangle from the command
//                               on (the first entry is the look at the start), until it has shown
//                               the same picture for STILL ms and MIN ms have passed, or MAX ms have.
// A screen without a compositor (Xvfb) shows on its root window exactly what is on the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Rect {
  int x = 0, y = 0;
  unsigned width = 0, height = 0;
};

// FNV-1a over the rows' pixel bytes, eight at a time: equal pictures give equal hashes, and a changed
// pixel almost surely changes it.
std::optional<std::uint64_t> look(Display* display, const Rect& rect) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width, rect.height, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  std::uint64_t hash = 14695981039346656037ULL;
  const std::size_t row_bytes = static_cast<std::size_t>(rect.width) * static_cast<std::size_t>(image->bits_per_pixel) / 8;
  for (unsigned y = 0; y < rect.height; ++y) {
    const char* row = image->data + static_cast<std::size_t>(y) * static_cast<std::size_t>(image->bytes_per_line);
    std::size_t at = 0;
    for (; at + 8 <= row_bytes; at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, row + at, 8);
      hash = (hash ^ word) * 1099511628211ULL;
    }
    for (; at < row_bytes; ++at) hash = (hash ^ static_cast<unsigned char>(row[at])) * 1099511628211ULL;
  }
  XDestroyImage(image);
  return hash;
}

double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

double wall_ms() {
  return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// A look costs the X server a fraction of a millisecond; looking without a pause would take the time
// from the programs whose drawing is being timed.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

std::string text(std::optional<std::uint64_t> hash) { return hash ? std::to_string(*hash) : "none"; }

constexpr unsigned long kWheelStepMs = 16;

// Presses and releases the first button, turns the wheel down N steps ("wheelN": X's fifth button
// once a step), or presses the keys of keysyms joined by "+" (held in that order, let go in the
// other, as "Control_L+s"); false when a key is not on the keyboard.
bool give_input(Display* display, const std::string& input) {
  if (input == "button") {
    XTestFakeButtonEvent(display, 1, True, CurrentTime);
    XTestFakeButtonEvent(display, 1, False, CurrentTime);
    XFlush(display);
    return true;
  }
  if (input.starts_with("wheel") && input.size() > 5) {
    const int steps = std::atoi(input.c_str() + 5);
    if (steps <= 0) return false;
    // A step every 16 ms, as a quick turn of a wheel gives them (the X server holds each back that
    // long after the one before): steps that come all at once, the browser drops some of.
    for (int step = 0; step < steps; ++step) {
      XTestFakeButtonEvent(display, 5, True, step == 0 ? CurrentTime : kWheelStepMs);
      XTestFakeButtonEvent(display, 5, False, CurrentTime);
    }
    XFlush(display);
    return true;
  }
  std::vector<KeyCode> codes;
  std::istringstream names(input);
  for (std::string name; std::getline(names, name, '+');) {
    const KeySym keysym = XStringToKeysym(name.c_str());
    const KeyCode code = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (code == 0) return false;
    codes.push_back(code);
  }
  for (const KeyCode code : codes) XTestFakeKeyEvent(display, code, True, CurrentTime);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) XTestFakeKeyEvent(display, *code, False, CurrentTime);
  XFlush(display);
  return true;
}

// Written in place, as an editor writes a file it saves.
void copy_over(const std::string& from, const std::string& to) {
  std::ifstream source(from, std::ios::binary);
  std::ofstream target(to, std::ios::binary | std::ios::trunc);
  target << source.rdbuf();
}

// The input goes to the X server the moment it is stamped: no program is started for it, whose start
// would count as the user's time.
std::string act_until(Display* display, const Rect& rect, const std::set<std::string>& wanted, double timeout_ms,
                      const std::function<void()>& act) {
  const auto before = text(look(display, rect));
  const double wall = wall_ms();
  const auto start = Clock::now();
  act();
  double changed = -1;
  long polls = 0;
  long between = 0;
  auto last = before;
  std::string answer;
  while (answer.empty()) {
    const auto now = text(look(display, rect));
    const double at = ms_since(start);
    const bool is_wanted = wanted.contains(now);
    ++polls;
    if (changed < 0 && now != before) changed = at;
    if (now != last && now != before && !is_wanted) ++between;
    last = now;
    if (is_wanted) {
      answer = "seen " + std::to_string(at);
    } else if (at > timeout_ms) {
      answer = "missed -1";
    }
    pause();
  }
  return answer + " " + std::to_string(changed) + " " + std::to_string(polls) + " " + std::to_string(wall) + " " +
         std::to_string(between);
}

std::string looks(Display* display, const Rect& rect, double ms) {
  std::set<std::string> seen;
  const auto start = Clock::now();
  while (ms_since(start) < ms) {
    seen.insert(text(look(display, rect)));
    pause();
  }
  std::string answer = "looks";
  for (const auto& hash : seen) answer += " " + hash;
  return answer;
}

struct Watched {
  Rect rect;
  std::set<std::string> same;
  double changed = -1;
};

std::string key_until(Display* display, const std::string& keysym, double timeout_ms, std::vector<Watched>& regions) {
  const double wall = wall_ms();
  const auto start = Clock::now();
  if (!give_input(display, keysym)) return "error: no key for " + keysym;
  for (;;) {
    bool waiting = false;
    for (auto& region : regions) {
      if (region.changed >= 0) continue;
      const std::string now = text(look(display, region.rect));
      if (!region.same.contains(now)) region.changed = ms_since(start);
      waiting = waiting || region.changed < 0;
    }
    if (!waiting || ms_since(start) > timeout_ms) break;
    pause();
  }
  std::string answer = "keyed " + std::to_string(wall);
  for (const auto& region : regions) answer += " " + std::to_string(region.changed);
  return answer;
}

// Every change of the rectangle, from the look before `input` (none: no input) on, for at most
// `max_ms`, and until it has shown one picture for `still_ms` once `min_ms` have passed.
std::string record(Display* display, const std::string& input, const Rect& rect, double max_ms, double min_ms, double still_ms) {
  std::string last = text(look(display, rect));
  const double wall = wall_ms();
  const auto start = Clock::now();
  if (!input.empty() && !give_input(display, input)) return "error: no such input: " + input;
  std::string answer = std::to_string(wall) + " 0:" + last;
  double since = 0;
  for (;;) {
    const std::string now = text(look(display, rect));
    const double at = ms_since(start);
    if (now != last) {
      answer += " " + std::to_string(at) + ":" + now;
      last = now;
      since = at;
    }
    if (at > max_ms || (at > min_ms && at - since > still_ms)) break;
    pause();
  }
  return answer;
}

bool read_rect(std::istringstream& words, Rect& rect) {
  words >> rect.x >> rect.y >> rect.width >> rect.height;
  return words && rect.width > 0 && rect.height > 0;
}

std::set<std::string> hash_list(const std::string& joined) {
  std::set<std::string> hashes;
  if (joined == "-") return hashes;
  std::istringstream parts(joined);
  for (std::string hash; std::getline(parts, hash, ',');) hashes.insert(hash);
  return hashes;
}

std::string answer(Display* display, const std::string& line) {
  std::istringstream words(line);
  std::string command;
  words >> command;
  Rect rect;
  if (command == "key") {
    std::string keysym_name;
    double timeout_ms = 0;
    std::size_t count = 0;
    words >> keysym_name >> timeout_ms >> count;
    std::vector<Watched> regions(count);
    for (auto& region : regions) {
      std::string same;
      if (!read_rect(words, region.rect) || !(words >> same)) return "error: " + line;
      region.same = hash_list(same);
    }
    if (!words) return "error: " + line;
    return key_until(display, keysym_name, timeout_ms, regions);
  }
  if (command == "press") {
    std::string input;
    double ms = 0;
    words >> input >> ms;
    if (!read_rect(words, rect)) return "error: " + line;
    const std::string recorded = record(display, input, rect, ms, ms, ms);
    return recorded.starts_with("error") ? recorded : "pressed " + recorded;
  }
  if (!read_rect(words, rect)) return "error: " + line;
  if (command == "grab") {
    const auto hash = look(display, rect);
    return hash ? "hash " + std::to_string(*hash) : std::string("error: no picture");
  }
  if (command == "looks") {
    double ms = 0;
    words >> ms;
    return words ? looks(display, rect, ms) : "error: " + line;
  }
  if (command == "click" || command == "until" || command == "copy") {
    std::string wanted;
    double timeout_ms = 0;
    std::string from, to;
    words >> wanted >> timeout_ms;
    if (command == "copy") words >> from >> to;
    if (!words) return "error: " + line;
    const auto act = [&] {
      if (command == "click") give_input(display, "button");
      if (command == "copy") copy_over(from, to);
    };
    return act_until(display, rect, hash_list(wanted), timeout_ms, act);
  }
  if (command == "watch") {
    double max_ms = 0, min_ms = 0, still_ms = 0;
    words >> max_ms >> min_ms >> still_ms;
    return words ? "watched " + record(display, "", rect, max_ms, min_ms, still_ms) : "error: " + line;
  }
  return "error: " + line;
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
  while (std::getline(std::cin, line)) std::cout << answer(display, line) << std::endl;
  XCloseDisplay(display);
  return 0;
}
