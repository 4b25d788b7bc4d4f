// Removing active content from HTML that was downloaded with a feed, so that
// an item page shows its markup but runs nothing.
#pragma once

#include <string>

// Returns html without:
//  - script elements (with their content; an unclosed one takes the rest),
//  - iframe elements (with their content), frame, frameset, object, embed and
//    applet tags, and meta refresh tags,
//  - event-handler attributes (any attribute whose name begins with "on"),
//  - attributes whose name begins with "=" (a browser reads "a/=b" as two),
//  - attributes whose value is a javascript: or vbscript: address (entities,
//    blanks and control characters are looked through, letter case ignored),
//  - comments and other "<!...>" / "<?...>" constructs but the doctype,
//  - NUL characters and a tag left unfinished at the end of the text.
// The rest is copied unchanged, kept attributes with their original quoting,
// except that a "<" that starts no tag is written as "&lt;" (what is removed
// after it cannot make it start one).
// The text is tokenised the way a browser tokenises it, so that whatever
// remains cannot be read by the browser as one of the removed constructs.
std::string RemoveActiveContent(const std::string& html);

// The same, and when base is an http(s) address, every relative address in a
// src, href, poster, background or srcset attribute is resolved against it
// (the text then shows in a page of its own address, where a relative picture
// would find nothing). The attribute is then written as name="address", a
// double quote in it as &quot;.
std::string RemoveActiveContent(const std::string& html, const std::string& base);

// True when value, read as an address, uses the javascript: or vbscript: scheme.
bool IsScriptAddress(const std::string& value);
