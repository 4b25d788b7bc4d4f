/*
 * Turns a parsed RDF tree into a ConvertedFeed. ReadRdfFeed fills the channel fields, then hands
 * the item elements to ReadItem one by one; both look up the core elements in the namespace the
 * caller passes and take author, date and similar details from kDcNs. Links that are not empty are
 * resolved against the base address of their element.
 */
#include "core/base/UrlResolve.h"
#include "core/formats/FeedDate.h"
#include "core/formats/FeedReaders.h"
#include "core/formats/FeedXml.h"
#include "core/formats/HtmlText.h"

namespace {

constexpr const char* kEnclosureNs = "http://purl.oclc.org/net/rss_2.0/enc#";

ConvertedItem ReadItem(pugi::xml_node e, const std::string& ns, const std::string& feedUrl) {
  const char* n = ns.c_str();
  ConvertedItem it;
  it.title = ChildText(e, n, "title");
  std::string link = ChildText(e, n, "link");
  std::string about = e.attribute("rdf:about").value();
  // An item without a link element falls back to rdf:about; the guid below keeps that attribute as
  // written, unresolved.
  if (link.empty()) link = about;
  if (!link.empty()) it.link = ResolveUrl(BaseAddressOf(e, feedUrl), link);
  // The encoded element wins; description is read only when that gave no text.
  it.description = DirectText(ChildNs(e, kContentNs, "encoded"));
  if (it.description.empty()) it.description = DirectText(ChildNs(e, n, "description"));
  it.author = ChildTextLenient(e, kDcNs, "creator");
  SetItemDate(it, ChildTextLenient(e, kDcNs, "date"));
  it.guid = about;
  it.category = ChildTextLenient(e, kDcNs, "subject");
  pugi::xml_node enc = ChildNs(e, kEnclosureNs, "enclosure");
  if (enc) {
    std::string url = enc.attribute("rdf:resource").value();
    if (url.empty()) url = enc.attribute("enc:url").value();
    if (!url.empty()) {
      it.enclosureUrl = ResolveUrl(BaseAddressOf(enc, feedUrl), url);
      it.enclosureLength = enc.attribute("enc:length").value();
      it.enclosureType = enc.attribute("enc:type").value();
    }
  }
  return it;
}

}  // namespace

ConvertedFeed ReadRdfFeed(pugi::xml_node rdf, const std::string& ns, const std::string& feedUrl) {
  const char* n = ns.c_str();
  ConvertedFeed out;
  pugi::xml_node ch = ChildNs(rdf, n, "channel");
  out.title = ChildText(ch, n, "title");
  std::string link = ChildText(ch, n, "link");
  if (!link.empty()) out.link = ResolveUrl(BaseAddressOf(ch, feedUrl), link);
  out.description = ChildText(ch, n, "description");
  out.language = ChildTextLenient(ch, kDcNs, "language");
  out.copyright = ChildTextLenient(ch, kDcNs, "rights");
  out.lastBuildDate = ToRssDate(ChildTextLenient(ch, kDcNs, "date"));
  // Items belong beside the channel; some feeds put them inside it.
  for (pugi::xml_node parent : {ch, rdf}) {
    // A missing channel is a null node, and items beside it are still read. Items inside the
    // channel are stored ahead of those at the root.
    if (!parent) continue;
    for (pugi::xml_node e = parent.first_child(); e; e = e.next_sibling())
      if (IsElement(e, n, "item")) out.items.push_back(ReadItem(e, ns, feedUrl));
  }
  // Must follow the loop, because the fallback date comes from the items gathered there.
  if (out.lastBuildDate.empty()) out.lastBuildDate = LatestItemDate(out);
  return out;
}
