/*
 * Keeps a tree of channel nodes in step with an OPML document on disk. LoadChannelTree parses the
 * file and builds the top level; deeper folders start with a placeholder child and are filled from
 * their outline when needed. An edit of the file first calls Refresh, which re-reads a changed
 * file and re-attaches the nodes, then changes the document, saves it, and shows the edit in the
 * tree once the save has worked. Nodes hold handles into doc_, whose text may live in buffer_, so
 * these must be replaced together. Observers are told before and after structural changes.
 */
#include "core/channels/ChannelTree.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "core/base/Encoding.h"
#include "core/base/FileIo.h"
#include "core/base/Paths.h"
#include "core/base/Utils.h"
#include "core/channels/OpmlFile.h"
#include "core/xml/XmlFile.h"

namespace {

struct AttrField {
  const char* name;
  std::string TREE_INFO_OPMLSTRUCT::*field;
};

// The one table behind reading, writing and looking up records, so an attribute added here is
// handled by all of them alike. Names are compared exactly: "lid" is found, "LID" is not.
const AttrField kFields[] = {
    {"text", &TREE_INFO_OPMLSTRUCT::text},
    {"title", &TREE_INFO_OPMLSTRUCT::title},
    {"type", &TREE_INFO_OPMLSTRUCT::type},
    {"xmlUrl", &TREE_INFO_OPMLSTRUCT::xmlUrl},
    {"htmlUrl", &TREE_INFO_OPMLSTRUCT::htmlUrl},
    {"description", &TREE_INFO_OPMLSTRUCT::description},
    {"refresh", &TREE_INFO_OPMLSTRUCT::refresh},
    {"allinfo", &TREE_INFO_OPMLSTRUCT::allinfo},
    {"unreadinfo", &TREE_INFO_OPMLSTRUCT::unreadinfo},
    {"maxinfo", &TREE_INFO_OPMLSTRUCT::maxinfo},
    {"LastFreshTime", &TREE_INFO_OPMLSTRUCT::LastFreshTime},
    {"lid", &TREE_INFO_OPMLSTRUCT::lid},
    {"autoupdate", &TREE_INFO_OPMLSTRUCT::autoupdate},
    {"updateinterval", &TREE_INFO_OPMLSTRUCT::updateinterval},
    {"ETag", &TREE_INFO_OPMLSTRUCT::ETag},
    {"Last-Modified", &TREE_INFO_OPMLSTRUCT::LastModified},
};

// Loads the channel list. A file in valid UTF-8 (the usual case) is parsed in
// place inside buffer, which must outlive doc: a list of ten thousand channels
// is then not copied twice more before the tree sees it. The text comes out as
// every other reader of the file sees it (ParseXmlBytes): characters XML does
// not allow are U+FFFD, so the names the tree holds find their outlines again.
bool LoadForReading(const std::string& file, pugi::xml_document& doc, std::string& buffer, std::string& encoding,
                    std::string* error) {
  std::string err;
  if (!ReadFileBytes(file, buffer)) {
    if (error) *error = file + ": cannot be read";
    return false;
  }
  encoding = DeclaredEncoding(buffer);
  // Parsing in place needs bytes that are UTF-8 already, have no byte order mark and need no
  // character replaced; other input goes through ParseXmlBytes below.
  if (IsUtf8Name(encoding) && buffer.compare(0, 3, "\xEF\xBB\xBF") != 0 && IsValidUtf8(buffer) &&
      !HasXmlIllegalChars(buffer)) {
    const bool refs = HasCharRefs(buffer);  // before the parse decodes them in place
    pugi::xml_parse_result r =
        doc.load_buffer_inplace(buffer.data(), buffer.size(), XmlParseFlags, pugi::encoding_utf8);
    if (r && doc.document_element()) {
      if (refs) ReplaceIllegalCharRefs(doc);
      return true;
    }
    if (error) *error = file + ": " + (r ? std::string("no document element") : std::string(r.description()));
    // A failed parse can leave nodes that point into buffer, so the caller gets an empty document.
    doc.reset();
    return false;
  }
  if (ParseXmlBytes(buffer, doc, encoding, err)) return true;
  if (error) *error = file + ": " + err;
  return false;
}

// Returns n itself when it is an element, else the next sibling that is one, so comments and text
// between outlines do not disturb the pairing in MatchOutlines.
pugi::xml_node NextElement(pugi::xml_node n) {
  while (n && n.type() != pugi::node_element) n = n.next_sibling();
  return n;
}

// An absent attribute compares as "", so two folders without xmlUrl match by name and text alone.
bool SameOutline(pugi::xml_node a, pugi::xml_node b) {
  return std::strcmp(a.name(), b.name()) == 0 &&
         std::strcmp(a.attribute("text").value(), b.attribute("text").value()) == 0 &&
         std::strcmp(a.attribute("xmlUrl").value(), b.attribute("xmlUrl").value()) == 0;
}

// Pairs the elements of two versions of the file that stand at the same place
// with the same name, text and address, walking both without recursion.
void MatchOutlines(pugi::xml_node oldBody, pugi::xml_node newBody,
                   std::unordered_map<pugi::xml_node_struct*, pugi::xml_node>& map) {
  // With old children A, B, C and new children A, X, C, the pairs for A and C are kept, while B
  // gets no entry and nothing below it is visited. The bodies themselves are paired without a
  // comparison.
  std::vector<std::pair<pugi::xml_node, pugi::xml_node>> stack{{oldBody, newBody}};
  while (!stack.empty()) {
    auto [a, b] = stack.back();
    stack.pop_back();
    map[a.internal_object()] = b;
    pugi::xml_node ca = NextElement(a.first_child()), cb = NextElement(b.first_child());
    for (; ca && cb; ca = NextElement(ca.next_sibling()), cb = NextElement(cb.next_sibling())) {
      if (SameOutline(ca, cb)) stack.emplace_back(ca, cb);
    }
  }
}

// A node counts as inside itself, so the move checks also refuse an element as its own target.
bool IsInside(pugi::xml_node node, pugi::xml_node ancestor) {
  for (pugi::xml_node n = node; n; n = n.parent()) {
    if (n == ancestor) return true;
  }
  return false;
}

// Where an element stood, so that a move can be undone.
struct Place {
  pugi::xml_node node, parent, before;
  // An empty before means the node was the first child. Otherwise before must already stand in
  // parent again, which decides the order in which several moves are undone.
  void Restore() {
    if (before) {
      parent.insert_move_after(node, before);
    } else {
      parent.prepend_move(node);
    }
  }
};

bool HasOutlineChild(pugi::xml_node outline) {
  for (pugi::xml_node c = outline.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) return true;
  }
  return false;
}

