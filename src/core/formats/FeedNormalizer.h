// Rewriting a downloaded feed before anything parses it: namespace prefixes off
// element names, the text of the common RSS elements in one CDATA section each,
// and a header comment plus a stylesheet instruction after the XML declaration.
#pragma once

#include <string>
#include <string_view>

// Rewrites the file at path in place (atomically). Files shorter than 50 bytes
// are left untouched. The bytes are rewritten as they are: the encoding is
// neither detected nor changed (UTF-16 files are rewritten in UTF-16). Line
// breaks become CR LF. False (with error) only when the file cannot be read or
// written; the file is then unchanged. This is the single entry point for a
// download: conversions of other feed formats run at its start.
// durable false: the file is not flushed to the disk (a download that the
// store stage makes durable afterwards).
bool NormalizeFeedFile(const std::string& path, std::string* error = nullptr, bool durable = true);

// The rewrite itself on the file's bytes; nowText ("yyyy-mm-dd hh:nn:ss") goes
// into the header comment. Input shorter than 50 bytes comes back unchanged.
std::string NormalizeFeedText(std::string_view bytes, std::string_view nowText);
