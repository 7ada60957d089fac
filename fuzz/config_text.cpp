// Config.txt: any bytes are read without harm, every list keeps 0 <= count
// <= 200 with nothing set beyond it and no entry blank at either end, and
// reading the same file twice changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "fuzz_check.h"

using namespace kovra;
using kovra::fuzz::White;

namespace {

// An entry that a reading set.
struct Entry {
  size_t list;
  size_t index;
  std::string text;
  bool operator==(const Entry&) const = default;
};

// What a reading left: the connection settings, the counts and the entries
// set, each checked. The walk over 14 lists of 200 entries is the target's
// own and left out of the coverage instrumentation.
struct Reading {
  std::string db, ip;
  int32_t port = 0;
  std::vector<int32_t> counts;
  std::vector<Entry> set;
  bool operator==(const Reading&) const = default;
};

KOVRA_FUZZ_UNCOVERED Reading Checked(const Configuration& c) {
  Reading r{c.DBName, c.HostIP, c.HostPort, {}, {}};
  for (size_t l = 0; l < c.lists.size(); ++l) {
    const CodeList& list = c.lists[l];
    fuzz::Check(list.count >= 0 && list.count <= kCodeListSize, "count within 0...200");
    r.counts.push_back(list.count);
    for (size_t i = 0; i < list.names.size(); ++i) {
      const std::string& s = list.names[i];
      if (s.empty()) continue;
      fuzz::Check(static_cast<int32_t>(i) < list.count, "nothing beyond count", s);
      fuzz::Check(!White(s.front()) && !White(s.back()), "entries trimmed", s);
      r.set.push_back({l, i, s});
    }
  }
  return r;
}

// One configuration for every input, brought back to the defaults before
// each (only the entries the last input set need clearing): making and
// freeing its 3,800 texts for every input took longer than the reading.
Configuration& Fresh(const std::vector<Entry>& lastSet) {
  static const Configuration defaults;
  static Configuration c;
  c.DBName = defaults.DBName, c.HostIP = defaults.HostIP, c.HostPort = defaults.HostPort;
  for (const Entry& e : lastSet) c.lists[e.list].names[e.index].clear();
  for (CodeList& list : c.lists) list.count = 0;
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::vector<Entry> lastSet;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Configuration& c = Fresh(lastSet);
  ApplyConfigText(c, text);
  const Reading once = Checked(c);
  lastSet = once.set;
  ApplyConfigText(c, text);  // the same file read again over what it gave
  const Reading twice = Checked(c);
  fuzz::Check(twice.db == once.db && twice.ip == once.ip && twice.port == once.port, "connection settings stable");
  fuzz::Check(twice == once, "lists stable");
  return 0;
}
