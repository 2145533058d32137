#pragma once

#include <string>
#include <string_view>

namespace App {

// Passwords stored in the settings file are sealed with AES-256-GCM under a random key that
// only the user can read ($XDG_DATA_HOME/Tarnwell/key, made on first use). The stored form is
// one line of Base64 of "TW1", a 12-byte nonce, the ciphertext and the 16-byte tag.
// None of these functions throws.

// The stored form of a UTF-8 password; empty for an empty password or when sealing fails.
std::string ProtectString(std::string_view APlain);
// The password; empty for an empty text and for anything that does not open with this user's
// key (another user's or machine's value, a damaged value, text that is not Base64, no key).
std::string UnprotectString(std::string_view AStored);
// True when the key can be read or made.
bool ProtectionAvailable();

} // namespace App
