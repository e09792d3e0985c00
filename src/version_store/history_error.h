#pragma once
// The version store's errors: a message and its causes, already joined by ": " as they are logged
// and answered.
#include <string>

namespace quelto {

struct HistoryError {
  std::string text;
};

// The message with its cause after ": "; a cause without text adds nothing.
inline HistoryError caused(std::string message, const std::string& cause) {
  if (!cause.empty() && cause != message) message += ": " + cause;
  return {std::move(message)};
}

// Writes "[history] " and the error to standard error.
void log_history_error(const HistoryError& error);

}  // namespace quelto
