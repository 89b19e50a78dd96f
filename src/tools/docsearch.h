// docsearch.h: the documentation window's search: the four queries of the
// file database, the results page they make, and its pieces (escaping, the
// excerpt around a match), which the tests and the benchmark reach.
#pragma once

#include <functional>
#include <string>

#include "kiv/kernel.h"

// Search texts longer than this are cut, on a character boundary.
constexpr size_t kDocSearchTextMax = 1023;

// The text with &, <, >, " and ' as character references, so that it reads
// as text in an element or a quoted attribute.
std::string docsearch_escape(const std::string& text);
// The text with every byte but letters, digits, "-._~" and "/" as a
// percent escape: a path that stays one path in an href.
std::string docsearch_percent(const std::string& text);
// At most kDocSearchTextMax bytes of the text, never ending inside a
// character.
std::string docsearch_boundtext(const char* text);
// The LIKE pattern (ESCAPE '#') matching documents that contain the text.
std::string docsearch_likepattern(const std::string& text);
// The excerpt of the content around the first match of the text, as page
// text: escaped, typographic marks made plain, the match in <strong>.
std::string docsearch_excerpt(const char* content, const std::string& text);

// Runs one query: the statement, its two bound values (the pattern and the
// role name); 0 and a result object (or null), or an error code.
using DocSearchRunner = std::function<long(t_object** result, const char* sql,
                                           const char* pattern, const char* role)>;
// A file name located on the search path as a file URL; false when it is
// not found.
using DocSearchLocator = std::function<bool(const char* filename, std::string* url)>;

// Runs the four queries and, when all succeed, writes the page into the
// folder (a native path) as "searchresults<count>.html" through a temporary
// file renamed into place. 0 and the page's native path, or an error code
// (no page).
long docsearch_writepage(const DocSearchRunner& run, const DocSearchLocator& locate,
                         const char* text, const std::string& folder, long count,
                         std::string* page);

// The pieces of the search as the window uses them, over the file database.
// The page count of this run (searches whose queries all succeeded).
long docsearch_count(void);
// The results folder (made when missing) as a native path; "" when it
// cannot be made. The web view trusts its pages.
std::string docsearch_resultsfolder(void);

struct _docwindow;
// Searches the file database for the text and shows the results page in the
// window's web view; nothing without a file database or when a query fails.
void docwindow_generate_result_page(struct _docwindow* x, const char* text);
// Forgets the run's count and copied style files (tests).
void docsearch_test_reset(void);
// Runs the window's queries through this in place of the file database
// (tests and the benchmark; an empty function: the database again).
void docsearch_test_setrunner(const DocSearchRunner& run);
