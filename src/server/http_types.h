#pragma once
// The request and response records route handlers see. No HTTP library shows through them.
#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quelto {

class PageEventReceiver;

using QueryMap = std::map<std::string, std::string>;

struct Header {
  std::string name;
  std::string value;
};

// Header fields in the order received; names compare without regard to ASCII case.
class Headers {
 public:
  void add(std::string name, std::string value);
  // Replaces every field of that name by one.
  void set(std::string name, std::string value);
  // The first field of that name.
  std::optional<std::string_view> first(std::string_view name) const;
  std::vector<std::string_view> all(std::string_view name) const;
  const std::vector<Header>& fields() const { return fields_; }

 private:
  std::vector<Header> fields_;
};

struct Request {
  std::string method;  // as sent, such as "GET"
  std::string path;       // in origin form, percent escapes kept, without the query
  std::string raw_query;  // the query as sent, without the "?"
  QueryMap query;
  Headers headers;
  std::map<std::string, std::string> params;  // ":name" and "*name" segments of the route
  std::string body;
  std::any decoded_body;  // the route's request record, decoded before the handler runs
};

// A large body written piece by piece as it stands in memory, never joined into one string.
struct BodyPieces {
  std::shared_ptr<const void> owner;  // keeps the bytes the pieces view alive until they are sent
  std::vector<std::string_view> pieces;
};

struct Response {
  unsigned status = 200;
  Headers headers;
  std::string body;
  std::optional<BodyPieces> body_pieces;  // when set, the body instead of `body`
  // Set by the event stream route: the connection then streams this receiver's page events.
  std::shared_ptr<PageEventReceiver> event_stream;

  static Response text(unsigned status, std::string body);
  static Response json(unsigned status, std::string body);
  static Response empty(unsigned status);
};

// True when every byte is a tab or 0x20 to 0x7E: the rule a header value must pass to be read as text.
bool is_visible_ascii(std::string_view value);

}  // namespace quelto
