#include "core/desktop/LocalFeedAddress.h"

#include <cstring>

#include "core/desktop/HandoffFile.h"
#include "core/xml/XmlFile.h"

namespace {
std::string Trimmed(std::string s) {
  const char* blanks = " \t\r\n";
  size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(blanks) - b + 1);
}

bool Usable(const std::string& address) { return !address.empty() && HandoffAddressAllowed(address); }

// The href of a child link element (any prefix) with rel="self".
std::string SelfLink(pugi::xml_node parent) {
  for (pugi::xml_node c : parent.children()) {
    if (std::strcmp(LocalName(c.name()), "link") != 0) continue;
    if (std::string(c.attribute("rel").value()) != "self") continue;
    std::string href = Trimmed(c.attribute("href").value());
    if (Usable(href)) return href;
  }
  return "";
}

// The text of the first unprefixed <link> child: the site of an RSS channel.
std::string SiteLink(pugi::xml_node channel) {
  for (pugi::xml_node c : channel.children("link")) {
    std::string text = Trimmed(c.child_value());
    if (Usable(text)) return text;
  }
  return "";
}
}  // namespace

std::string LocalFeedAddress(const std::string& path, std::string* error) {
  auto fail = [&](const std::string& reason) {
    if (error) *error = reason;
    return std::string();
  };
  pugi::xml_document doc;
  std::string encoding, loadError;
  if (!LoadXmlFile(path, doc, encoding, loadError)) return fail(loadError);
  pugi::xml_node root = doc.document_element();
  const std::string rootName = LocalName(root.name());
  std::string address;
  if (rootName == "feed") {
    address = SelfLink(root);
  } else if (rootName == "rss") {
    pugi::xml_node channel = root.child("channel");
    address = SelfLink(channel);
    if (address.empty()) address = SiteLink(channel);
  } else if (rootName == "RDF") {
    for (pugi::xml_node c : root.children()) {
      if (std::strcmp(LocalName(c.name()), "channel") != 0) continue;
      address = SelfLink(c);
      if (address.empty()) address = Trimmed(c.attribute("rdf:about").value());
      if (!Usable(address)) address = SiteLink(c);
      break;
    }
  } else {
    return fail(path + ": not an RSS or Atom feed, so it names no web address to subscribe to");
  }
  if (!Usable(address)) return fail(path + ": the feed does not say the web address it comes from");
  return address;
}
