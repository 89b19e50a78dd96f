// umenu_fixture.h: a pop-up menu box in the tests' patcher, its three
// outlets printed as "idx", "msg" and "dump", and messages sent to it as text.
#pragma once

#include <string>
#include <vector>

#include "kiv/kernel.h"
#include "uiplugins/ui_fixture.h"

using Lines = std::vector<std::string>;

struct UmenuTest : UiPluginTest {
    // A menu box with the attribute settings, its outlets printed (the
    // prints are made with the first menu and shared by the others).
    t_object* menu(const char* attrs = "", const char* id = "menu", double x = 20, double y = 20,
                   double w = 100, double h = 20)
    {
        t_object* box = uibox("umenu", id, x, y, w, h, attrs);
        if (!box)
            return nullptr;
        print_outlets(id);
        return box;
    }

    void print_outlets(const char* id)
    {
        const char* names[] = {"idx", "msg", "dump"};
        for (long i = 0; i < 3; i++) {
            std::string print = std::string("print_") + names[i];
            if (!p.byid(print.c_str()))
                printer(id, i, names[i]);
            else
                wire(id, i, print.c_str());
        }
    }

    // A cord from an outlet of one box to the first inlet of another.
    t_object* wire(const char* from, long outlet, const char* to)
    {
        t_dictionary* d = dictionary_new();
        t_atom a[2];
        atom_setsym(a, gensym(from));
        atom_setlong(a + 1, outlet);
        dictionary_appendatoms(d, gensym("source"), 2, a);
        atom_setsym(a, gensym(to));
        atom_setlong(a + 1, 0);
        dictionary_appendatoms(d, gensym("destination"), 2, a);
        t_atom args[2];
        atom_setobj(args, p.obj);
        atom_setobj(args + 1, d);
        auto* cord = (t_object*)object_new_typed(gensym("nobox"), gensym("jpatchline"), 2, args);
        object_free(d);
        return cord;
    }

    // A message given as text ("next", "delete 0 0 2", "int 3").
    static void send(t_object* x, const std::string& text)
    {
        long ac = 0;
        t_atom* av = nullptr;
        atom_setparse(&ac, &av, text.c_str());
        if (ac > 0 && av[0].type == A_SYM)
            typedmess(x, av[0].value.w_sym, (short)(ac - 1), av + 1);
        else if (ac == 1)
            typedmess(x, gensym(av[0].type == A_FLOAT ? "float" : "int"), 1, av);
        else if (ac > 1)
            typedmess(x, gensym("list"), (short)ac, av);
        if (av)
            sysmem_freeptr(av);
    }

    // What the three prints wrote, in order, as "name: text" (print ends a
    // lone selector with a blank, which goes).
    Lines outputs(const PostCapture& capture)
    {
        Lines out;
        for (const PostedLine& line : capture.lines())
            if (line.consolename == "idx" || line.consolename == "msg" ||
                line.consolename == "dump") {
                std::string text = line.text;
                while (!text.empty() && text.back() == ' ')
                    text.pop_back();
                out.push_back(line.consolename + ": " + text);
            }
        return out;
    }

    // An attribute's value as text, symbols unquoted, commas as ",".
    static std::string attr(t_object* x, const char* name)
    {
        long ac = 0;
        t_atom* av = nullptr;
        std::string out;
        if (!object_attr_getvalueof(x, gensym(name), &ac, &av) && ac > 0 && av) {
            long size = 0;
            char* text = nullptr;
            if (!atom_gettext(ac, av, &size, &text, 0x02) && text)
                out = text;
            if (text)
                sysmem_freeptr(text);
        }
        if (av)
            sysmem_freeptr(av);
        return out;
    }
};