// A value as the file gives it back: a character XML does not allow would be
// written as a reference every reader turns into U+FFFD, and the node would no
// longer carry the name its outline has.
std::string AsXmlText(std::string value) {
  MakeXmlCharData(value);
  return value;
}

TREE_INFO_OPMLSTRUCT AsXmlRecord(TREE_INFO_OPMLSTRUCT record) {
  for (const AttrField& f : kFields) MakeXmlCharData(record.*f.field);
  return record;
}

// What names a channel across reloads of the file: its lid (given at its first
// update), else its address; "" for neither.
std::string FailureKey(const TREE_INFO_OPMLSTRUCT& record) {
  // The prefixes keep the two kinds apart, so a lid that equals some channel's address does not
  // share its entry in failures_.
  if (!record.lid.empty()) return "lid " + record.lid;
  if (!record.xmlUrl.empty()) return "url " + record.xmlUrl;
  return {};
}

}  // namespace

// An attribute the outline lacks gives "", as pugixml does for a missing attribute, so a record
// does not tell absent from empty.
TREE_INFO_OPMLSTRUCT ReadOutlineRecord(pugi::xml_node outline) {
  TREE_INFO_OPMLSTRUCT r;
  for (const AttrField& f : kFields) r.*f.field = outline.attribute(f.name).value();
  return r;
}

void WriteOutlineRecord(pugi::xml_node outline, const TREE_INFO_OPMLSTRUCT& record) {
  for (const AttrField& f : kFields) {
    const std::string& v = record.*f.field;
    // An empty field leaves the outline alone: no empty attribute is added, and a value already
    // there is not cleared.
    if (v.empty()) continue;
    pugi::xml_attribute a = outline.attribute(f.name);
    if (!a) a = outline.append_attribute(f.name);
    a.set_value(AsXmlText(v).c_str());
  }
}

// Returns false and leaves the record unchanged for a name outside kFields; SetAttrs uses this to
// decide whether observers need to hear of a change.
bool SetRecordAttr(TREE_INFO_OPMLSTRUCT& record, const std::string& name, const std::string& value) {
  for (const AttrField& f : kFields) {
    if (name == f.name) {
      record.*f.field = AsXmlText(value);
      return true;
    }
  }
  return false;
}

std::string RecordAttr(const TREE_INFO_OPMLSTRUCT& record, const std::string& name) {
  for (const AttrField& f : kFields) {
    if (name == f.name) return record.*f.field;
  }
  return {};
}

// Both counts are needed: "News" with "3" and "10" gives "News(3/10)", with either one empty just
// "News".
std::string CaptionWithCounts(const std::string& name, const std::string& unread, const std::string& all) {
  if (unread.empty() || all.empty()) return name;
  return name + "(" + unread + "/" + all + ")";
}

bool LoadChannelIcon(const std::string& path) {
  // An unreadable file becomes 0 and one that starts with '<' is -1, so both fall outside the
  // accepted range.
  int kind = SniffImageKind(path).value_or(0);
  return kind >= 1 && kind <= 4;
}

ChannelTree::ChannelTree(std::string file) : file_(std::move(file)) {}

// Adding the same observer twice has no effect, so an event reaches it once. The tree keeps a bare
// pointer and does not own it.
void ChannelTree::AddObserver(ChannelTreeObserver* observer) {
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) observers_.push_back(observer);
}

