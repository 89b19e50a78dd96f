// xml_fuzz.cpp: XML text read into a document from a buffer, then written
// back in both layouts and posted to the console.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz_startup.h"
#include "kiv/kernel.h"
#include "kiv/xmltree.h"
#include "object/xmltree_internal.h"

namespace {

std::string s_out;

void write_both(t_xmltree_document* d)
{
    t_atom a;
    atom_setsym(&a, gensym(s_out.c_str()));
    xmltree_document_write(d, nullptr, 1, &a);
    xmltree_document_write_refpage(d, nullptr, 1, &a);
}

void remove_out() { unlink(s_out.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    // A name of our own making: one built from the process ID is anyone's
    // to guess, and a link planted under it would be written through.
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kiv_fuzz_xml_XXXXXX.xml";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
        perror("xml_fuzz: no file to write to");
        abort();
    }
    close(fd);
    s_out = name.data();
    atexit(remove_out);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto* d = (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
    if (!d)
        return 0;
    // Not terminated: a read past the input is caught.
    xmltree_document_read_frombuffer(d, reinterpret_cast<const char*>(data), (long)size);
    write_both(d);
    xmltree_document_print(d);
    object_free(d);
    return 0;
}
