#pragma once

#include <QString>

namespace morvane {

// "a|b|c|d" becomes "a (b);;c (d)"; a pattern list "*.a;*.b" becomes "*.a *.b". The pattern "*.*"
// means every file, which Qt writes "*" (Qt's "*.*" asks for a dot in the name).
QString QtFilter(const QString &pairs);
// "*.txt" becomes "txt"; a pattern with wildcards in its suffix, such as "*.*", gives none.
QString DefaultSuffix(const QString &defaultExt);
// The path with "." and the suffix added when the suffix is not empty, nothing exists at the path
// as typed, and the file name holds no dot.
QString WithDefaultSuffix(const QString &path, const QString &suffix);

} // namespace morvane