void ChannelTree::RemoveObserver(ChannelTreeObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void ChannelTree::SetIconLoader(std::function<bool(const std::string&)> loader) { iconLoader_ = std::move(loader); }

template <typename F>
void ChannelTree::Notify(F&& f) {
  // Copy: an observer may remove itself while being told.
  std::vector<ChannelTreeObserver*> list = observers_;
  // An observer removed by another one during this loop is still in the copy and gets this event,
  // so it must stay alive until the loop ends.
  for (ChannelTreeObserver* o : list) f(*o);
}

// A loader given to SetIconLoader replaces the built-in check rather than adding to it.
bool ChannelTree::IconAccepted(const std::string& path) const {
  return iconLoader_ ? iconLoader_(path) : LoadChannelIcon(path);
}

// Null for an id that is not registered. MakeNode takes ids from a running counter, so the id of a
// deleted node finds nothing instead of a newer node.
ChannelNode* ChannelTree::Mutable(NodeId id) const {
  auto it = index_.find(id);
  return it == index_.end() ? nullptr : it->second;
}

const ChannelNode* ChannelTree::Node(NodeId id) const { return Mutable(id); }

std::unique_ptr<ChannelNode> ChannelTree::MakeNode(ChannelNode* parent) {
  auto node = std::make_unique<ChannelNode>();
  node->id = nextId_++;
  node->parent = parent;
  return node;
}

void ChannelTree::Register(ChannelNode* node) { index_[node->id] = node; }

// Takes the whole subtree out of index_, which holds bare pointers. It must run before the nodes
// are destroyed, or later lookups would return dangling pointers.
void ChannelTree::Unregister(ChannelNode* node) {
  for (auto& c : node->children) Unregister(c.get());
  index_.erase(node->id);
}

void ChannelTree::Changed(ChannelNode* node) {
  // The id is copied out first, so the notification does not depend on the node still being there
  // when an observer acts on it.
  NodeId id = node->id;
  Notify([id](ChannelTreeObserver& o) { o.NodeChanged(id); });
}

// Builds the node of one outline (with a placeholder when it has children) and
// appends it to parent.
ChannelNode* ChannelTree::AppendOutline(ChannelNode* parent, pugi::xml_node outline, bool notify) {
  if (std::strcmp(outline.name(), "outline") != 0) return nullptr;
  auto node = MakeNode(parent);
  node->hasRecord = true;
  node->outline = outline;
  node->info = ReadOutlineRecord(outline);
  // A reload builds new nodes, so a channel's last failure is fetched again by its key.
  if (!failures_.empty()) {
    auto kept = failures_.find(FailureKey(node->info));
    if (kept != failures_.end()) node->failure = kept->second;
  }
  // Directly under the root the depth is 1, inside a top-level folder it is 2.
  int depth = 1;
  for (const ChannelNode* p = parent; p->parent; p = p->parent) ++depth;
  if (HasOutlineChild(outline)) {
    node->state = NodeState::Folder;
    // A folder at MaxTreeDepth gets no placeholder and so is not filled later, which is where
    // LoadFoldersIn stops going down.
    if (depth < MaxTreeDepth) {
      auto ph = MakeNode(node.get());
      ph->placeholder = true;
      ph->state = NodeState::Placeholder;
      Register(ph.get());
      node->children.push_back(std::move(ph));
    }
  } else {
    node->state = NodeState::Leaf;
  }
  // This check comes last because an accepted icon file overrides Folder or Leaf as the state. The
  // file is named after the lid, so a channel without one is passed over.
  if (std::string folder = GetIconFolder(); !node->info.lid.empty() && !folder.empty()) {
    std::string icon = folder + node->info.lid + ".ico";
    if (FileExists(icon) && IconAccepted(icon)) {
      node->state = NodeState::OwnIcon;
      node->iconFile = icon;
    }
  }
  ChannelNode* raw = node.get();
  int row = static_cast<int>(parent->children.size());
  NodeId pid = parent->id;
  // Observers hear the row before the child is there, and the end once it can be looked up.
  // LoadChannelTree passes false, since its BeginReset and EndReset cover the whole build.
  if (notify) Notify([&](ChannelTreeObserver& o) { o.BeginInsert(pid, row, row); });
  Register(raw);
  parent->children.push_back(std::move(node));
  if (notify) Notify([](ChannelTreeObserver& o) { o.EndInsert(); });
  return raw;
}

bool ChannelTree::LoadChannelTree(std::string* error) {
  auto buffer = std::make_unique<std::string>();
  auto doc = std::make_unique<pugi::xml_document>();
  std::string encoding;
  Notify([](ChannelTreeObserver& o) { o.AboutToLoad(); });
  // A failed read returns before BeginReset, so the tree, document and selection from an earlier
  // load remain in use.
  if (!LoadForReading(file_, *doc, *buffer, encoding, error)) return false;
  Notify([](ChannelTreeObserver& o) { o.BeginReset(); });
  if (root_) Unregister(root_.get());
  root_.reset();
  // The nodes that pointed into the old document are gone before it goes.
  doc_ = std::move(doc);
  // Replaced after the document, because an old document parsed in place still refers to the old
  // buffer until it is destroyed.
  buffer_ = std::move(buffer);
  encoding_ = encoding;
  RememberStamp();
  fullyLoaded_ = false;
  root_ = MakeNode(nullptr);
  root_->info.text = RootName;
  root_->state = NodeState::Root;
  Register(root_.get());
  if (pugi::xml_node body = FindOutlineBody(*doc_)) {
    root_->outline = body;
    for (pugi::xml_node c = body.first_child(); c; c = c.next_sibling()) {
      if (c.type() == pugi::node_element) AppendOutline(root_.get(), c, false);
    }
  }
  // The old ids went with their nodes, so the selection starts again at the root.
  current_ = root_->id;
  selected_ = {root_->id};
  Notify([](ChannelTreeObserver& o) { o.EndReset(); });
  return true;
}

// Records which state of the file the document stands for, by device, inode, size and modification
// time. When stat fails, the stamp is left at its default.
void ChannelTree::RememberStamp() {
  struct stat st {};
  stamp_ = Stamp{};
  if (::stat(file_.c_str(), &st) != 0) return;
  stamp_.dev = st.st_dev;
  stamp_.ino = st.st_ino;
  stamp_.size = static_cast<unsigned long long>(st.st_size);
  stamp_.mtimeSec = st.st_mtim.tv_sec;
  stamp_.mtimeNsec = st.st_mtim.tv_nsec;
}

// Brings the document up to date after a change from outside without rebuilding the tree. Nodes
// keep their ids, records and children; their outline handles move to the new document. Callers
// must therefore read node->outline after this call, not before it.
Result<> ChannelTree::Refresh() {
  if (!doc_) return Fail("the channel list has not been read");
  Stamp before = stamp_;
  // Taken before the read, so that a write landing during it gives a different stamp and is
  // noticed by the next call.
  RememberStamp();
  if (stamp_ == before) return {};
  auto buffer = std::make_unique<std::string>();
  auto doc = std::make_unique<pugi::xml_document>();
  std::string encoding, error;
  if (!LoadForReading(file_, *doc, *buffer, encoding, &error)) {
    // With the old stamp back in place, the next call tries again instead of taking the unread
    // file as known.
    stamp_ = before;
    // LoadForReading puts the file name in front and callers such as FileFailure add it
    // themselves, so it is cut off here. The 2 is the length of ": ".
    return Fail(error.compare(0, file_.size() + 2, file_ + ": ") == 0 ? error.substr(file_.size() + 2) : error);
  }
  std::unordered_map<pugi::xml_node_struct*, pugi::xml_node> map;
  pugi::xml_node oldBody = FindOutlineBody(*doc_), newBody = FindOutlineBody(*doc);
  if (oldBody && newBody) MatchOutlines(oldBody, newBody, map);
  // The handles must leave the old document before it is destroyed below. A node whose outline has
  // no partner gets an empty handle: it stays in the tree, but SetAttrs and the moves leave it
  // alone.
  for (auto& [id, node] : index_) {
    if (!node->parent) {
      node->outline = newBody;
      continue;
    }
    // Placeholders and nodes made by AddRecordNode have no outline to carry over.
    if (!node->outline) continue;
    auto it = map.find(node->outline.internal_object());
    node->outline = it == map.end() ? pugi::xml_node() : it->second;
  }
  doc_ = std::move(doc);
  buffer_ = std::move(buffer);
  encoding_ = encoding;
  return {};
}

Result<> ChannelTree::SaveFile() {
  std::string error;
  if (!SaveXmlFile(*doc_, file_, encoding_, error, true)) return Fail(error);
  // The stamp of the file just written, so that Refresh does not take this save for a change from
  // outside.
  RememberStamp();
  return {};
}

Failure ChannelTree::FileFailure(const Result<>& failed) const { return Fail(file_ + ": " + failed.reason()); }

// False means the node has no record or no outline in the file; a failure means the file could not
// be read or saved. The record and the observers follow after the save, so a failed save leaves
// the record as it was.
Result<bool> ChannelTree::SetAttrs(NodeId id, const OutlineAttrList& attrs) {
  ChannelNode* n = Mutable(id);
  if (!n || !n->hasRecord) return false;
  if (Result<> read = Refresh(); !read) return FileFailure(read);
  if (!n->outline) return false;
  struct Old {
    std::string name, value;
    bool had;
  };
  std::vector<Old> old;
  for (const auto& [name, value] : attrs) {
    pugi::xml_attribute a = n->outline.attribute(name.c_str());
    old.push_back({name, a.value(), static_cast<bool>(a)});
    if (!a) a = n->outline.append_attribute(name.c_str());
    a.set_value(AsXmlText(value).c_str());
  }
  if (Result<> saved = SaveFile(); !saved) {
    // Undone backwards so that a name given twice ends in its first state: if "lid" was absent and
    // was set to "1" and then "2", the undo sets "1" and then removes the attribute.
    for (auto it = old.rbegin(); it != old.rend(); ++it) {
      if (it->had) {
        n->outline.attribute(it->name.c_str()).set_value(it->value.c_str());
      } else {
        n->outline.remove_attribute(it->name.c_str());
      }
    }
    return FileFailure(saved);
  }
  bool changed = false;
  // SetRecordAttr stands first in the || so that it runs for each name even when changed is
  // already true.
  for (const auto& [name, value] : attrs) changed = SetRecordAttr(n->info, name, value) || changed;
  if (changed) Changed(n);
  return true;
}

// Writes the named attributes of many nodes with a single save, taking the values from their
// records. SetRecord changes just the record, so this is the step that brings it to the file.
// Nodes without an outline are skipped and not counted in the result.
Result<size_t> ChannelTree::SaveRecordAttrs(const std::vector<std::pair<NodeId, std::vector<std::string>>>& edits) {
  if (!doc_) return 0;
  if (Result<> read = Refresh(); !read) return FileFailure(read);
  size_t written = 0;
  for (const auto& [id, names] : edits) {
    ChannelNode* n = Mutable(id);
    if (!n || !n->hasRecord || !n->outline) continue;
    ++written;
    for (const std::string& name : names) {
      pugi::xml_attribute a = n->outline.attribute(name.c_str());
      if (!a) a = n->outline.append_attribute(name.c_str());
      a.set_value(RecordAttr(n->info, name).c_str());
    }
  }
  if (written == 0) return 0;
  if (Result<> saved = SaveFile(); !saved) return FileFailure(saved);
  return written;
}

Result<NodeId> ChannelTree::AddOutlineChild(NodeId parentId, const TREE_INFO_OPMLSTRUCT& given) {
  const TREE_INFO_OPMLSTRUCT record = AsXmlRecord(given);
  ChannelNode* p = Mutable(parentId);
  if (!p || p->placeholder) return NoNode;
  if (Result<> read = Refresh(); !read) return FileFailure(read);
  // The folder is filled before the new outline is appended. Filled afterwards, it would get the
  // new channel from the document and a second time from AppendOutline below.
  if (HasPlaceholder(parentId)) FillFromOutline(p, p->outline, true);
  if (!p->outline) return NoNode;
  pugi::xml_node outline = p->outline.append_child("outline");
  // WriteOutlineRecord skips empty fields, so text and title are created here to be present even
  // when empty.
  outline.append_attribute("text").set_value(record.text.c_str());
  outline.append_attribute("title").set_value(record.title.c_str());
  WriteOutlineRecord(outline, record);
  if (Result<> saved = SaveFile(); !saved) {
    // The tree has not seen the new outline yet, so taking it out of the document is the whole
    // undo.
    p->outline.remove_child(outline);
    return FileFailure(saved);
  }
  ChannelNode* node = AppendOutline(p, outline, true);
  if (p->parent && p->state == NodeState::Leaf) {
    p->state = NodeState::Folder;
    Changed(p);
  }
  return node ? node->id : NoNode;
}

// The root cannot be removed. A node without an outline is taken out of the tree with no save.
Result<bool> ChannelTree::RemoveNode(NodeId id) {
  ChannelNode* n = Mutable(id);
  if (!n || !n->parent) return false;
  if (Result<> read = Refresh(); !read) return FileFailure(read);
  if (n->outline) {
    // Keep a copy so that a failed save can put the outline back.
    pugi::xml_document undo;
    undo.append_copy(n->outline);
    // The neighbours are read first, because the handle no longer leads to them once the element
    // is freed.
    pugi::xml_node parent = n->outline.parent(), before = n->outline.previous_sibling();
    RemoveTree(n->outline);
    // The elements are freed: no node below may reach them any more (an
    // observer told of the removal may still write the others' records).
    std::vector<ChannelNode*> stack{n};
    while (!stack.empty()) {
      ChannelNode* d = stack.back();
      stack.pop_back();
      d->outline = pugi::xml_node();
      for (auto& c : d->children) stack.push_back(c.get());
    }
    if (Result<> saved = SaveFile(); !saved) {
      // The copy's elements are new: nodes below find nothing until a reload.
      n->outline =
          before ? parent.insert_copy_after(undo.first_child(), before) : parent.prepend_copy(undo.first_child());
      return FileFailure(saved);
    }
  }
  // Comes last, so a failed save leaves the node in the tree.
  DeleteNode(id);
  return true;
}

// Names are compared with the records' text, without the counts a caption shows. Folders on the
// way are loaded as needed, so a search can make observers hear of inserted nodes. An empty path
// gives the root.
NodeId ChannelTree::FindNodeByPath(const std::string& path) {
  std::vector<std::string> parts = SplitCommaText(path);
  if (!root_) return NoNode;
  if (parts.empty()) return root_->id;
  // As FindOutline: the first match of the last name; below that, the last
  // same-named folder that holds the rest of the path.
  std::function<NodeId(ChannelNode*, size_t)> find = [&](ChannelNode* at, size_t i) -> NodeId {
    if (HasPlaceholder(at->id)) LoadSubtree(at->id);
    NodeId result = NoNode;
    for (size_t k = 0; k < at->children.size(); ++k) {
      ChannelNode* c = at->children[k].get();
      if (!c->hasRecord || c->info.text != parts[i]) continue;
      if (i + 1 == parts.size()) return c->id;
      result = find(c, i + 1);
    }
    return result;
  };
  return find(root_.get(), 0);
}

// Adds a node to the tree without writing to the file. It has no outline, so SetAttrs,
// SaveRecordAttrs and the moves do not act on it.
NodeId ChannelTree::AddRecordNode(NodeId parent, const TREE_INFO_OPMLSTRUCT& record) {
  ChannelNode* p = Mutable(parent);
  if (!p || p->placeholder) return NoNode;
  auto node = MakeNode(p);
  node->hasRecord = true;
  node->info = AsXmlRecord(record);
  node->state = NodeState::Leaf;
  ChannelNode* raw = node.get();
  int row = static_cast<int>(p->children.size());
  Notify([&](ChannelTreeObserver& o) { o.BeginInsert(parent, row, row); });
  Register(raw);
  p->children.push_back(std::move(node));
  Notify([](ChannelTreeObserver& o) { o.EndInsert(); });
  if (p->state == NodeState::Leaf) {
    p->state = NodeState::Folder;
    Changed(p);
  }
  return raw->id;
}

void ChannelTree::RemoveChildren(ChannelNode* node, bool notify) {
  // With no children, last would be -1 and observers would be told of a range that does not exist.
  if (node->children.empty()) return;
  int last = static_cast<int>(node->children.size()) - 1;
  NodeId id = node->id;
  if (notify) Notify([&](ChannelTreeObserver& o) { o.BeginRemove(id, 0, last); });
  for (auto& c : node->children) Unregister(c.get());
  node->children.clear();
  if (notify) Notify([](ChannelTreeObserver& o) { o.EndRemove(); });
}

// Replaces whatever the folder holds, placeholder included, with nodes for its child outlines. An
// empty outline handle leaves the folder without children.
void ChannelTree::FillFromOutline(ChannelNode* folder, pugi::xml_node outline, bool notify) {
  RemoveChildren(folder, notify);
  if (!outline) return;
  for (pugi::xml_node c = outline.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_element) AppendOutline(folder, c, notify);
  }
}

