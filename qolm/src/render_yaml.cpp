/*
 * Walks libyaml's event stream and reports the scalar pairs of the first document's top-level
 * mapping through a callback. EventReader owns the parser and one current event; the walk pulls
 * events from it in order and skips nested collections whole. An event's text lives only until the
 * next event is read, which decides what has to be copied.
 */
#include "render_yaml.h"

#include <string>

#include <yaml.h>

namespace qolm {
namespace {

class EventReader {
 public:
  explicit EventReader(std::string_view yaml) {
    initialized_ = yaml_parser_initialize(&parser_) != 0;
    ok_ = initialized_;
    if (ok_) {
      // The parser reads from this memory without copying it first, so the YAML text must outlive
      // the reader.
      yaml_parser_set_input_string(&parser_, reinterpret_cast<const unsigned char*>(yaml.data()), yaml.size());
    }
  }
  ~EventReader() {
    release_event();
    if (initialized_) yaml_parser_delete(&parser_);
  }
  EventReader(const EventReader&) = delete;
  EventReader& operator=(const EventReader&) = delete;

  // The next event, or null at an error.
  const yaml_event_t* next() {
    // Frees the previous event, so a pointer from an earlier call is invalid from here on. After
    // an error ok_ stays false and later calls return null without parsing.
    release_event();
    if (!ok_ || !yaml_parser_parse(&parser_, &event_)) {
      ok_ = false;
      return nullptr;
    }
    has_event_ = true;
    return &event_;
  }

 private:
  void release_event() {
    if (has_event_) yaml_event_delete(&event_);
    has_event_ = false;
  }

  yaml_parser_t parser_{};
  yaml_event_t event_{};
  bool initialized_ = false;
  bool ok_ = false;  // no error yet
  bool has_event_ = false;
};

bool next_is(EventReader& reader, yaml_event_type_t type) {
  const yaml_event_t* event = reader.next();
  return event != nullptr && event->type == type;
}

std::string_view scalar_text(const yaml_event_t& event) {
  return {reinterpret_cast<const char*>(event.data.scalar.value), event.data.scalar.length};
}

// Skips the rest of a sequence or mapping whose start event was just read.
bool skip_collection(EventReader& reader) {
  // Depth starts at 1 for the start event already read; [a, [b]] goes 1, 2, 1, 0.
  for (int depth = 1; depth > 0;) {
    const yaml_event_t* event = reader.next();
    if (event == nullptr) return false;
    switch (event->type) {
      case YAML_SEQUENCE_START_EVENT: case YAML_MAPPING_START_EVENT: ++depth; break;
      case YAML_SEQUENCE_END_EVENT: case YAML_MAPPING_END_EVENT: --depth; break;
      default: break;
    }
  }
  return true;
}

}  // namespace

void for_each_scalar_pair(std::string_view yaml,
                          const std::function<void(std::string_view key, std::string_view value)>& pair) {
  EventReader reader(yaml);
  if (!next_is(reader, YAML_STREAM_START_EVENT) || !next_is(reader, YAML_DOCUMENT_START_EVENT) ||
      !next_is(reader, YAML_MAPPING_START_EVENT)) {
    return;
  }
  std::string key;
  for (;;) {
    const yaml_event_t* event = reader.next();
    // The end of the mapping also arrives here, as a non-scalar event.
    if (event == nullptr || event->type != YAML_SCALAR_EVENT) return;
    // Copied because reading the value frees the key's event. The value goes out as a view that is
    // good only during the callback.
    key.assign(scalar_text(*event));
    event = reader.next();
    if (event == nullptr) return;
    if (event->type == YAML_SCALAR_EVENT) {
      pair(key, scalar_text(*event));
    } else if (event->type == YAML_SEQUENCE_START_EVENT || event->type == YAML_MAPPING_START_EVENT) {
      if (!skip_collection(reader)) return;
    }
    // Any other value (an alias) is one event: its pair is left out and the walk goes on.
  }
}

}  // namespace qolm
