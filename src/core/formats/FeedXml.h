// Namespace-aware reading helpers for the XML feed formats that are converted
// to the stored RSS 2.0 layout (Atom, RDF).
#pragma once

#include <pugixml.hpp>
#include <string>

// The namespace URI of an element, from the xmlns declarations in scope.
std::string NamespaceOf(pugi::xml_node element);

// Whether element has local name local in namespace ns.
bool IsElement(pugi::xml_node element, const char* ns, const char* local);

// First child element with local name local in namespace ns.
pugi::xml_node ChildNs(pugi::xml_node parent, const char* ns, const char* local);

// First child element with local name local, whatever its namespace.
pugi::xml_node ChildAnyNs(pugi::xml_node parent, const char* local);

// Concatenated text and CDATA children of element (direct children only).
std::string DirectText(pugi::xml_node element);
// Text of all descendants in document order.
std::string DeepText(pugi::xml_node element);
// Trimmed DirectText of ChildNs(parent, ns, local).
std::string ChildText(pugi::xml_node parent, const char* ns, const char* local);

// ChildText in namespace ns, else of a child of that local name in any
// namespace (feeds that write dc elements without their prefix).
std::string ChildTextLenient(pugi::xml_node parent, const char* ns, const char* local);

// The base address in force at element: the feed's address, then every
// xml:base from the root down to element itself, each resolved against the
// one before.
std::string BaseAddressOf(pugi::xml_node element, const std::string& feedUrl);

// The markup of element's children as HTML: element names without prefixes,
// namespace declarations left out, text escaped.
std::string SerializeChildren(pugi::xml_node element);