// Returns true when there is nothing to load, which includes an unknown id, the root and a folder
// filled before.
bool ChannelTree::LoadSubtree(NodeId id, std::string* error) {
  ChannelNode* node = Mutable(id);
  if (!node || !node->hasRecord || !HasPlaceholder(id)) return true;
  if (Result<> read = Refresh(); !read) {
    if (error) *error = file_ + ": " + read.reason();
    return false;
  }
  FillFromOutline(node, node->outline, true);
  return true;
}

// Uses the document as it stands: LoadAllFolders calls Refresh once for the whole walk.
void ChannelTree::LoadFoldersIn(ChannelNode* node) {
  if (node->hasRecord && HasPlaceholder(node->id)) FillFromOutline(node, node->outline, true);
  // Children may be added while walking; index-based on purpose.
  for (size_t i = 0; i < node->children.size(); ++i) LoadFoldersIn(node->children[i].get());
}

bool ChannelTree::LoadAllFolders(std::string* error) {
  if (!root_) return true;
  if (Result<> read = Refresh(); !read) {
    if (error) *error = file_ + ": " + read.reason();
    return false;
  }
  LoadFoldersIn(root_.get());
  // Holds until LoadChannelTree builds a new tree with unfilled folders.
  fullyLoaded_ = true;
  return true;
}

