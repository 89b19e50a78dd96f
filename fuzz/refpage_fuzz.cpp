// refpage_fuzz.cpp: a reference page read from bytes into its class-info
// dictionary, its texts and search text taken, and then merged as edits
// over a fixed generated page.

#include <cstring>
#include <string>

#include "docs/refpage.h"
#include "fuzz_startup.h"
#include "kiv/kernel.h"

namespace {

// Adjacent literals join into one string with no white space between elements. It stays constant
// and is parsed afresh for each input that gets as far as the merge, so one input's edits can't
// carry over into the next.
const char kGenerated[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>"
    "<wbtobject name=\"probe\" module=\"\" category=\"\">"
    "<digest>TEXT_HERE</digest><description>TEXT_HERE</description>"
    "<metadatalist><metadata name=\"author\">Vostrel</metadata></metadatalist>"
    "<inletlist><inlet id=\"0\" type=\"INLET_TYPE\"><digest>TEXT_HERE</digest></inlet>"
    "</inletlist>"
    "<objarglist><objarg id=\"0\" name=\"OBJARG_NAME\" type=\"OBJARG_TYPE\" optional=\"0\">"
    "<digest>TEXT_HERE</digest></objarg></objarglist>"
    "<methodlist><method name=\"bang\"><arglist><arg name=\"ARG_NAME_0\" type=\"int\" "
    "optional=\"0\" /></arglist><digest>TEXT_HERE</digest></method></methodlist>"
    "<attributelist><attribute name=\"size\" get=\"1\" set=\"1\" type=\"int\" size=\"1\">"
    "<digest>TEXT_HERE</digest><description>TEXT_HERE</description></attribute>"
    "</attributelist>"
    "<seealsolist><seealso name=\"bogus\">TEXT_HERE</seealso></seealsolist></wbtobject>";

// The caller owns the document and releases it with object_free; both callers test for null first.
t_xmltree_document* new_document()
{
    return (t_xmltree_document*)object_new(gensym("nobox"), gensym("xmltree_document"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_startup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    t_xmltree_document* edits = new_document();
    if (!edits)
        return 0;
    // Zero means the page was read. On any other result the rest is skipped and only the edits
    // document is freed. The length goes along because the input bytes have no terminator.
    if (object_refpage_read_frombuffer(edits, (const char*)data, (long)size) == 0) {
        if (t_dictionary* d = object_refpage_dictionary_fromdocument(edits))
            object_free(d);
        char* text = nullptr;
        char* title = nullptr;
        // Both strings come back through the pointers and belong to this function, which releases
        // them with sysmem_freeptr, not object_free.
        object_refpage_text_from_node(&edits->node, &text, 0, &title, 1);
        sysmem_freeptr(text);
        sysmem_freeptr(title);
        t_xmltree_document* generated = new_document();
        if (generated &&
            object_refpage_read_frombuffer(generated, kGenerated, (long)strlen(kGenerated)) == 0) {
            // The first argument is the page read again below, so the dictionary and texts that
            // follow come from it after the merge.
            object_refpage_merge(generated, edits);
            if (t_dictionary* d = object_refpage_dictionary_fromdocument(generated))
                object_free(d);
            // Visits the document's direct children only; each returned text is freed at once and
            // its length ignored.
            for (t_xmltree_node* c = generated->node.firstchild; c; c = c->nextsibling) {
                long length = 0;
                sysmem_freeptr(object_refpage_xmltree_text_fromelement(
                    (t_xmltree_element*)c, &length, 1));
            }
        }
        if (generated)
            object_free(generated);
    }
    object_free(edits);
    return 0;
}
