// patch_fixture.h: small patches without the patcher model. Objects are made
// by class name through the object creator, outlets are wired to inlets,
// messages go in as text, and what reaches the probes and the console is
// recorded in arrival order.
#pragma once

#include <string>
#include <vector>

#include "kiv/base.h"
#include "support/post_capture.h"

class Patch {
public:
    Patch();
    // Takes every wire down, then frees every object made here, newest first.
    ~Patch();
    Patch(const Patch&) = delete;
    Patch& operator=(const Patch&) = delete;

    // Makes an object from box text ("expr $i1 + 1", "t b i"), as an object
    // box would; null when the class refuses (the console says why). The
    // "#B" binding points at a stand-in box named after the text's first word
    // while the object is made, so errors against the box being made carry it.
    t_object* make(const char* text);
    // Takes over an object made elsewhere, to free it with the patch.
    t_object* adopt(t_object* obj);
    // Frees an object before the patch ends (to test what happens to others),
    // taking its wires down first as a patcher does with its cords.
    void free(t_object* obj);

    // Forgets the wires from an object freed elsewhere (its outlets, and the
    // connections they held, went with it).
    void forget(t_object* obj);

    // A receiver that logs "name: selector atoms" for everything it gets:
    // "out: int 5", "out: float 2.5", "out: bang", "out: list 1 2",
    // "out: foo 1 bar".
    t_object* probe(const char* name);
    // Makes an object and wires a probe "<prefix><i>" to each outlet i
    // (0 the leftmost); null when the class refuses.
    t_object* make_probed(const char* text, const char* prefix = "out");
    void probe_outlets(t_object* x, const char* prefix = "out");
    // Connects outlet `outlet` of `from` to inlet `inlet` of `to` (0 is the
    // object itself); fails the test when the kernel refuses.
    void connect(t_object* from, long outlet, t_object* to, long inlet = 0);
    // Sends a message given as text into an inlet: "5" int, "2.5" float,
    // "1 2" list, "bang", "set 3", "foo 1 2". Quoted text keeps blanks.
    void send(t_object* to, const char* message, long inlet = 0);
    // Sends atoms with a selector into an inlet.
    void send(t_object* to, t_symbol* selector, long ac, t_atom* av, long inlet = 0);

    // Adds a line to the log (the probes' way in; tests may mark points too).
    void record(const std::string& line) { log_.push_back(line); }
    // What the probes got, in order; cleared by take().
    const std::vector<std::string>& log() const { return log_; }
    std::vector<std::string> take();

    // Console lines as "kind name: text", kind being post, error, warning or
    // bug and name the one the console shows for the posting object (its
    // "postname", else its class name; "" without one).
    std::vector<std::string> console() const;
    void clear_console() { capture_.clear(); }

    // The object's help text for an inlet (kind 1) or an outlet (kind 2).
    static std::string assist(t_object* x, long kind, long index);

    // The text of atoms as the probes write them.
    static std::string atoms_text(long ac, const t_atom* av);

private:
    struct Wire {
        t_object* from;
        long outlet;
        t_object* to;
        void* receiver;
    };
    void unwire(t_object* obj);

    PostCapture capture_;
    std::vector<t_object*> objects_;
    std::vector<Wire> wires_;
    std::vector<std::string> log_;
};
