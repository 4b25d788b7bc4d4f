// The OPML import on arbitrary bytes: whatever a readable OPML file holds is
// added outline by outline (folders as folders) to a working copy of the
// channel list, and the saved copy is a channel list the program can read.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "FuzzHome.h"
#include "core/channels/ChannelTree.h"
#include "core/channels/OpmlImport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  FuzzHome();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string source = FuzzHome() + "source.opml";
  WriteFileAtomic(source, std::string(reinterpret_cast<const char*>(data), size));
  pugi::xml_document doc;
  std::string error;
  if (!LoadOpmlSource(source, doc, error)) return 0;

  const std::string list = ChannelsFilePath();
  WriteFileAtomic(list,
                  "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\"><head/><body>"
                  "<outline text=\"News\" title=\"News\"/></body></opml>\n");
  OpmlWorkingCopy copy(list, list + "_");
  if (!copy.Open(error)) std::abort();  // the list above is always readable
  // Depth first, a bounded number of outlines and levels.
  std::vector<std::pair<pugi::xml_node, pugi::xml_node>> todo;  // source outline, destination parent
  for (pugi::xml_node c = OpmlBody(doc).first_child(); c; c = c.next_sibling()) todo.emplace_back(c, copy.Body());
  int added = 0;
  while (!todo.empty() && added < 500) {
    auto [outline, parent] = todo.back();
    todo.pop_back();
    if (!IsOutlineElement(outline)) continue;
    pugi::xml_node made = copy.Add(parent, ReadImportRecord(outline));
    ++added;
    if (HasChildOutlines(outline) && todo.size() < 2000)
      for (pugi::xml_node c = outline.first_child(); c; c = c.next_sibling()) todo.emplace_back(c, made);
  }
  copy.Names();
  if (!copy.Save(error)) return 0;
  ChannelTree tree(list + "_");
  if (!tree.LoadChannelTree(&error) || !tree.LoadAllFolders(&error)) {
    std::fprintf(stderr, "the saved working copy cannot be read: %s\n", error.c_str());
    std::abort();
  }
  copy.Remove();
  return 0;
}
