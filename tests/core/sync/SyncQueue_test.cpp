// The queue of read and starred marks on disk: what a send leaves in it when
// the window marked more meanwhile, and that it reads back after a restart.
#include "core/sync/SyncQueue.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "TestSupport.h"

inline bool operator==(const QueuedMark& a, const QueuedMark& b) {
  return a.articleId == b.articleId && a.on == b.on && a.baseOn == b.baseOn && a.field == b.field;
}

namespace {

TEST(SyncQueue, SettleKeepsWhatWasMarkedDuringTheSend) {
  struct Case {
    const char* name;
    std::vector<QueuedMark> before;    // in the queue when the send took its copy
    std::vector<QueuedMark> during;    // marks added while it ran
    std::map<long long, bool> server;  // the server's read marks after the send
    std::vector<QueuedMark> want;
    std::map<long long, bool> serverStarred = {};
  } cases[] = {
      {"sent, nothing new", {{1, true, false}, {2, true, false}}, {}, {{1, true}, {2, true}}, {}},
      {"a new article marked meanwhile stays", {{1, true, false}}, {{2, true, false}}, {{1, true}}, {{2, true, false}}},
      // Read, sent, then unread again while the send ran: the server has it
      // read now, so the unread mark must still go (with read as its base).
      {"marked back meanwhile goes with the server's mark as base",
       {{1, true, false}},
       {{1, false, false}},
       {{1, true}},
       {{1, false, true}}},
      // Overruled on the server (it has it unread), marked unread again meanwhile: nothing left to send.
      {"marked to what the server has", {{1, true, false}}, {{1, false, false}}, {{1, false}}, {}},
      // The read and the starred mark of one article are two changes.
      {"starred and read of one article",
       {{1, true, false}, {1, true, false, MarkField::Starred}},
       {},
       {{1, true}},
       {},
       {{1, true}}},
      {"unstarred meanwhile goes with the server's star as base",
       {{1, true, false, MarkField::Starred}},
       {{1, true, false}, {1, false, false, MarkField::Starred}},
       {{1, false}},
       {{1, true, false}, {1, false, true, MarkField::Starred}},
       {{1, true}}},
      {"starred elsewhere too: nothing left", {{2, true, false, MarkField::Starred}}, {}, {}, {}, {{2, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempHome home;
    const std::string path = home.path() + "queue";
    SyncQueue queue(path);
    ASSERT_TRUE(queue.Add(c.before));
    std::vector<QueuedMark> handled = queue.Marks();
    ASSERT_TRUE(queue.Add(c.during));
    ASSERT_TRUE(queue.Settle(handled, c.server, c.serverStarred));
    EXPECT_EQ(queue.Marks(), c.want);
    // The file says the same after a restart.
    EXPECT_EQ(SyncQueue(path).Marks(), c.want);
  }
}

}  // namespace
