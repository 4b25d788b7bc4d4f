// What the update benchmarks serve and start from: channels whose feeds come
// from a loopback server that answers like a caching web server (ETag and
// Last-Modified, 304 when they match, connections kept open), and a channel
// list as an import leaves it (no lid, no stored feed).
#pragma once

#include <sys/resource.h>

#include <chrono>
#include <functional>
#include <string>

#include "LoopbackHttpServer.h"
#include "TestSupport.h"
#include "core/base/Paths.h"

// Article text that compresses about as well as real prose (not a run of one letter).
inline std::string Prose(unsigned seed, size_t bytes) {
  static const char* const kWords[] = {"update", "channel", "release", "notes",  "server", "reader", "news",
                                       "today",  "new",     "version", "fixed",  "with",   "the",    "and",
                                       "for",    "more",    "about",   "people", "market", "city",   "weather"};
  std::string out;
  while (out.size() < bytes) {
    seed = seed * 1103515245u + 12345u;
    out += kWords[(seed >> 16) % (sizeof kWords / sizeof kWords[0])];
    out += (seed >> 8) % 11 == 0 ? ". " : " ";
  }
  return out;
}

// The RSS 2.0 feed of channel number channel: items items with a guid each and
// proseBytes of article text, links under site ("http://host:port/").
inline std::string BenchFeedText(const std::string& site, int channel, int items, size_t proseBytes = 300) {
  const std::string c = std::to_string(channel);
  std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n<title>Channel " + c +
                  "</title>\n<link>" + site + c +
                  "/</link>\n<description>Bench</description>\n"
                  "<pubDate>Mon, 14 Dec 2026 10:10:00 GMT</pubDate>\n";
  for (int i = 0; i < items; ++i) {
    const std::string n = std::to_string(i);
    s += "<item>\n<title>Item " + n + " of channel " + c + "</title>\n<link>" + site + c + "/" + n +
         "</link>\n<guid>c" + c + "i" + n + "</guid>\n<description><![CDATA[<p>" +
         Prose(static_cast<unsigned>(channel * 100 + i), proseBytes) +
         "</p>]]></description>\n<pubDate>Mon, 14 Dec 2026 09:00:00 GMT</pubDate>\n</item>\n";
  }
  return s + "</channel>\n</rss>\n";
}

// The path channel number channel is served under.
inline std::string BenchFeedPath(int channel) { return "/" + std::to_string(channel) + ".xml"; }

// Serves channels feeds at BenchFeedPath, each with its own ETag and one
// Last-Modified, after latencyMs per request, connections kept open; gzip
// compresses the answers for clients that accept it.
inline void ServeBenchFeeds(LoopbackHttpServer& server, int channels, int items, int latencyMs, bool gzip = false,
                            size_t proseBytes = 300) {
  server.SetKeepAlive(true);
  server.SetLatency(std::chrono::milliseconds(latencyMs));
  const std::string site = server.Url("/");
  for (int c = 0; c < channels; ++c)
    server.ServeConditional(BenchFeedPath(c), BenchFeedText(site, c, items, proseBytes),
                            "\"v1-" + std::to_string(c) + "\"", "Mon, 14 Dec 2026 10:10:00 GMT", gzip);
}

// Writes the channel list of an import: channels "Channel <n>" reading url(n),
// in folders "Folder <k>" of perFolder channels each, or all at the top level
// when perFolder is 0.
inline void WriteImportedChannelList(int channels, int perFolder, const std::function<std::string(int)>& url) {
  std::string body;
  for (int c = 0; c < channels; ++c) {
    if (perFolder > 0 && c % perFolder == 0)
      body += "<outline text=\"Folder " + std::to_string(c / perFolder) + "\" title=\"Folder\">\n";
    const std::string name = "Channel " + std::to_string(c);
    body += "<outline text=\"" + name + "\" title=\"" + name + "\" type=\"rss\" xmlUrl=\"" + url(c) + "\"/>\n";
    if (perFolder > 0 && (c % perFolder == perFolder - 1 || c + 1 == channels)) body += "</outline>\n";
  }
  WriteAll(ChannelsFilePath(),
           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<opml version=\"1.0\">\n<head><title>t"
           "</title></head>\n<body>\n" +
               body + "</body>\n</opml>\n");
}

// User and system CPU time of a getrusage result, in seconds.
inline double CpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU time so far of who (RUSAGE_SELF, RUSAGE_THREAD), in seconds.
inline double CpuSeconds(int who) {
  rusage u{};
  getrusage(who, &u);
  return CpuSeconds(u);
}