bool ChannelTree::DeleteNode(NodeId id) {
  ChannelNode* node = Mutable(id);
  if (!node || !node->parent) return false;
  ChannelNode* parent = node->parent;
  // Found before Unregister, because RowOf looks the id up in index_.
  int row = RowOf(id);
  NodeId pid = parent->id;
  Notify([&](ChannelTreeObserver& o) { o.BeginRemove(pid, row, row); });
  Unregister(node);
  parent->children.erase(parent->children.begin() + row);
  Notify([](ChannelTreeObserver& o) { o.EndRemove(); });
  // A folder that lost its last child becomes a leaf; a parent in another state, such as OwnIcon,
  // keeps it.
  if (parent->children.empty() && parent->state == NodeState::Folder) {
    parent->state = NodeState::Leaf;
    Changed(parent);
  }
  return true;
}

NodeId ChannelTree::Parent(NodeId id) const {
  const ChannelNode* n = Node(id);
  return n && n->parent ? n->parent->id : NoNode;
}

int ChannelTree::ChildCount(NodeId id) const {
  const ChannelNode* n = Node(id);
  return n ? static_cast<int>(n->children.size()) : 0;
}

NodeId ChannelTree::ChildAt(NodeId id, int row) const {
  const ChannelNode* n = Node(id);
  if (!n || row < 0 || row >= static_cast<int>(n->children.size())) return NoNode;
  return n->children[row]->id;
}

