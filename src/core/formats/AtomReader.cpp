/*
 * Turns a parsed Atom feed, 1.0 or 0.3, into the fields of a ConvertedFeed. ReadAtomFeed fills the
 * channel fields first and then walks the entries; where a field has several possible sources it
 * tries them in order and keeps the first that is not empty. Titles and descriptions go through
 * KindOf, which decides how an element holds its text, and then through AsPlainText or AsHtml,
 * which extract it in the wanted form. The namespace is passed down as ns, so the same lookups
 * serve both versions.
 */
#include <algorithm>
#include <cctype>

#include "core/base/UrlResolve.h"
#include "core/base/Utils.h"
#include "core/formats/FeedDate.h"
#include "core/formats/FeedReaders.h"
#include "core/formats/FeedXml.h"
#include "core/formats/HtmlText.h"

namespace {

enum class Construct { Text, Html, Xhtml, Skip };

// How an Atom text construct or content element holds its text. Atom 1.0 says
// it with type (text, html, xhtml or a media type); Atom 0.3 with mode (xml,
// escaped, base64) and a media type.
Construct KindOf(pugi::xml_node e) {
  std::string type = AsciiLower(e.attribute("type").value());
  std::string mode = AsciiLower(e.attribute("mode").value());
  // With src the content lies at another address, so there is no inline text to take. AsHtml then
  // gives an empty string and ReadAtomFeed goes on to the summary.
  if (e.attribute("src")) return Construct::Skip;
  if (mode == "base64") return Construct::Skip;
  bool hasElements = false;
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling())
    if (c.type() == pugi::node_element) hasElements = true;
  if (type.empty() || type == "text" || type == "text/plain") {
    if (mode == "xml" && hasElements) return Construct::Xhtml;
    // Without a type, mode "escaped" means markup written as text, hence Html; an explicit "text"
    // or "text/plain" stays Text even when escaped.
    return mode == "escaped" && type.empty() ? Construct::Html : Construct::Text;
  }
  // Child elements under an HTML type mean that the markup was not escaped, so it has to be
  // serialized from the tree instead of read as text.
  if (type == "html" || type == "text/html")
    return hasElements && mode != "escaped" ? Construct::Xhtml : Construct::Html;
  if (type == "xhtml" || type == "application/xhtml+xml") return Construct::Xhtml;
  // Other XML media types, such as image/svg+xml, also hold real child elements. The size test
  // keeps the subtraction below from wrapping around on short types.
  if (type.size() > 4 &&
      (type.compare(type.size() - 4, 4, "+xml") == 0 || type.compare(type.size() - 4, 4, "/xml") == 0))
    return Construct::Xhtml;
  if (type.compare(0, 5, "text/") == 0) return Construct::Text;
  return Construct::Skip;
}

// The xhtml div that wraps an xhtml construct, or the element itself when the
// feed left it out.
pugi::xml_node XhtmlRoot(pugi::xml_node e) {
  pugi::xml_node only;
  int elements = 0;
  for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) {
      only = c;
      ++elements;
    } else if (c.type() != pugi::node_pcdata || !CollapseSpace(c.value()).empty()) {
      return e;
    }
  }
  // Searching for "div" inside the name also accepts a prefixed one such as "xhtml:div".
  return elements == 1 && std::string(only.name()).find("div") != std::string::npos ? only : e;
}

// The element's text without markup, for titles and other channel texts; empty for a missing
// element or a Skip construct.
std::string AsPlainText(pugi::xml_node e) {
  if (!e) return {};
  switch (KindOf(e)) {
    case Construct::Html:
      return HtmlToPlainText(DirectText(e));
    case Construct::Xhtml:
      return CollapseSpace(DeepText(XhtmlRoot(e)));
    case Construct::Skip:
      return {};
    case Construct::Text:
    default:
      return CollapseSpace(DirectText(e));
  }
}

// The element's content as HTML. Plain text is escaped here, so that a literal "a < b" is not
// later taken for markup.
std::string AsHtml(pugi::xml_node e) {
  if (!e) return {};
  switch (KindOf(e)) {
    case Construct::Html:
      return DirectText(e);
    case Construct::Xhtml:
      return SerializeChildren(XhtmlRoot(e));
    case Construct::Skip:
      return {};
    case Construct::Text:
    default:
      return EscapeHtml(DirectText(e));
  }
}

// A link without rel counts as "alternate", and a relation may also be written as its full
// registered address.
bool IsRel(pugi::xml_node link, const char* rel) {
  std::string r = AsciiLower(link.attribute("rel").value());
  if (r.empty()) r = "alternate";
  return r == rel || r == std::string("http://www.iana.org/assignments/relation/") + rel;
}

