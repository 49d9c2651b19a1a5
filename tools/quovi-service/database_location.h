#pragma once
#include <string>
#include <vector>

// Where the feedback database is: an SQLite file name, or a PostgreSQL connection URI
// ("postgresql://" or "postgres://", as libpq reads it) that may carry a password, in its user
// information (postgresql://USER:PASSWORD@HOST/NAME) or as a "password" parameter of its query.
// A message shows a location only as printable_location() gives it, and libpq's own messages
// only through without_passwords().

// True for "postgresql://..." and "postgres://..."; anything else names an SQLite file.
bool is_postgresql_location(const std::string& location);

// The location with every password replaced by "***": in the user information everything from the
// first ':' to the last '@', and in the query everything after "password=" (to the end, so that
// no part of a password holding a raw '&' shows). An SQLite file name as it is.
std::string printable_location(const std::string& location);

// The passwords a URI carries, as written and as decoded; none for an SQLite file.
std::vector<std::string> location_passwords(const std::string& location);
bool carries_password(const std::string& location);

// `text` with every password of `location` in it replaced by "***".
std::string without_passwords(const std::string& text, const std::string& location);

// Why libpq would read a password of this URI otherwise than printable_location() hides it, or
// echo part of it in a message of its own: a raw '@' or '/' in the user name or password, a '%'
// that begins no escape, a query parameter beside a password that is no "KEYWORD=VALUE" libpq
// knows. Empty when there is no such problem (and for an SQLite file). Never quotes the location.
std::string postgresql_location_problem(const std::string& location);

// The location in the first line of a file (the line end and trailing blanks left out), so that a
// password need not be on the command line. Throws std::runtime_error naming the file, never
// quoting it, when it cannot be read or holds no location; `warning` is set when any other user
// of the computer may read it.
std::string read_database_location(const std::string& path, std::string& warning);
