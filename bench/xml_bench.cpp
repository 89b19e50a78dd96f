// xml_bench.cpp: a generated 20 MB XML file read into a document through
// xmltree_document_read, beside expat's own parse of the same bytes with
// empty handlers, in one run; "ratio" is the tree's time over expat's.

#include <benchmark/benchmark.h>

#include <expat.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "kiv/kernel.h"
#include "kiv/xmltree.h"

namespace {

// Times building an XML tree from a file and sets it against a bare expat parse. A fixture
// generates the text once, keeps it in memory and writes it to a temporary file; tree_read gets
// the path and expat_raw the string. The tree's time therefore includes reading the file, while
// expat's does not. Each iteration runs both, one after the other, and the sums become the
// counters.
constexpr size_t kBytes = 20u * 1024 * 1024;

// Reference pages in bulk: nested elements, attributes, running text with
// inline mark-up, comments and CDATA.
std::string generate()
{
    std::string s = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<pages>\n";
    char piece[1024];
    // Stops at the first page that brings the text to kBytes, so the result runs over by less than
    // a page plus the closing tag. A page has to fit in piece, because snprintf would cut a longer
    // one off in the middle of its mark-up.
    for (long i = 0; s.size() < kBytes; i++) {
        snprintf(piece, sizeof piece,
                 "\t<page name=\"obj%ld\" category=\"Control\" id=\"%ld\">\n"
                 "\t\t<digest>Object number %ld &amp; its digest</digest>\n"
                 "\t\t<description>\n\t\t\tSends the <m>list</m> out of the <o>left</o> "
                 "outlet when <i>bang</i> arrives.\n\t\t</description>\n"
                 "\t\t<!-- page %ld -->\n"
                 "\t\t<methodlist>\n"
                 "\t\t\t<method name=\"set\"><arg name=\"value\" type=\"float\" /></method>\n"
                 "\t\t\t<method name=\"int\"><![CDATA[x < y]]></method>\n"
                 "\t\t</methodlist>\n\t</page>\n",
                 i, i, i, i);
        s += piece;
    }
    return s + "</pages>\n";
}

struct Fixture {
    std::string text;
    std::string path;
    Fixture()
    {
        text = generate();
        char name[64];
        // The process id keeps benchmarks running at the same time from sharing a file.
        snprintf(name, sizeof name, "/tmp/kiv_xml_bench_%ld.xml", (long)getpid());
        path = name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(path, std::ios::binary) << text;
    }
    ~Fixture() { unlink(path.c_str()); }
};

// Empty, but once set they make expat report tags and text, a cost the parse would otherwise
// partly avoid.
void on_start(void*, const XML_Char*, const XML_Char**) {}
void on_end(void*, const XML_Char*) {}
void on_text(void*, const XML_Char*, int) {}

double expat_raw(const std::string& text)
{
    auto t0 = std::chrono::steady_clock::now();
    XML_Parser p = XML_ParserCreate(nullptr);
    XML_SetElementHandler(p, on_start, on_end);
    XML_SetCharacterDataHandler(p, on_text);
    // The whole text goes in as one final chunk; its length, about 21 million, fits the int that
    // expat takes.
    XML_Status status = XML_Parse(p, text.data(), (int)text.size(), XML_TRUE);
    XML_ParserFree(p);
    benchmark::DoNotOptimize(status);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double tree_read(const std::string& path)
{
    auto t0 = std::chrono::steady_clock::now();
    auto* d = (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
    t_atom a;
    atom_setsym(&a, gensym(path.c_str()));
    t_kiv_err err = xmltree_document_read(d, nullptr, 1, &a);
    benchmark::DoNotOptimize(err);
    // The clock is read before object_free, so releasing the tree is not counted, though creating
    // the document is.
    double read = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    object_free(d);
    return read;
}

void BM_XmlTreeReadAgainstExpat(benchmark::State& state)
{
    // Static, so the text and file are made on the first call, outside the timed loop, and the
    // file is removed at exit.
    static Fixture f;
    double tree = 0, raw = 0;
    for (auto _ : state) {
        double t = tree_read(f.path);
        double r = expat_raw(f.text);
        tree += t;
        raw += r;
        // Only the tree's time is reported as the iteration's, so the byte rate below is the
        // tree's as well.
        state.SetIterationTime(t);
    }
    state.counters["tree_ms"] = benchmark::Counter(tree * 1000, benchmark::Counter::kAvgIterations);
    state.counters["expat_ms"] = benchmark::Counter(raw * 1000, benchmark::Counter::kAvgIterations);
    // A ratio of sums, in which the iteration count cancels out.
    state.counters["ratio"] = raw > 0 ? tree / raw : 0;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)f.text.size());
}
BENCHMARK(BM_XmlTreeReadAgainstExpat)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
