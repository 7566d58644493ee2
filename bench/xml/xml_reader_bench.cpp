// Start-up reads many XML files: the framework's reader against expat on the
// same document of about a million characters, stored as bytes, UTF-8 with a
// mark, and UTF-16 in both byte orders. Both read the file in chunks and
// count what they are handed; the summary gives each pair's ratio.

#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/util/xml_reader.h"
#include "platform/user_folders.h"

namespace {

// The size is tested before each item, so the last one is finished and the document ends a little
// over a million characters. Its two accented letters lie below U+0100, which Encode relies on.
std::wstring MakeDocument() {
  std::wstring doc = L"<?xml version=\"1.0\"?>\n<!-- generated item list -->\n<items>\n";
  for (int i = 0; doc.size() < 1000000; ++i) {
    // Each item adds well over 100 characters, so the index stays below 10,000 and the five digits
    // fit with room to spare.
    wchar_t id[16];
    std::swprintf(id, 16, L"%05d", i);
    doc += L"  <item id=\"item_";
    doc += id;
    doc += L"\" name=\"Carrot s\u00e9ed\" price=\"12\" level=\"3\" image=\"data/images/item_";
    doc += id;
    doc +=
        L".png\">\n    <text lang=\"en\">Grows in three days and sells for &lt;12&gt; coins &amp; "
        L"a "
        L"bonus when watered tw\u00efce.</text>\n";
    doc += L"    <effect kind=\"water\" amount=\"0.25\" duration=\"30\"/>\n  </item>\n";
  }
  doc += L"</items>\n";
  return doc;
}

// The forms are 0 for one byte per character, 1 for UTF-8, 2 for UTF-16 little-endian and 3 for
// big-endian; the last three start with a byte order mark.
std::string Encode(const std::wstring& doc, int form) {
  std::string out;
  if (form == 0) {
    for (wchar_t c : doc) out += static_cast<char>(c);
  } else if (form == 1) {
    out = "\xEF\xBB\xBF";
    for (wchar_t c : doc) {
      if (c < 0x80) {
        out += static_cast<char>(c);
      } else {
        // Two bytes suffice up to U+07FF, more than MakeDocument needs: 0xE9 becomes 0xC3 0xA9.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
      }
    }
  } else {
    bool big = form == 3;
    out = big ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t c : doc) {
      // Here 0xE9 is written as E9 00 in little-endian order and as 00 E9 in big-endian order.
      char lo = static_cast<char>(c & 0xFF), hi = static_cast<char>((c >> 8) & 0xFF);
      out += big ? hi : lo;
      out += big ? lo : hi;
    }
  }
  return out;
}

// Indexed by form number, so the order must match the cases of Encode.
const char* const kFormNames[] = {"bytes", "utf8", "utf16le", "utf16be"};

struct Fixture {
  // Counted before encoding, so the rates of the four forms compare although their files differ in
  // size.
  size_t characters = 0;
  std::string paths[4];
  Fixture() {
    std::wstring doc = MakeDocument();
    characters = doc.size();
    for (int form = 0; form < 4; ++form) {
      paths[form] = platform::TempFolder() + "xml_bench_" + kFormNames[form] + ".xml";
      // The temporary stream is closed at the end of the statement, so the file is complete before
      // a benchmark opens it. Binary mode keeps line ends from being translated, which would break
      // UTF-16.
      std::ofstream(paths[form], std::ios::binary) << Encode(doc, form);
    }
  }
  ~Fixture() {
    for (const std::string& p : paths) std::remove(p.c_str());
  }
};

Fixture& Files() {
  // Built on the first call, which both benchmarks make before their timed loop; the files are
  // removed at program exit.
  static Fixture fixture;
  return fixture;
}