int ChannelTree::RowOf(NodeId id) const {
  const ChannelNode* n = Node(id);
  if (!n || !n->parent) return 0;
  const auto& siblings = n->parent->children;
  // The hint can be out of date after inserts, removals and moves, so it counts just when the
  // sibling in that row really is this node.
  if (n->rowHint < siblings.size() && siblings[n->rowHint].get() == n) return static_cast<int>(n->rowHint);
  for (size_t i = 0; i < siblings.size(); ++i) {
    // Every sibling passed learns its row too, so one search serves a walk.
    siblings[i]->rowHint = i;
    if (siblings[i].get() == n) return static_cast<int>(i);
  }
  return 0;
}

NodeId ChannelTree::NextSibling(NodeId id) const {
  const ChannelNode* n = Node(id);
  if (!n || !n->parent) return NoNode;
  return ChildAt(n->parent->id, RowOf(id) + 1);
}

bool ChannelTree::HasPlaceholder(NodeId id) const {
  const ChannelNode* n = Node(id);
  return n && !n->children.empty() && n->children.front()->placeholder;
}

std::string ChannelTree::Caption(NodeId id) const {
  const ChannelNode* n = Node(id);
  if (!n) return {};
  if (n->placeholder) return PlaceholderText;
  if (!n->hasRecord) return n->info.text;
  return CaptionWithCounts(n->info.text, n->info.unreadinfo, n->info.allinfo);
}

