#pragma once

// The names a whole-file write gives its new file until it takes the target's name, on every
// system. Not part of the platform's interface.

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace morvane {

// ".morvane-", ten random letters or digits, '-' and a mark of seven more: its length does not
// depend on the target's, so every name that fits the file system can be written; it is only ever
// created exclusively, so guessing it gains another user nothing. The mark is a checksum of the
// random part, which a name a user chose almost never carries: only a file that bears it is
// taken for the leftover of a killed write.
std::string TemporaryName();

// Whether a name is one TemporaryName() gives: the prefix, the random part and its mark.
bool IsTemporaryName(std::string_view name);

// Whether names holds name, ASCII letters compared without regard to case (a temporary name
// has no other letters).
bool IsNameAmong(std::string_view name, const std::vector<std::string> &names);

// The generator TemporaryName draws from on the calling thread. Each thread has its own, so that
// files written on several threads at once never share one.
std::mt19937_64 &TemporaryNameGenerator();

} // namespace morvane
