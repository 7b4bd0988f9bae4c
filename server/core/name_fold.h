#pragma once
// How a name reads on another player's screen, for comparing names rather than bytes: a
// name that differs from another only in case, width, invisible characters, spaces or
// letters borrowed from another script reads the same, so it folds to the same text.

#include <string>
#include <string_view>

namespace zx::server {

// NFKC; default-ignorable code points, white space and the blank braille pattern removed;
// confusable letters mapped to one of their kind (the skeleton of Unicode's security
// mechanisms); case folded. UTF-8 in and out; input that is not UTF-8 folds to itself.
std::string readableForm(std::string_view name);
// Nothing visible is left once folded (only spaces, fillers or nothing at all).
bool readsBlank(std::string_view name);
// Reads like a player id: 15 to 17 hexadecimal digits once folded (one digit more or less
// passes for an id at a glance).
bool readsLikePlayerId(std::string_view name);

}  // namespace zx::server