void SetRate(benchmark::State& state) {
  // kIsRate divides the total by the elapsed time, so the total has to cover all iterations.
  state.counters["chars/s"] = benchmark::Counter(
      static_cast<double>(Files().characters) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_Quib(benchmark::State& state) {
  const std::string& path = Files().paths[state.range(0)];
  size_t items = 0;
  for (auto _ : state) {
    Quib::XMLParser parser;
    if (!parser.Open(path)) state.SkipWithError("open failed");
    Quib::XmlItem item;
    while (parser.ReadNextElement(item)) ++items;
    // The loop also ends when the parser stops on an error, which this check tells apart from the
    // end of the document.
    if (parser.Failed()) state.SkipWithError("parse failed");
  }
  benchmark::DoNotOptimize(items);
  SetRate(state);
}

// The handlers capture nothing, as expat takes plain function pointers, and reach this through the
// user data.
struct ExpatCounts {
  size_t items = 0;
};

void BM_Expat(benchmark::State& state) {
  const std::string& path = Files().paths[state.range(0)];
  std::vector<char> chunk(1 << 16);
  ExpatCounts counts;
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
      state.SkipWithError("open failed");
      break;
    }
    // Form 0 has neither a mark nor a declared encoding, so expat would take it for UTF-8 and
    // reject the lone byte 0xE9. The others are recognised by their marks.
    XML_Parser parser = XML_ParserCreate(state.range(0) == 0 ? "ISO-8859-1" : nullptr);
    XML_SetUserData(parser, &counts);
    XML_SetElementHandler(
        parser,
        [](void* d, const XML_Char*, const XML_Char**) { ++static_cast<ExpatCounts*>(d)->items; },
        [](void* d, const XML_Char*) { ++static_cast<ExpatCounts*>(d)->items; });
    // Expat may deliver one text in several calls, so this count need not equal the one in
    // BM_Quib.
    XML_SetCharacterDataHandler(
        parser, [](void* d, const XML_Char*, int) { ++static_cast<ExpatCounts*>(d)->items; });
    for (;;) {
      size_t n = std::fread(chunk.data(), 1, chunk.size(), f);
      // The empty read at the end of the file makes the final call, in which expat reports a
      // document left unfinished.
      if (XML_Parse(parser, chunk.data(), static_cast<int>(n), n == 0) == XML_STATUS_ERROR) {
        state.SkipWithError(XML_ErrorString(XML_GetErrorCode(parser)));
        break;
      }
      if (n == 0) break;
    }
    XML_ParserFree(parser);
    std::fclose(f);
  }
  benchmark::DoNotOptimize(counts.items);
  SetRate(state);
}

void FormArgs(benchmark::internal::Benchmark* b) {
  for (int form = 0; form < 4; ++form) b->Arg(form);
}

BENCHMARK(BM_Quib)->Apply(FormArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expat)->Apply(FormArgs)->Unit(benchmark::kMillisecond);

// Prints, after the usual table, expat's time over ours for each form
// (above 1: ours is faster).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      // With --benchmark_report_aggregates_only only the means arrive.
      bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
      if (run.run_type != Run::RT_Iteration && !mean) continue;
      // The key has the form "BM_Quib/0", which Finalize rebuilds. Means are kept apart from
      // single repetitions so that neither is counted twice.
      auto& [sum, count] =
          (mean ? means_ : times_)[run.run_name.function_name + "/" + run.run_name.args];
      sum += run.GetAdjustedCPUTime();
      ++count;
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-10s %14s %14s %8s\n", "form", "quib chars/s", "expat chars/s", "ratio");
    for (int form = 0; form < 4; ++form) {
      char quibName[32], expatName[32];
      std::snprintf(quibName, sizeof quibName, "BM_Quib/%d", form);
      std::snprintf(expatName, sizeof expatName, "BM_Expat/%d", form);
      // Mean processor times of the repetitions, in milliseconds, as the
      // chars/s counters of the table use.
      double quibMs = MeanMs(quibName);
      double expatMs = MeanMs(expatName);
      // A benchmark that was filtered out or failed has no time, so its form gets no row.
      if (quibMs <= 0 || expatMs <= 0) continue;
      double chars = static_cast<double>(Files().characters);
      // With 1,000,000 characters, 5 ms for ours and 10 ms for expat, the row shows 2e+08, 1e+08
      // and 2.00.
      std::printf("%-10s %14.3g %14.3g %8.2f\n", kFormNames[form], chars / (quibMs / 1e3),
                  chars / (expatMs / 1e3), expatMs / quibMs);
    }
  }

 private:
  double MeanMs(const std::string& name) const {
    // Single repetitions come first; the reported means serve when there are none.
    for (const auto* table : {&times_, &means_}) {
      auto it = table->find(name);
      if (it != table->end() && it->second.second > 0) return it->second.first / it->second.second;
    }
    return 0;
  }

  std::map<std::string, std::pair<double, int>> times_;
  std::map<std::string, std::pair<double, int>> means_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  // The reporter must be passed in by hand, hence a main of its own in place of BENCHMARK_MAIN.
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