std::string ChannelTree::NodePath(NodeId id) const {
  std::vector<std::string> names;
  // Collected from the node upwards, hence the reversal; the root is left out.
  for (const ChannelNode* n = Node(id); n && n->parent; n = n->parent) names.push_back(n->info.text);
  std::reverse(names.begin(), names.end());
  return JoinOutlinePath(names);
}

// Searches the nodes loaded so far, since NextInTreeOrder does not fill folders. The caption is
// cut at its first '(', so "News(3/10)" is found as "News".
NodeId ChannelTree::FindNodeByName(const std::string& name) const {
  for (NodeId id = Root(); id != NoNode; id = NextInTreeOrder(id)) {
    const ChannelNode* n = Node(id);
    if (n->placeholder) continue;
    std::string caption = Caption(id);
    size_t cut = caption.find('(');
    if (cut != std::string::npos) caption.resize(cut);
    if (caption == name) return id;
  }
  return NoNode;
}

NodeId ChannelTree::NextInTreeOrder(NodeId id) const {
  const ChannelNode* n = Node(id);
  if (!n) return NoNode;
  if (!n->children.empty()) return n->children.front()->id;
  return NextAfterSubtree(id);
}

// Climbs until the node or one of its ancestors has a next sibling. Arriving at the root means the
// walk is over.
NodeId ChannelTree::NextAfterSubtree(NodeId id) const {
  for (const ChannelNode* n = Node(id); n && n->parent; n = n->parent) {
    NodeId sib = NextSibling(n->id);
    if (sib != NoNode) return sib;
  }
  return NoNode;
}

bool ChannelTree::IsInSubtree(NodeId node, NodeId ancestor) const {
  for (const ChannelNode* n = Node(node); n; n = n->parent) {
    if (n->id == ancestor) return true;
  }
  return false;
}

void ChannelTree::SetRecord(NodeId id, const TREE_INFO_OPMLSTRUCT& record) {
  ChannelNode* n = Mutable(id);
  if (!n || !n->hasRecord) return;
  // The file is not written here; SaveRecordAttrs does that for the attributes it is given.
  n->info = AsXmlRecord(record);
  Changed(n);
}

void ChannelTree::SetState(NodeId id, NodeState state) {
  ChannelNode* n = Mutable(id);
  if (!n || n->state == state) return;
  n->state = state;
  // The icon path belongs to the OwnIcon state, so leaving that state drops it.
  if (state != NodeState::OwnIcon) n->iconFile.clear();
  Changed(n);
}

void ChannelTree::SetFailure(NodeId id, const UpdateFailure& failure) {
  ChannelNode* n = Mutable(id);
  if (!n) return;
  n->failure = failure;
  // Kept by key as well as on the node, so that AppendOutline can restore it after a reload. A
  // success removes the entry; a channel with neither lid nor address has its failure on the node
  // alone.
  if (std::string key = FailureKey(n->info); !key.empty()) {
    if (failure.Failed())
      failures_[key] = failure;
    else
      failures_.erase(key);
  }
  Changed(n);
}

bool ChannelTree::SetIcon(NodeId id, const std::string& path) {
  ChannelNode* n = Mutable(id);
  if (!n || path.empty() || !IconAccepted(path)) return false;
  n->state = NodeState::OwnIcon;
  n->iconFile = path;
  Changed(n);
  return true;
}

// Works the state out from the node's place in the tree, regardless of its present state or an
// icon of its own.
NodeState ChannelTree::RestingState(NodeId id) const {
  const ChannelNode* n = Node(id);
  if (!n) return NodeState::Leaf;
  if (!n->parent) return NodeState::Root;
  if (n->placeholder) return NodeState::Placeholder;
  return n->children.empty() ? NodeState::Leaf : NodeState::Folder;
}

// Ids without a node are dropped here. Selected and SelectedNodes check again, because nodes can
// disappear after the selection was made.
void ChannelTree::SetSelection(NodeId current, const std::vector<NodeId>& selected) {
  current_ = Exists(current) ? current : NoNode;
  selected_.clear();
  for (NodeId id : selected) {
    if (Exists(id)) selected_.push_back(id);
  }
}

NodeId ChannelTree::Selected() const { return Exists(current_) ? current_ : NoNode; }

