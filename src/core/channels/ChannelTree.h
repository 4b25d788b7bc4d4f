// The channel tree: the in-memory model of data/channels.opml that the main
// window shows. One root ("RSS Channels") holds one node per outline; folders
// are shown lazily, one level at a time, and carry the placeholder child
// "TempListChild" until then. Every node has an identity (NodeId) that stays
// valid while the node lives and is never given to another node, not even
// after a reload, so a holder of a stale id simply finds nothing.
//
// The tree keeps the file's document and every node keeps hold of its own
// outline element in it, so a write reaches exactly that node's outline
// whatever names its siblings carry: two channels, or a folder and a channel,
// may share a name. Each write edits the document and saves the whole file
// atomically. When the file was replaced from outside since the tree last read
// or wrote it, the tree reads it again first and finds each node's outline at
// the same place in the new document (same position, same name), so writes
// from elsewhere are kept rather than overwritten.
//
// Main thread only. Observers hear about every structural change in the order
// a Qt item model needs (begin/end pairs around inserts, removes, moves and
// resets) and about records and states that changed.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/base/Result.h"
#include "core/channels/UpdateFailure.h"

// The record of a channel-tree node: one string per outline attribute.
struct TREE_INFO_OPMLSTRUCT {
  std::string text;
  std::string title;
  std::string type;
  std::string xmlUrl;
  std::string htmlUrl;
  std::string description;
  std::string refresh;
  std::string allinfo;
  std::string unreadinfo;
  std::string maxinfo;
  std::string LastFreshTime;
  std::string lid;
  std::string autoupdate;
  std::string updateinterval;
  // The validators the server sent with the channel's stored feed (attributes
  // ETag and Last-Modified), sent back to ask whether the feed changed.
  std::string ETag;
  std::string LastModified;
};

// Reads the attributes of an outline (missing ones read as "").
TREE_INFO_OPMLSTRUCT ReadOutlineRecord(pugi::xml_node outline);
// Writes the non-empty fields of record as attributes of outline, in the
// attribute order of the channel list file.
void WriteOutlineRecord(pugi::xml_node outline, const TREE_INFO_OPMLSTRUCT& record);

// The record's value of one outline attribute ("" for a name it does not keep).
std::string RecordAttr(const TREE_INFO_OPMLSTRUCT& record, const std::string& name);

// Name + "(" + unread + "/" + all + ")" when both counts are non-empty, else the name.
std::string CaptionWithCounts(const std::string& name, const std::string& unread, const std::string& all);

using NodeId = std::uint64_t;
inline constexpr NodeId NoNode = 0;

inline constexpr const char* RootName = "RSS Channels";

// The deepest level at which folders are read (top-level nodes are level 1).
// A folder on this level shows none of its content, which stays in the file:
// a list nested thousands of levels deep, as a broken or hostile OPML file can
// leave, would otherwise take minutes to read and could exhaust the stack.
inline constexpr int MaxTreeDepth = 64;
inline constexpr const char* PlaceholderText = "TempListChild";

// What a node's picture shows.
enum class NodeState {
  Root,      // the root
  Folder,    // an outline with children (open/closed folder picture)
  Leaf,      // a channel without its own icon, or an empty folder
  OwnIcon,   // a channel whose site icon (ChannelNode::iconFile) is shown
  Updating,  // a download of this channel is running
  Failed,    // the channel's last download failed
  Placeholder,
};

struct ChannelNode {
  NodeId id = NoNode;
  bool hasRecord = false;  // false for the root and placeholders
  bool placeholder = false;
  TREE_INFO_OPMLSTRUCT info;  // for the root: text = RootName
  NodeState state = NodeState::Leaf;
  std::string iconFile;  // the picture file while state is OwnIcon
  // Why the channel's last update failed; kind None when it succeeded or
  // never ran. Kept in memory only.
  UpdateFailure failure;
  ChannelNode* parent = nullptr;
  std::vector<std::unique_ptr<ChannelNode>> children;
  bool moveMark = false;
  // The node's outline in the tree's document (body for the root; none for
  // placeholders and for a node whose outline is no longer in the file).
  pugi::xml_node outline;
  // Where the node was last found among its siblings: checked before use, so
  // a stale value only costs a search (keeps walks over long folders linear).
  mutable size_t rowHint = 0;
};

