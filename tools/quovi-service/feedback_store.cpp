#include "feedback_store.h"

#include "postgresql_feedback_store.h"
#include "sqlite_feedback_store.h"

#include <regex>

bool is_postgresql_location(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::string printable_location(const std::string& location) {
  if (!is_postgresql_location(location)) return location;
  // scheme://user:PASSWORD@host... and ...?password=PASSWORD&...
  static const std::regex in_user_info(R"(^(postgres(?:ql)?://[^/?#@:]*:)[^/?#@]*@)");
  static const std::regex in_query(R"(([?&]password=)[^&#]*)");
  std::string text = std::regex_replace(location, in_user_info, "$1***@", std::regex_constants::format_first_only);
  return std::regex_replace(text, in_query, "$1***");
}

std::string opening_error(const std::string& location, std::string detail) {
  const std::string prefix = "feedback database: ";
  if (detail.rfind(prefix, 0) == 0) detail.erase(0, prefix.size());
  while (!detail.empty() && (detail.back() == '\n' || detail.back() == ' ')) detail.pop_back();
  return "cannot open the feedback database " + printable_location(location) + ": " + detail;
}

std::unique_ptr<FeedbackStore> open_feedback_store(const std::string& location, FeedbackStore::Mode mode,
                                                   int connections) {
  if (is_postgresql_location(location)) return open_postgresql_feedback_store(location, mode, connections);
  return open_sqlite_feedback_store(location, mode);
}
