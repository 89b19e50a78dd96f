// docwindow.h: the documentation window: a locked patcher holding a web
// view and a search field, its window styles, and the document sets its
// related-documents menu and "open patch" command read.
#pragma once

#include <string>
#include <vector>

#include "kiv/kernel.h"

typedef struct _docwindow {
    t_object ob;
    t_object* patcher;
    t_object* view;
    t_object* web;
    t_symbol* url;
    t_symbol* style;  // null means "document"
    double rect[4];
    t_object* search;  // the search field, or null
} t_docwindow;

// One document of a set: its file name before the extension, its title and
// the patcher it opens (null for none).
struct DocEntry {
    std::string name;
    t_symbol* title = nullptr;
    t_symbol* openfile = nullptr;
};

struct DocSet {
    std::vector<DocEntry> entries;
    std::string extension;
    bool hasopenfiles = false;
    bool reference = false;
};

extern "C" {
void docwindow_initclass(void);
}

// The documentation window (the one later requests reuse), or null.
t_docwindow* docwindow_current(void);
// Sets the window's URL and has its web view show it.
void docwindow_showurl(t_docwindow* x, const char* url);
// The document set of a page's URL ("folder|subfolder"), or null.
const DocSet* docwindow_setofurl(const char* url);
// Whether two entries' titles are in the sets' order (a before b).
bool docwindow_titlebefore(t_symbol* a, t_symbol* b);
// The value of an element's attribute in the text, as the sets read their
// files' heads: "" when absent.
std::string docwindow_attribute(const std::string& text, const char* element,
                                const char* attribute);
// What "browser_patch" opens for the window's page: the help patcher of a
// reference page, or the patcher a tutorial names; "" for none.
std::string docwindow_pagepatch(const t_docwindow* x);
// Builds the document sets again from that "docs" folder (a native path);
// the tests' own folder.
void docwindow_test_buildsets(const char* docsfolder);
// The online documentation address "browser_web" opens pages under; "" (the
// default) opens none.
std::string docwindow_onlinebase(void);