std::vector<NodeId> ChannelTree::SelectedNodes() const {
  std::vector<NodeId> out;
  for (NodeId id : selected_) {
    if (Exists(id)) out.push_back(id);
  }
  return out;
}

void ChannelTree::MoveInTree(ChannelNode* node, ChannelNode* target) {
  ChannelNode* oldParent = node->parent;
  int row = RowOf(node->id);
  int dstRow = static_cast<int>(target->children.size());
  NodeId src = oldParent->id, dst = target->id;
  Notify([&](ChannelTreeObserver& o) { o.BeginMove(src, row, dst, dstRow); });
  // Ownership is taken out before the empty slot is erased, so the node and its subtree survive.
  // Their addresses do not change, so index_ stays valid.
  std::unique_ptr<ChannelNode> owned = std::move(oldParent->children[row]);
  oldParent->children.erase(oldParent->children.begin() + row);
  owned->parent = target;
  target->children.push_back(std::move(owned));
  Notify([](ChannelTreeObserver& o) { o.EndMove(); });
}

void ChannelTree::FixStatesAfterMove(ChannelNode* oldParent, ChannelNode* target) {
  if (target->state == NodeState::Leaf) {
    target->state = NodeState::Folder;
    Changed(target);
  }
  if (oldParent->children.empty() && oldParent->state == NodeState::Folder) {
    oldParent->state = NodeState::Leaf;
    Changed(oldParent);
  }
}

// Moves the selected children of one parent, that of the first selected node; selected nodes under
// other parents stay where they are. The whole call is refused when the selection holds the root,
// a placeholder or a node that contains the folder.
Result<bool> ChannelTree::MoveSelectedInto(NodeId folderId) {
  ChannelNode* folder = Mutable(folderId);
  std::vector<NodeId> sel = SelectedNodes();
  if (!folder || folder->placeholder || sel.empty()) return false;
  auto clearMarks = [&] {
    for (NodeId s : sel) {
      if (ChannelNode* m = Mutable(s)) m->moveMark = false;
    }
  };
  for (NodeId id : sel) {
    const ChannelNode* n = Node(id);
    if (!n->parent || n->placeholder || IsInSubtree(folderId, id)) {
      clearMarks();
      return false;
    }
    // The marks let the loop over the old parent's children pick the nodes in tree order, whatever
    // the order of the selection. Each way out has to clear them.
    Mutable(id)->moveMark = true;
  }
  ChannelNode* oldParent = Mutable(sel.front())->parent;
  if (oldParent == folder) {
    clearMarks();
    return false;
  }
  if (Result<> read = Refresh(); !read) {
    clearMarks();
    return FileFailure(read);
  }
  // Done before the outlines move: filled afterwards, the folder would get nodes for the moved
  // outlines on top of those MoveInTree brings.
  LoadSubtree(folderId);
  if (!folder->outline) {
    clearMarks();
    return false;
  }
  // The old parent's children in order; a node whose outline is not in the
  // file stays where it is, so the tree keeps showing what the file holds.
  std::vector<ChannelNode*> moving;
  std::vector<Place> places;
  for (auto& c : oldParent->children) {
    ChannelNode* child = c.get();
    if (!child->moveMark) continue;
    child->moveMark = false;
    if (!child->outline || IsInside(folder->outline, child->outline)) continue;
    places.push_back({child->outline, child->outline.parent(), child->outline.previous_sibling()});
    folder->outline.append_move(child->outline);
    // The nodes are just collected here, because MoveInTree would change the list being walked and
    // the save may still fail.
    moving.push_back(child);
  }
  clearMarks();
  if (!moving.empty()) {
    if (Result<> saved = SaveFile(); !saved) {
      // Restored last to first. When X, A, B loses A and then B, both remember X as the element
      // before them; putting B after X and then A after X gives X, A, B again.
      for (auto it = places.rbegin(); it != places.rend(); ++it) it->Restore();
      return FileFailure(saved);
    }
  }
  for (ChannelNode* child : moving) MoveInTree(child, folder);
  FixStatesAfterMove(oldParent, folder);
  Select(folderId);
  return true;
}

// Moves one node whatever the selection is, and leaves the selection alone.
Result<bool> ChannelTree::MoveNodeInto(NodeId nodeId, NodeId targetId) {
  ChannelNode* node = Mutable(nodeId);
  ChannelNode* target = Mutable(targetId);
  if (!node || !target || !node->parent || !node->hasRecord || target->placeholder) return false;
  if (IsInSubtree(targetId, nodeId)) return false;
  if (Result<> read = Refresh(); !read) return FileFailure(read);
  LoadSubtree(targetId);
  ChannelNode* oldParent = node->parent;
  // Checked after Refresh and LoadSubtree, since the file may have lost either outline or placed
  // the target below the node.
  if (!node->outline || !target->outline || IsInside(target->outline, node->outline)) return false;
  Place place{node->outline, node->outline.parent(), node->outline.previous_sibling()};
  target->outline.append_move(node->outline);
  if (Result<> saved = SaveFile(); !saved) {
    place.Restore();
    return FileFailure(saved);
  }
  MoveInTree(node, target);
  FixStatesAfterMove(oldParent, target);
  return true;
}