// The link of rel among parent's links: one of an HTML type first, else the
// first; resolved against the base address in force at it.
std::string LinkOf(pugi::xml_node parent, const std::string& ns, const char* rel, const std::string& feedUrl,
                   pugi::xml_node* found = nullptr) {
  pugi::xml_node best;
  for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
    if (!IsElement(c, ns.c_str(), "link") || !IsRel(c, rel) || !c.attribute("href")) continue;
    std::string type = AsciiLower(c.attribute("type").value());
    // The first link with an href is kept as a fallback while the search goes on. With
    // application/pdf first and text/html second, the second wins; with the PDF alone, the PDF is
    // returned.
    if (!best) best = c;
    if (type.empty() || type == "text/html" || type == "application/xhtml+xml") {
      best = c;
      break;
    }
  }
  // Set even when no link fits: the caller then gets a null node, which ReadAtomFeed tests before
  // it reads the enclosure attributes.
  if (found) *found = best;
  if (!best) return {};
  return ResolveUrl(BaseAddressOf(best, feedUrl), best.attribute("href").value());
}

// Tries author before contributor, and within each the name before the email; a person element
// with neither is passed over.
std::string AuthorName(pugi::xml_node parent, const std::string& ns) {
  for (const char* who : {"author", "contributor"}) {
    pugi::xml_node a = ChildNs(parent, ns.c_str(), who);
    if (!a) continue;
    std::string name = ChildText(a, ns.c_str(), "name");
    if (name.empty()) name = ChildText(a, ns.c_str(), "email");
    if (!name.empty()) return name;
  }
  return ChildText(parent, kDcNs, "creator");
}

// The first date text among names that reads as a date; else the first text.
std::string DateOf(pugi::xml_node parent, const std::string& ns, std::initializer_list<const char*> names) {
  std::string fallback;
  for (const char* n : names) {
    std::string text = ChildText(parent, ns.c_str(), n);
    if (text.empty()) continue;
    if (ParseIsoDate(text)) return text;
    // Unreadable text is only remembered, so a later element with a good date still wins over it.
    if (fallback.empty()) fallback = text;
  }
  return fallback;
}

}  // namespace

ConvertedFeed ReadAtomFeed(pugi::xml_node feed, const std::string& ns, const std::string& feedUrl) {
  const char* n = ns.c_str();
  ConvertedFeed out;
  out.title = AsPlainText(ChildNs(feed, n, "title"));
  out.link = LinkOf(feed, ns, "alternate", feedUrl);
  pugi::xml_node sub = ChildNs(feed, n, "subtitle");
  if (!sub) sub = ChildNs(feed, n, "tagline");
  out.description = AsPlainText(sub);
  out.language = feed.attribute("xml:lang").value();
  pugi::xml_node rights = ChildNs(feed, n, "rights");
  if (!rights) rights = ChildNs(feed, n, "copyright");
  out.copyright = AsPlainText(rights);
  out.generator = ChildText(feed, n, "generator");
  std::string updated = DateOf(feed, ns, {"updated", "modified"});
  if (updated.empty()) updated = ChildText(feed, kDcNs, "date");
  out.lastBuildDate = ToRssDate(updated);
  std::string feedAuthor = AuthorName(feed, ns);

  for (pugi::xml_node e = feed.first_child(); e; e = e.next_sibling()) {
    if (!IsElement(e, n, "entry")) continue;
    ConvertedItem it;
    it.title = AsPlainText(ChildNs(e, n, "title"));
    it.link = LinkOf(e, ns, "alternate", feedUrl);
    pugi::xml_node content = ChildNs(e, n, "content");
    it.description = AsHtml(content);
    if (it.description.empty()) it.description = AsHtml(ChildNs(e, n, "summary"));
    if (it.description.empty()) it.description = DirectText(ChildNs(e, kContentNs, "encoded"));
    it.author = AuthorName(e, ns);
    if (it.author.empty()) {
      // An entry copied from another feed may name its author only in source; that one must come
      // before this feed's own author, who did not write it.
      pugi::xml_node source = ChildNs(e, n, "source");
      if (source) it.author = AuthorName(source, ns);
    }
    if (it.author.empty()) it.author = feedAuthor;
    // Publication dates stand before modification dates, so an edited entry keeps its original
    // date.
    std::string date = DateOf(e, ns, {"published", "issued", "updated", "modified", "created"});
    if (date.empty()) date = ChildText(e, kDcNs, "date");
    SetItemDate(it, date);
    it.guid = ChildText(e, n, "id");
    // The loop ends at the first category that yields text; one with neither term nor label is
    // skipped.
    for (pugi::xml_node c = e.first_child(); c && it.category.empty(); c = c.next_sibling()) {
      if (IsElement(c, n, "category")) {
        it.category = CollapseSpace(c.attribute("term").value());
        if (it.category.empty()) it.category = CollapseSpace(c.attribute("label").value());
      }
    }
    if (it.category.empty()) it.category = ChildText(e, kDcNs, "subject");
    pugi::xml_node enc;
    it.enclosureUrl = LinkOf(e, ns, "enclosure", feedUrl, &enc);
    if (enc) {
      it.enclosureLength = enc.attribute("length").value();
      it.enclosureType = enc.attribute("type").value();
    }
    out.items.push_back(std::move(it));
  }
  // Has to follow the loop, since it looks through the items collected there.
  if (out.lastBuildDate.empty()) out.lastBuildDate = LatestItemDate(out);
  return out;
}
