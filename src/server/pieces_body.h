#pragma once
// A Beast body that writes a response's pieces where they stand: the serializer hands them to the
// socket together with the head, so a large page costs no copy in the server beyond the kernel's own.
#include <boost/asio/buffer.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/optional.hpp>

#include <cstdint>
#include <utility>
#include <vector>

#include "server/http_types.h"

namespace quelto {

struct PiecesBody {
  using value_type = BodyPieces;

  static std::uint64_t size(const value_type& body) {
    std::uint64_t total = 0;
    for (const std::string_view piece : body.pieces) total += piece.size();
    return total;
  }

  class writer {
   public:
    using const_buffers_type = std::vector<boost::asio::const_buffer>;

    template <bool isRequest, class Fields>
    writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}

    void init(boost::system::error_code& error) { error = {}; }

    // Every piece at once: the body is in memory already.
    boost::optional<std::pair<const_buffers_type, bool>> get(boost::system::error_code& error) {
      error = {};
      if (handed_out_) return boost::none;
      handed_out_ = true;
      const_buffers_type buffers;
      buffers.reserve(body_.pieces.size());
      for (const std::string_view piece : body_.pieces) {
        if (!piece.empty()) buffers.emplace_back(piece.data(), piece.size());
      }
      return std::pair{std::move(buffers), false};
    }

   private:
    const value_type& body_;
    bool handed_out_ = false;
  };
};

}  // namespace quelto