// Attribute name and value pairs for one outline.
using OutlineAttrList = std::vector<std::pair<std::string, std::string>>;

// Sets one attribute of the record by its outline attribute name; false for a
// name the record does not keep.
bool SetRecordAttr(TREE_INFO_OPMLSTRUCT& record, const std::string& name, const std::string& value);

// Structural and content notifications. Rows are indexes among the parent's
// children; the parent of top-level nodes (the root) is NoNode.
class ChannelTreeObserver {
 public:
  virtual ~ChannelTreeObserver() = default;
  // The channel list file is about to be read anew (a reset follows when it can be read).
  virtual void AboutToLoad() {}
  virtual void BeginReset() {}
  virtual void EndReset() {}
  virtual void BeginInsert(NodeId /*parent*/, int /*first*/, int /*last*/) {}
  virtual void EndInsert() {}
  // Every node of the removed subtrees is still reachable until EndRemove.
  virtual void BeginRemove(NodeId /*parent*/, int /*first*/, int /*last*/) {}
  virtual void EndRemove() {}
  // One node moves to become child dstRow of dstParent (dstRow counted before
  // the move, as QAbstractItemModel::beginMoveRows wants).
  virtual void BeginMove(NodeId /*srcParent*/, int /*srcRow*/, NodeId /*dstParent*/, int /*dstRow*/) {}
  virtual void EndMove() {}
  // Caption, record or state of the node changed.
  virtual void NodeChanged(NodeId /*node*/) {}
};

class ChannelTree {
 public:
  // file: the channel list file (ChannelsFilePath() in the program).
  explicit ChannelTree(std::string file);
  ChannelTree(const ChannelTree&) = delete;
  ChannelTree& operator=(const ChannelTree&) = delete;

  const std::string& File() const { return file_; }

  void AddObserver(ChannelTreeObserver* observer);
  void RemoveObserver(ChannelTreeObserver* observer);

  // Decides whether a site icon file can be shown; the GUI installs a loader
  // that really reads the picture. The default accepts what SniffImageKind
  // calls a bitmap, JPEG, PNG or icon (see LoadChannelIcon).
  void SetIconLoader(std::function<bool(const std::string& path)> loader);

  // ---- building -----------------------------------------------------------

  // Rebuilds the whole tree from the file: the root, then one node per outline
  // of body (folders with a placeholder). Clears FullyLoaded and the selection
  // (the root becomes selected). When the file cannot be loaded the tree keeps
  // its nodes and false is returned with error set.
  bool LoadChannelTree(std::string* error = nullptr);

  // Replaces the placeholder of a folder by the outlines inside that folder
  // (loaded from the file). Does nothing (true) for a node without a record or
  // whose first child is not the placeholder. False with error when the file
  // cannot be loaded; the placeholder then stays.
  bool LoadSubtree(NodeId node, std::string* error = nullptr);

  // Reads every folder of the tree (one load of the file for all of them) and
  // sets FullyLoaded. False with error when the file cannot be loaded.
  bool LoadAllFolders(std::string* error = nullptr);
  bool FullyLoaded() const { return fullyLoaded_; }
  void SetFullyLoaded(bool loaded) { fullyLoaded_ = loaded; }

  // Adds a node carrying record as the last child of parent (e.g. a new
  // folder); the parent's Leaf state becomes Folder. Does not touch the file.
  NodeId AddRecordNode(NodeId parent, const TREE_INFO_OPMLSTRUCT& record);

  // Removes a node with its subtree (the root is refused). Fixes the parent's
  // state: a parent left without children that showed Folder becomes Leaf.
  // Does not touch the file. False when the node is unknown or the root.
  bool DeleteNode(NodeId node);

