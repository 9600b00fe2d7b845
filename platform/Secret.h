#pragma once
// Texts protected for the current user, the stand-in for the per-user data
// protection of other systems: AES-256-GCM with a random key kept in a file
// of the per-user folder that only the user may read ($QUILLMARK_HOME/.userkey,
// mode 0600, made on first use). Stored passwords go through here, so that a
// settings file or document never holds one in clear.

#include <string>
#include <string_view>

namespace platform::secret {

// The prefix that marks a protected text.
inline constexpr std::string_view kPrefix = "qmsec1:";

// The protected form of the text; false (out empty) when no key can be had.
bool protect(std::string_view clear, std::string& out);
// The clear text of a protected form. A text that is not one (a value stored
// in clear by earlier writers) comes back as it stands; a protected form that
// does not open with this user's key gives false and an empty text.
bool unprotect(std::string_view stored, std::string& out);
bool isProtected(std::string_view text);

} // namespace platform::secret
