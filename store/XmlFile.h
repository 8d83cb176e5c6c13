// Loading and saving the settings files through Mini-XML, and the element helpers that every reader and
// writer of them shares. A file is parsed whole on every call; nothing is cached.
#pragma once

#include <functional>
#include <memory>
#include <mxml.h>

struct XmlTreeDeleter {
    void operator()(mxml_node_t *tree) const { mxmlDelete(tree); }
};
// A parsed file; released on every exit path of its owner.
typedef std::unique_ptr<mxml_node_t, XmlTreeDeleter> XmlTree;

// Parses the whole file, by default with text values split at white space (MXML_OPAQUE_CALLBACK keeps
// every text whole). Empty after logging "fopen fail" or "mxmlLoadFile fail" (also for a null path).
XmlTree xmlLoadTree(const char *path, mxml_load_cb_t cb = MXML_NO_CALLBACK);

// Parses a whole text as xmlLoadTree parses a file (empty for null or a text that is not well formed).
XmlTree xmlParseText(const char *text, mxml_load_cb_t cb = MXML_NO_CALLBACK);

// What a writer must find in the text it is about to store, given that text parsed again: true when
// the file will give back what the writer set.
typedef std::function<bool(mxml_node_t *back)> XmlReadBack;

// Writes the tree over path with the file's whitespace callback, atomically (see AtomicFile.h): 0, or -1
// with the old file unchanged, also when the text would not parse again or readBack (when given) does
// not find in it what the writer set. The caller holds the settings lock from its load to here.
int xmlSaveTree(const char *path, mxml_node_t *tree, mxml_save_cb_t whitespaceCb,
                const XmlReadBack &readBack = nullptr);

// The first child element of parent with this name (children only, not deeper); null when none.
mxml_node_t *xmlFindChild(mxml_node_t *parent, const char *name);

// The first element with this name anywhere below top; null when none.
mxml_node_t *xmlFindAnywhere(mxml_node_t *top, const char *name);

// The first word of an element's content; null when the element has no text.
const char *xmlLeafText(mxml_node_t *leaf);

// Sets the first word of an element's content. An element without content gets a text child, so a
// write to an empty element stores the value instead of silently storing nothing. 0 or -1.
int xmlSetLeafText(mxml_node_t *leaf, const char *text);

// True when text can be stored as one leaf value and read back whole: no blank and no control
// character (the text reading of the files stops at the first white space). The empty text passes.
bool xmlIsOneWord(const char *text);

// The line end of a leaf in a save whitespace callback: after its close tag, or, for a leaf without
// content, which is saved as one empty-element tag and never asked for its close, after that tag.
const char *xmlLeafLineEnd(mxml_node_t *leaf, int where);

// Appends a new element with one text child at the end of parent; null on failure.
mxml_node_t *xmlAppendLeaf(mxml_node_t *parent, const char *name, const char *text);

// Decimal reading of the settings files: optional leading white space and sign, then the leading
// digits; a text without leading digits reads as 0; values beyond int are held at its limits.
int xmlReadDecimal(const char *text);
