/*
 * Turns the marked text cells of a closed workbook into number cells by copying the workbook, a
 * zip archive, entry by entry into a new archive beside it. Listed sheets are streamed through
 * SheetRewriter by a libzip source, SheetSource, and other entries are taken over as they are.
 * Adding an entry moves no sheet data: libzip pulls it while the new archive is being closed, so
 * the old archive has to stay open until then. A rename at the end puts the new file in place of
 * the old one.
 */
#include "pages/results/xlsx_numbers.h"

#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>

namespace kovra {

// Prints v with 16 significant digits and reads it back. 0.1 + 0.2 prints as "0.3", which reads
// back as a different double, so the result is true; 0.5 comes back unchanged and gives false.
bool NeedsSeventeenDigits(double v) {
  char buf[40];
  const auto end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 16).ptr;
  double back = 0;
  std::from_chars(buf, end, back);
  return back != v;
}

std::string ExactNumberText(double v) {
  char buf[40];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

namespace {

constexpr std::string_view kClose = "</t></is></c>";
// Both escapes are seven characters long; Feed() relies on that when it compares one slice of
// kCr.size() bytes with each of them.
constexpr std::string_view kCr = "_x000D_", kUnderscore = "_x005F_";

}  // namespace

// The marker begins at the style attribute, after the cell reference, so the reference has already
// been copied when a marker is found. The index is matched with its quotes: style 3 does not match
// a cell of style 31.
SheetRewriter::SheetRewriter(int markerStyle)
    : open_(" s=\"" + std::to_string(markerStyle) + "\" t=\"inlineStr\"><is><t>") {}

// Element text never holds "<" or ">" unescaped, so the marker's opening
// and closing tags are found only where the writer put them.
void SheetRewriter::Feed(std::string_view xml, std::string& out) {
  // pending_ starts with what the last call could not decide, so a marker or escape split between
  // two pieces is whole again here.
  pending_.append(xml);
  size_t from = 0, open = 0, escape = 0;
  bool looked = false;
  for (;;) {
    // Each search runs on from where the last one stopped: a piece with many
    // marked cells is read once, not once a cell.
    if (!looked || (open != std::string::npos && open < from)) open = pending_.find(open_, from);
    if (!looked || (escape != std::string::npos && escape < from)) escape = pending_.find("_x", from);
    looked = true;
    // npos is the largest size_t, so this also holds when an escape is found and no marker is, and
    // fails when neither is found.
    if (escape < open) {
      if (pending_.size() - escape < kCr.size()) {  // the next piece tells
        out.append(pending_, from, escape - from);
        from = escape;
        break;
      }
      const std::string_view at = std::string_view(pending_).substr(escape, kCr.size());
      // An escaped underscore is skipped whole: in "_x005F_x000D_" the search goes on at "x000D_",
      // which no longer begins with "_x" and so is not taken for a CR. After any other "_x" just
      // those two characters are passed, as an escape may follow directly.
      const size_t skip = at == kCr || at == kUnderscore ? kCr.size() : 2;
      out.append(pending_, from, escape - from);
      if (at == kCr) out += "&#13;";
      else out.append(pending_, escape, skip);
      from = escape + skip;
      continue;
    }
    if (open == std::string::npos) {
      // The end may hold the start of a marker that the next piece completes.
      const size_t keep = std::min(pending_.size() - from, open_.size() - 1);
      out.append(pending_, from, pending_.size() - from - keep);
      from = pending_.size() - keep;
      break;
    }
    const size_t text = open + open_.size();
    const size_t close = pending_.find(kClose, text);
    // The cell's end has not arrived yet: the cell is held back from its marker on, and the next
    // call finds the marker again at the start of pending_.
    if (close == std::string::npos) {
      out.append(pending_, from, open - from);
      from = open;
      break;
    }
    // The style and type attributes are dropped with the marker, which leaves a cell of the
    // default style and of the default type, a number.
    out.append(pending_, from, open - from);
    out += "><v>";
    out.append(pending_, text, close - text);
    out += "</v></c>";
    from = close + kClose.size();
  }
  pending_.erase(0, from);
}

// To be called once after the last Feed(): the tail held back can no longer become a marker or an
// escape, so it goes out as it is.
void SheetRewriter::Finish(std::string& out) {
  out += pending_;
  pending_.clear();
}

namespace {

// A sheet of the written workbook read through the rewriting, as libzip
// asks for the new archive's data.
struct SheetSource {
  zip_t* from;
  zip_uint64_t index;
  SheetRewriter cells;
  zip_file_t* file = nullptr;
  // Rewritten bytes waiting for libzip; the first "given" of them have been handed over already.
  std::string ready;
  size_t given = 0;
  bool ended = false;
  zip_error_t error;

  SheetSource(zip_t* archive, zip_uint64_t i, int marker) : from(archive), index(i), cells(marker) {
    zip_error_init(&error);
  }
  ~SheetSource() {
    if (file) zip_fclose(file);
    zip_error_fini(&error);
  }

  // Loops because a piece fed may yield little or no output while SheetRewriter holds it back, and
  // a return of 0 would tell libzip that the data has ended.
  zip_int64_t Read(char* data, zip_uint64_t len) {
    while (ready.size() - given < len && !ended) {
      // Bytes handed over are dropped before more are added, so the whole sheet is never gathered
      // in memory.
      if (given > 0) ready.erase(0, given), given = 0;
      char buf[1 << 16];
      const zip_int64_t n = zip_fread(file, buf, sizeof buf);
      if (n < 0) {
        zip_error_set(&error, ZIP_ER_READ, 0);
        return -1;
      }
      if (n == 0) {
        cells.Finish(ready);
        ended = true;
      } else {
        cells.Feed(std::string_view(buf, static_cast<size_t>(n)), ready);
      }
    }
    const size_t n = std::min<size_t>(len, ready.size() - given);
    std::copy_n(ready.data() + given, n, data);
    given += n;
    return static_cast<zip_int64_t>(n);
  }

  // libzip drives the source through these commands. The state is on the heap and belongs to the
  // source: ZIP_SOURCE_FREE deletes it.
  static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
    auto* s = static_cast<SheetSource*>(state);
    switch (cmd) {
      case ZIP_SOURCE_OPEN:
        s->file = zip_fopen_index(s->from, s->index, 0);
        if (!s->file) {
          zip_error_set(&s->error, ZIP_ER_OPEN, 0);
          return -1;
        }
        return 0;
      case ZIP_SOURCE_READ:
        return s->Read(static_cast<char*>(data), len);
      case ZIP_SOURCE_CLOSE:
        if (s->file) zip_fclose(s->file);
        s->file = nullptr;
        return 0;
      case ZIP_SOURCE_STAT: {
        auto* st = static_cast<zip_stat_t*>(data);
        // No field is marked as valid: the size of the rewritten sheet is not known before it has
        // been read through.
        zip_stat_init(st);
        return sizeof(*st);
      }
      case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&s->error, data, len);
      case ZIP_SOURCE_FREE:
        delete s;
        return 0;
      case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
      default:
        zip_error_set(&s->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
  }
};

struct ArchiveCloser {
  // Discarding closes an archive without writing anything, which suits both the one read and a new
  // one given up halfway.
  void operator()(zip_t* z) const { zip_discard(z); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

bool CopyRewriting(zip_t* from, zip_t* to, int marker, const std::vector<int>& sheets) {
  const zip_int64_t entries = zip_get_num_entries(from, 0);
  for (zip_int64_t i = 0; i < entries; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    const char* name = zip_get_name(from, index, 0);
    if (!name) return false;
    bool rewrite = false;
    // Sheet 2 is the entry "xl/worksheets/sheet2.xml".
    for (int sheet : sheets) rewrite = rewrite || name == "xl/worksheets/sheet" + std::to_string(sheet) + ".xml";
    zip_source_t* source = nullptr;
    if (rewrite) {
      auto* state = new SheetSource(from, index, marker);
      source = zip_source_function(to, &SheetSource::Callback, state);
      if (!source) delete state;
    } else {
      source = zip_source_zip(to, from, index, 0, 0, -1);
    }
    if (!source) return false;
    const zip_int64_t added = zip_file_add(to, name, source, ZIP_FL_ENC_UTF_8);
    if (added < 0) {
      // libzip takes over the source only when the entry was added; until then it is freed here,
      // which also deletes a SheetSource behind it.
      zip_source_free(source);
      return false;
    }
    // libzip's default level is its slowest: on 20,000 samples it made the
    // export three times as long; level 3 adds about a third, for a sheet
    // about a fifth larger than the writer's own.
    if (rewrite && zip_set_file_compression(to, static_cast<zip_uint64_t>(added), ZIP_CM_DEFLATE, 3) < 0)
      return false;
  }
  return true;
}

}  // namespace

bool RewriteMarkedNumbers(const std::string& path, int markerStyle, const std::vector<int>& sheets) {
  if (sheets.empty()) return true;
  int error = 0;
  Archive from(zip_open(path.c_str(), ZIP_RDONLY, &error));
  if (!from) return false;
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return false;
  ::close(fd);
  // mkstemp has already created the file, empty, so it is opened for truncation. Declared after
  // "from", this archive is destroyed first, while the one its sources read is still open.
  Archive to(zip_open(temp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
  bool ok = to && CopyRewriting(from.get(), to.get(), markerStyle, sheets);
  // Closing writes the new archive, reading the old one as it goes.
  ok = ok && zip_close(to.get()) == 0;
  // A successful zip_close has freed the handle, so the closer must not discard it again; after a
  // failed one the handle is still open and the closer frees it.
  if (ok) to.release();
  ok = ok && std::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace kovra