  // ---- writing the file through nodes ---------------------------------------
  // Each of these edits the node's own outline and saves the file. When the
  // file cannot be read again or saved the result fails with the reason
  // ("file: reason") and the tree and the file stay as they were.

  // Sets attributes of the node's outline and the matching fields of its
  // record. False (nothing changed) for an unknown node, the root, or a node
  // whose outline is gone from the file.
  Result<bool> SetAttrs(NodeId id, const OutlineAttrList& attrs);
  // Writes the current record values of the named attributes of several nodes
  // with one save. Nodes without an outline are passed over; returns how many
  // outlines were written.
  Result<size_t> SaveRecordAttrs(const std::vector<std::pair<NodeId, std::vector<std::string>>>& edits);
  // Appends a new outline carrying record (text and title first, then every
  // non-empty field) as the last child of parent's outline (body for the
  // root) and a node for it; the parent's folder is read first. Returns the
  // new node, NoNode when parent is unknown or has no outline.
  Result<NodeId> AddOutlineChild(NodeId parent, const TREE_INFO_OPMLSTRUCT& record);
  // Removes the node's outline with everything inside it and the node with its
  // subtree. False for the root or an unknown node; a node whose outline is
  // already gone is still removed from the tree.
  Result<bool> RemoveNode(NodeId id);
  // The node found by an outline path as FindOutline reads it (the root for
  // ""), reading folders on the way; NoNode when the path names no outline.
  NodeId FindNodeByPath(const std::string& path);

  // ---- reading ------------------------------------------------------------

  NodeId Root() const { return root_ ? root_->id : NoNode; }
  const ChannelNode* Node(NodeId id) const;
  bool Exists(NodeId id) const { return Node(id) != nullptr; }
  NodeId Parent(NodeId id) const;  // NoNode for the root and unknown ids
  int ChildCount(NodeId id) const;
  NodeId ChildAt(NodeId id, int row) const;  // NoNode when out of range
  int RowOf(NodeId id) const;                // index among its siblings; 0 for the root
  NodeId FirstChild(NodeId id) const { return ChildAt(id, 0); }
  NodeId NextSibling(NodeId id) const;
  bool HasPlaceholder(NodeId id) const;  // its first child is the placeholder
  size_t NodeCount() const { return index_.size(); }

  // The caption shown: the root's name, the placeholder text, or `text` with
  // the count suffix.
  std::string Caption(NodeId id) const;

  // The outline path of a node: the quoted `text` of each node from the top
  // level down to the node, joined by commas; "" for the root. A quote inside a
  // name is doubled, so every name finds its outline again.
  std::string NodePath(NodeId id) const;

  // The first node in tree order from the root whose caption, cut at its first
  // "(", equals name exactly. Placeholders are not matched.
  NodeId FindNodeByName(const std::string& name) const;

  // Depth-first successor (children first, whether shown expanded or not,
  // placeholders included); NoNode after the last node.
  NodeId NextInTreeOrder(NodeId id) const;
  // The first node after the subtree of id in tree order.
  NodeId NextAfterSubtree(NodeId id) const;
  // Whether node lies in the subtree of ancestor (a node is in its own subtree).
  bool IsInSubtree(NodeId node, NodeId ancestor) const;

  // ---- changing -----------------------------------------------------------

  // Replaces a node's record (caption follows) and notifies. Not the file.
  void SetRecord(NodeId id, const TREE_INFO_OPMLSTRUCT& record);
  void SetState(NodeId id, NodeState state);
  // Shows the site icon at path: when the icon loader accepts it the state
  // becomes OwnIcon with iconFile = path and true is returned.
  bool SetIcon(NodeId id, const std::string& path);
  // Leaf or Folder, by whether the node has children (Root for the root).
  NodeState RestingState(NodeId id) const;
  // Records why the node's last update failed (kind None: it succeeded) and
  // notifies. The reason is kept for the channel (by its lid, else its
  // address), so that the node made for it by a later whole reload of the file
  // (an import, a change of options) carries it again.
  void SetFailure(NodeId id, const UpdateFailure& failure);

  // ---- selection (mirrors the GUI) ------------------------------------------

  // The GUI reports its selection: the current node and every selected node
  // (siblings). Unknown ids are dropped.
  void SetSelection(NodeId current, const std::vector<NodeId>& selected);
  void Select(NodeId id) { SetSelection(id, {id}); }
  NodeId Selected() const;  // NoNode when the selected node is gone
  std::vector<NodeId> SelectedNodes() const;

  // Moves the selected sibling nodes into folder, in the file (MoveOutline per
  // node, paths taken before each move) and in the tree, in their order. The
  // folder's placeholder is replaced first. Refused (false, nothing changes)
  // when the root is selected, when the folder is their own parent, or when
  // the folder lies inside a selected node. Afterwards a Leaf folder shows
  // Folder, an emptied old parent that showed Folder shows Leaf, and the
  // folder is selected. Fails as the edits above when the file cannot be kept.
  Result<bool> MoveSelectedInto(NodeId folder);

  // Moves one node to be the last child of target, in the file and in the
  // tree (a drop on a node). Refused (false) for the root, a node without a
  // record, or a target inside the node's own subtree. Fixes states as above.
  Result<bool> MoveNodeInto(NodeId node, NodeId target);

 private:
  ChannelNode* Mutable(NodeId id) const;
  std::unique_ptr<ChannelNode> MakeNode(ChannelNode* parent);
  void Register(ChannelNode* node);
  void Unregister(ChannelNode* node);
  ChannelNode* AppendOutline(ChannelNode* parent, pugi::xml_node outline, bool notify);
  void FillFromOutline(ChannelNode* folder, pugi::xml_node outline, bool notify);
  void RemoveChildren(ChannelNode* node, bool notify);
  void MoveInTree(ChannelNode* node, ChannelNode* target);
  void FixStatesAfterMove(ChannelNode* oldParent, ChannelNode* target);
  void Changed(ChannelNode* node);
  bool IconAccepted(const std::string& path) const;
  void LoadFoldersIn(ChannelNode* node);
  // Reads the file again when it was replaced since the tree last read or
  // wrote it, and gives every node its outline in the new document.
  // Reads the file again when it changed on disk, keeping each node on its
  // outline; saves the document. A failure says why and changes nothing.
  Result<> Refresh();
  Result<> SaveFile();
  // The failure an edit returns: the file's name and the reason.
  Failure FileFailure(const Result<>& failed) const;
  void RememberStamp();
  template <typename F>
  void Notify(F&& f);

  std::string file_;
  // The parsed file: doc_ may point into buffer_ (parsed in place).
  std::unique_ptr<std::string> buffer_;
  std::unique_ptr<pugi::xml_document> doc_;
  std::string encoding_;
  struct Stamp {
    unsigned long long dev = 0, ino = 0, size = 0;
    long long mtimeSec = 0, mtimeNsec = 0;
    bool operator==(const Stamp&) const = default;
  } stamp_;
  std::unique_ptr<ChannelNode> root_;
  std::unordered_map<NodeId, ChannelNode*> index_;
  NodeId nextId_ = 1;
  bool fullyLoaded_ = false;
  NodeId current_ = NoNode;
  std::vector<NodeId> selected_;
  std::vector<ChannelTreeObserver*> observers_;
  std::function<bool(const std::string&)> iconLoader_;
  // The last failure of each channel that failed, by FailureKey.
  std::unordered_map<std::string, UpdateFailure> failures_;
};

// The decision of whether a site icon file holds a picture the tree can show:
// SniffImageKind says bitmap, JPEG, PNG or icon; an unreadable file or any
// other kind (an HTML error page) is refused.
bool LoadChannelIcon(const std::string& path);
